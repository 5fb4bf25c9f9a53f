#include "agent/sessions/assistant_reports.h"

#include "agent/bridge/tool_names.h"
#include "agent/bridge/school_signals.h"
#include "core/platform/cloud_session.h"
#include "core/platform/document_store.h"
#include "core/platform/plugin_registry.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"

#include <QDebug>
#include <QRegularExpression>
#include <cmath>

namespace {

std::string clip(const QString& s, int n) { return s.left(n).toStdString(); }

}  // namespace

QString turnProblemName(TurnProblem p) {
  switch (p) {
    case TurnProblem::looped: return QStringLiteral("looped");
    case TurnProblem::slow: return QStringLiteral("slow");
    case TurnProblem::tooShort: return QStringLiteral("tooShort");
    case TurnProblem::askedAgain: return QStringLiteral("askedAgain");
    case TurnProblem::failed: return QStringLiteral("failed");
    case TurnProblem::noticed: return QStringLiteral("noticed");
    case TurnProblem::userReport: return QStringLiteral("userReport");
  }
  return {};
}

QString AssistantReports::readable(const QString& reply) {
  static const QRegularExpression next(QStringLiteral("<next>([\\s\\S]*?)(?:</next>|$)"),
                                       QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tags(QStringLiteral("</?(hl|warn)>"), QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype from = 0;
  auto it = next.globalMatch(reply);
  while (it.hasNext()) {
    const auto m = it.next();
    if (m.capturedLength() == 0) continue;
    out += reply.mid(from, m.capturedStart() - from);
    out += QStringLiteral("→ ") + m.captured(1).trimmed();
    from = m.capturedEnd();
  }
  out += reply.mid(from);
  return out.remove(tags);
}

Json AssistantReports::transcriptOf(const QList<TranscriptEntry>& chat) {
  Json out = Json::array();
  const qsizetype from = chat.size() > 40 ? chat.size() - 40 : 0;
  for (qsizetype i = from; i < chat.size(); ++i) {
    const QString text = chat[i].text.trimmed();
    if (text.isEmpty()) continue;
    Json e = Json::object();
    e["role"] = chat[i].role.toStdString();
    e["text"] = clip(text, 1500);
    e["at"] = chat[i].at.toUTC().toString(Qt::ISODateWithMs).toStdString();
    out.push_back(std::move(e));
  }
  return out;
}

Json AssistantReports::recordOf(const AssistantReport& r, const QString& uid) {
  Json j = Json::object();
  j["userId"] = uid.toStdString();
  j["kind"] = r.problem == TurnProblem::userReport ? "user" : "auto";
  j["problem"] = turnProblemName(r.problem).toStdString();
  j["title"] = clip(r.title, 160);
  j["question"] = clip(r.question, 1500);
  j["answer"] = clip(readable(r.answer), 3000);
  if (r.rating) j["rating"] = *r.rating;
  if (!r.reason.isEmpty()) j["reason"] = clip(r.reason, 80);
  if (!r.comment.isEmpty()) j["comment"] = clip(r.comment, 1500);
  j["model"] = clip(r.model, 60);
  j["toolSteps"] = r.toolSteps;
  j["durationMs"] = r.durationMs;
  j["attempts"] = r.attempts;
  if (const Json t = transcriptOf(r.transcript); !t.empty()) j["transcript"] = t;
  if (r.trace && !r.trace->get().empty()) j["trace"] = r.trace->get();
  if (!r.signalNames.isEmpty()) {
    Json s = Json::array();
    for (const QString& name : r.signalNames.mid(0, 15)) s.push_back(name.toStdString());
    j["signals"] = std::move(s);
  }
  j["platform"] = "windows";
  j["timestamp"] = DocumentStore::serverTimestamp();
  return j;
}

QCoro::Task<void> AssistantReports::send(AssistantReport report) {
  try {
    if (report.problem != TurnProblem::userReport && !SchoolSignals::helpImprove()) co_return;
    CloudSession* session = PluginRegistry::instance().get<CloudSession>();
    const std::optional<CloudUser> user = session ? session->currentUser() : std::nullopt;
    DocumentStore* store = PluginRegistry::instance().get<DocumentStore>();
    if (!user || user->uid.isEmpty() || !store) co_return;
    co_await store->addDocument(QStringLiteral("assistant_reports"), recordOf(report, user->uid));
  } catch (...) {
    qDebug().noquote() << "Vessio report not sent: " + currentErrorText();
  }
}

namespace task_results {

QString labelOf(const QString& key) {
  QStringList words = QString(key).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
  for (QString& w : words)
    if (!w.isEmpty()) w[0] = w[0].toUpper();
  return words.join(QLatin1Char(' '));
}

QString cardNumber(double v) {
  if (!std::isfinite(v)) return QString::number(v);
  if (v != 0 && std::fabs(v) < 1) {
    QString s = QString::number(v, 'g', 4);
    if (s.contains(QLatin1Char('e'))) s = QString::number(v, 'f', 10);
    if (s.contains(QLatin1Char('.'))) {
      while (s.endsWith(QLatin1Char('0'))) s.chop(1);
      if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
  }
  return QString::number(v, 'f', 2);
}

namespace {

std::optional<QString> valueText(const Json& v, bool plainOnly) {
  if (v.is_number_integer()) return QString::number(v.get<long long>());
  if (v.is_number_unsigned()) return QString::number(v.get<unsigned long long>());
  if (v.is_number_float()) return cardNumber(v.get<double>());
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (plainOnly) return std::nullopt;
  return QString::fromStdString(v.dump());
}

QString plainText(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return QString::fromStdString(v.dump());
}

}  // namespace

std::optional<QString> exportText(const QString& tool, const Json& result, const QDateTime& now) {
  if (tool.isEmpty() || !result.is_object()) return std::nullopt;
  static const QHash<QString, QString> titles{
      {agenttools::killSheet, "Kill Sheet"},     {agenttools::tripSheet, "Trip Sheet"},
      {agenttools::holeVolumes, "Hole Volumes"}, {agenttools::mudPump, "Mud Pump"},
      {agenttools::showMudTanks, "Mud Tanks"},   {agenttools::convertUnits, "Unit Conversion"},
      {agenttools::formula, "Formula Result"}};
  QString out;
  auto line = [&](const QString& l) { out += l + QLatin1Char('\n'); };
  line(QStringLiteral("═══ ") + titles.value(tool, tool) + QStringLiteral(" ═══"));
  line(QStringLiteral("Generated: ") +
       now.toLocalTime().toString(Qt::ISODate).left(16).replace(QLatin1Char('T'), QLatin1Char(' ')));
  line(QString());
  line(QStringLiteral("── Results ──"));
  for (auto it = result.begin(); it != result.end(); ++it) {
    if (it.key() == "inputs_used" || it.key() == "formulas") continue;
    if (const auto v = valueText(it.value(), true))
      line(QStringLiteral("  ") + labelOf(QString::fromStdString(it.key())) + QStringLiteral(": ") + *v);
  }
  if (const auto f = result.find("formulas"); f != result.end() && f->is_object() && !f->empty()) {
    line(QString());
    line(QStringLiteral("── Formulas ──"));
    for (const Json& v : *f) line(QStringLiteral("  ") + plainText(v));
  }
  if (const auto in = result.find("inputs_used"); in != result.end() && in->is_object() && !in->empty()) {
    line(QString());
    line(QStringLiteral("── Inputs Used ──"));
    for (auto it = in->begin(); it != in->end(); ++it)
      line(QStringLiteral("  ") + labelOf(QString::fromStdString(it.key())) + QStringLiteral(": ") +
           plainText(it.value()));
  }
  line(QString());
  line(QStringLiteral("── Vessio ──"));
  return out;
}

QString plainTextContent(const Json& content) {
  if (content.is_string()) return QString::fromStdString(content.get<std::string>()).trimmed();
  if (!content.is_array()) return QString();
  QStringList parts;
  for (const Json& b : content) {
    if (!b.is_object() || !b.contains("type") || b["type"] != "text") continue;
    const auto t = b.find("text");
    const QString text =
        t != b.end() && t->is_string() ? QString::fromStdString(t->get<std::string>()).trimmed() : QString();
    if (!text.isEmpty()) parts << text;
  }
  return parts.join(QLatin1Char('\n'));
}

std::optional<QString> sessionToLearn(const Json& history, int learnedTo) {
  if (!history.is_array() || learnedTo < 0 || int(history.size()) - learnedTo <= 3) return std::nullopt;
  QStringList lines;
  for (size_t i = size_t(learnedTo); i < history.size(); ++i) {
    const Json& e = history[i];
    if (!e.is_object()) continue;
    const auto c = e.find("content");
    const QString text = plainTextContent(c != e.end() ? *c : Json()).left(1500);
    if (text.isEmpty()) continue;
    const bool assistant = e.contains("role") && e["role"] == "assistant";
    lines << (assistant ? QStringLiteral("ASSISTANT: ") : QStringLiteral("USER: ")) + text;
  }
  return lines.join(QLatin1Char('\n'));
}

const QStringList& factKeys() {
  static const QStringList keys{
      "tvd",      "mud_weight_original", "dp_capacity", "dp_length", "hole_size_in", "dp_od_in", "dp_id_in", "dc_od_in",
      "dc_id_in", "strokes_per_bbl"};
  return keys;
}

}  // namespace task_results
