#include "agent/tasks/task_case.h"

#include "agent/bridge/tool_names.h"
#include "agent/checks/turn_trace.h"
#include "agent/conversation_memory.h"
#include "core/utils/json.h"

#include <QRegularExpression>

namespace {

QString casePrinted(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string&>());
  if (v.is_null()) return {};
  return QString::fromStdString(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString textAt(const Json& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? QString() : casePrinted(*it);
}

// A text or none; a value of another kind is damage.
bool caseOptionalText(const Json& map, const char* key, std::optional<QString>& out) {
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = QString::fromStdString(it->get_ref<const std::string&>());
  return true;
}

bool caseTextList(const Json& map, const char* key, QStringList& out) {
  auto it = map.find(key);
  if (it == map.end()) return true;
  if (!it->is_array()) return false;
  for (const Json& item : *it) {
    const QString t = casePrinted(item);
    if (!out.contains(t)) out << t;
  }
  return true;
}

Json listJson(const QStringList& items) {
  Json out = Json::array();
  for (const QString& s : items) out.push_back(s.toStdString());
  return out;
}

void caseAddOnce(QStringList& set, const QString& item) {
  if (!set.contains(item)) set << item;
}

int caseShared(const QStringList& a, const QStringList& b) {
  int n = 0;
  for (const QString& s : a)
    if (b.contains(s)) ++n;
  return n;
}

}  // namespace

QString caseSourceName(CaseSource s) {
  switch (s) {
    case CaseSource::builtIn: return QStringLiteral("builtIn");
    case CaseSource::school: return QStringLiteral("school");
    case CaseSource::own: break;
  }
  return QStringLiteral("own");
}

CaseCause::CaseCause(QString kind, std::optional<QString> tool, std::optional<QString> mode, QStringList given,
                     QStringList wants, QStringList words)
    : kind_(std::move(kind)),
      tool_(std::move(tool)),
      mode_(std::move(mode)),
      given_(std::move(given)),
      wants_(std::move(wants)),
      words_(std::move(words)) {}

CaseCause CaseCause::of(int attachedFiles, bool combined, const JointCounts& jointCounts, int filesAskedFor,
                        const QString& request, bool save, const std::optional<QString>& screenTool, int count) {
  static const QRegularExpression lengths(QStringLiteral(R"(\d\s*(ft|feet|m|')\b|\blengths?\b|طول)"),
                                          QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression append(
      QStringLiteral(R"(\b(add|append|another|more)\b[^.]*\b(to|after|at the end|on top)\b|أضف|اضف)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression saveWord(QStringLiteral(R"(\bsav)"));
  static const QRegularExpression word(QStringLiteral(R"([\p{L}]{3,})"));

  const QString lower = request.toLower();
  CaseCause c;
  const bool hasLengths = lengths.match(lower).hasMatch();
  if (!jointCounts.isEmpty()) c.given_ << QStringLiteral("counts");
  if (!jointCounts.isEmpty() && !hasLengths) c.given_ << QStringLiteral("no_lengths");
  if (hasLengths) c.given_ << QStringLiteral("lengths");
  if (attachedFiles > 0) c.given_ << QStringLiteral("file");
  if (save) c.wants_ << QStringLiteral("saved");
  if (combined) c.wants_ << QStringLiteral("combined");
  if (filesAskedFor > 0) c.wants_ << QStringLiteral("files");

  if (screenTool == agenttools::tally) {
    QStringList kinds;
    for (const auto& [kind, n] : jointCounts) caseAddOnce(kinds, kind);
    if (combined || count > 1 || kinds.size() > 1) c.mode_ = QStringLiteral("set");
    else if (append.match(lower).hasMatch()) c.mode_ = QStringLiteral("append");
    else if (jointCounts.isEmpty() && save && saveWord.match(lower).hasMatch()) c.mode_ = QStringLiteral("save");
    else c.mode_ = QStringLiteral("new");
  }
  c.tool_ = screenTool;
  c.kind_ = screenTool                                 ? QStringLiteral("screen")
            : (filesAskedFor > 0 || attachedFiles > 0) ? QStringLiteral("file")
                                                       : QStringLiteral("question");
  for (auto it = word.globalMatch(lower); it.hasNext();) caseAddOnce(c.words_, it.next().captured(0));
  return c;
}

Json CaseCause::toJson() const {
  Json out = Json::object();
  out["kind"] = kind_.toStdString();
  if (tool_) out["tool"] = tool_->toStdString();
  if (mode_) out["mode"] = mode_->toStdString();
  out["given"] = listJson(given_);
  out["wants"] = listJson(wants_);
  return out;
}

std::optional<CaseCause> CaseCause::fromJson(const Json& map) {
  if (!map.is_object()) return std::nullopt;
  CaseCause c;
  if (auto it = map.find("kind"); it != map.end()) c.kind_ = casePrinted(*it);
  if (!caseOptionalText(map, "tool", c.tool_) || !caseOptionalText(map, "mode", c.mode_)) return std::nullopt;
  if (!caseTextList(map, "given", c.given_) || !caseTextList(map, "wants", c.wants_)) return std::nullopt;
  return c;
}

QString TaskCase::note() const {
  const QString text =
      QStringLiteral(
          "A case that worked (same kind of task; copy its shape, never its values) — why: %1; call: %2; leave out: "
          "%3; proof: %4")
          .arg(why, call, leaveOut, proof);
  if (text.size() <= kNoteLimit) return text;
  return ConversationMemory::cutBeforePair(text, kNoteLimit - 1) + u'…';
}

Json TaskCase::toJson() const {
  return Json{{"id", id.toStdString()},
              {"cause", cause.toJson()},
              {"why", why.toStdString()},
              {"call", call.toStdString()},
              {"leave_out", leaveOut.toStdString()},
              {"proof", proof.toStdString()},
              {"source", caseSourceName(source).toStdString()}};
}

std::optional<TaskCase> TaskCase::fromJson(const Json& map) {
  if (!map.is_object()) return std::nullopt;
  TaskCase c;
  c.id = textAt(map, "id");
  if (auto it = map.find("cause"); it != map.end()) {
    auto cause = CaseCause::fromJson(*it);
    if (!cause) return std::nullopt;
    c.cause = std::move(*cause);
  }
  c.why = textAt(map, "why");
  c.call = textAt(map, "call");
  c.leaveOut = textAt(map, "leave_out");
  c.proof = textAt(map, "proof");
  const QString source = textAt(map, "source");
  c.source = CaseSource::own;
  for (CaseSource s : {CaseSource::builtIn, CaseSource::school})
    if (caseSourceName(s) == source) c.source = s;
  return c;
}

QString TaskCase::shapeOfCall(const Json& arguments) {
  static const QRegularExpression digits(QStringLiteral(R"(\d+)"));
  return TurnTrace::shapeOf(arguments).replace(digits, QStringLiteral("n"));
}

std::optional<TaskCase> CaseBook::pick(const CaseCause& request, const QList<TaskCase>& candidates) {
  const TaskCase* best = nullptr;
  int bestScore = -1, bestWords = -1;
  for (const TaskCase& c : candidates) {
    const CaseCause& cause = c.cause;
    if (cause.kind() != request.kind() || cause.tool() != request.tool()) continue;
    if (cause.mode() && request.mode() && cause.mode() != request.mode()) continue;
    const int score = caseShared(cause.given(), request.given()) + caseShared(cause.wants(), request.wants());
    const int words = caseShared(cause.words(), request.words());
    if (score > bestScore || (score == bestScore && words > bestWords)) {
      best = &c;
      bestScore = score;
      bestWords = words;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}
