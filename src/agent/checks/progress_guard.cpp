#include "agent/checks/progress_guard.h"

#include "agent/bridge/tool_names.h"
#include "core/utils/json.h"

#include <algorithm>
#include <vector>

namespace {

// Success of these is no progress: they only read.
const QSet<QString>& readOnlyTools() {
  static const QSet<QString> tools{agenttools::killSheetState,      agenttools::queryDatabase,
                                   agenttools::lookupTubular,       agenttools::getUserPreference,
                                   agenttools::searchPastChats,     agenttools::readFile,
                                   agenttools::checkData,           agenttools::myFiles,
                                   agenttools::extractDocumentData, agenttools::listUserRules};
  return tools;
}

void sortedDump(const Json& v, std::string& out, int depth) {
  if (depth > json::kMaxDepth) {
    out += "null";
    return;
  }
  if (v.is_object()) {
    std::vector<std::pair<std::string, const Json*>> items;
    for (const auto& [k, item] : v.items()) items.emplace_back(k, &item);
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out += '{';
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out += ',';
      out += Json(items[i].first).dump(-1, ' ', false, Json::error_handler_t::replace);
      out += ':';
      sortedDump(*items[i].second, out, depth + 1);
    }
    out += '}';
  } else if (v.is_array()) {
    out += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      sortedDump(v[i], out, depth + 1);
    }
    out += ']';
  } else {
    out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

bool failed(const QString& result) {
  const auto j = json::parse(result);
  return j && j->is_object() && j->contains("error") && !(*j)["error"].is_null();
}

}  // namespace

QString stopReasonName(StopReason r) {
  switch (r) {
    case StopReason::budget: return QStringLiteral("budget");
    case StopReason::failing: return QStringLiteral("failing");
    case StopReason::repeating: return QStringLiteral("repeating");
  }
  return {};
}

bool ProgressGuard::readOnly(const QString& tool) { return readOnlyTools().contains(tool); }

QString ProgressGuard::signatureOf(const QString& tool, const Json* input) {
  std::string text;
  if (input) sortedDump(*input, text, 0);
  else text = "null";
  return tool + u' ' + QString::fromStdString(text);
}

std::optional<StopReason> ProgressGuard::record(const QList<Call>& calls, const QStringList& results) {
  if (calls.isEmpty()) return std::nullopt;
  int repeats = 0;
  for (const Call& c : calls) {
    const QString sig = signatureOf(c.tool, c.input);
    if (seen_.contains(sig)) ++repeats;
    else seen_.insert(sig);
  }
  bool progress = false;
  for (qsizetype k = 0; k < calls.size(); ++k)
    if (!readOnly(calls[k].tool) && k < results.size() && !failed(results[k])) progress = true;
  if (progress) seen_.clear();

  bool allFailed = !results.isEmpty();
  for (const QString& r : results) allFailed = allFailed && failed(r);
  failedRounds_ = allFailed ? failedRounds_ + 1 : 0;

  if (repeats == calls.size() && !progress) return StopReason::repeating;
  if (failedRounds_ >= 3) return StopReason::failing;
  return std::nullopt;
}
