#include "agent/service/turn_cases.h"

#include "agent/bridge/app_screens.h"
#include "agent/bridge/school_signals.h"
#include "agent/checks/request_check.h"
#include "agent/service/turn_quality.h"
#include "agent/tasks/task_sheet.h"
#include "core/diagnostics/app_stats.h"
#include "core/diagnostics/detached_task.h"
#include "core/runtime/clock.h"
#include "core/utils/json.h"

#include <QDebug>

namespace {

void countTurnCaseStat(const QString& name) { AppStats::instance().count(name); }

}  // namespace

namespace turn_cases {

std::optional<QString> screenToolUsed(const AgentService::State& s) {
  for (qsizetype i = s.toolCallKeys.size() - 1; i >= 0; --i) {
    const QString tool = s.toolCallKeys[i].section(u'|', 0, 0);
    if (AppScreens::tools().contains(tool)) return tool;
  }
  return std::nullopt;
}

void pick(AgentService::State& s, int attachments) {
  const TaskList& task = s.turnTaskList;
  s.turnCause = CaseCause::of(attachments, task.combined(), task.jointCounts(), s.filesExpected, s.turnRequest,
                              task.save(), s.turnScreen, task.count());
  QList<TaskCase> cases = s.ownCases.cases();
  cases += BuiltInCases::all();
  s.turnCase = CaseBook::pick(s.turnCause, cases);
  if (s.turnCase) {
    countTurnCaseStat(QStringLiteral("vz_case_used"));
    countTurnCaseStat(QStringLiteral("vz_case_") + s.turnCase->id);
  }
  s.caseWrongCounted = false;
}

void countCaseWrong(AgentService::State& s) {
  if (!s.turnCase || s.caseWrongCounted) return;
  s.caseWrongCounted = true;
  countTurnCaseStat(QStringLiteral("vz_case_wrong"));
  countTurnCaseStat(QStringLiteral("vz_case_wrong_") + s.turnCase->id);
}

void learnOwnCase(AgentService::State& s) {
  OwnCaseBook::Met met;
  if (const std::optional<Json> map = s.trace[QStringLiteral("met")]; map && map->is_object())
    for (auto it = map->begin(); it != map->end(); ++it)
      met.append({QString::fromStdString(it.key()), it.value() == true});
  // The screen tool the turn used, and the shape of its last call.
  const std::optional<QString> screenTool = screenToolUsed(s);
  std::optional<QString> shape;
  if (screenTool)
    for (const Json& entry : s.trace.tools())
      if (json::textOr(entry, "tool") == *screenTool) shape = json::text(entry, "in");
  if (screenTool && shape && OwnCaseBook::learnable(s.trace.followUps(), s.trace.guards(), met)) {
    s.ownCases.learn(OwnCaseBook::caseOf(s.turnCause, met, *shape, *screenTool));
    return;
  }
  // A later "no" must not drop an older case this turn did not learn.
  s.ownCases.clearLast();
}

void dropOwnCase(AgentService::State& s) { s.ownCases.dropLast(); }

QString questionFor(const QList<AgentMessage>& messages, const QString& messageId) {
  qsizetype from = messages.size();
  for (qsizetype i = 0; i < messages.size(); ++i)
    if (messages[i].id == messageId) from = i;
  for (qsizetype i = from - 1; i >= 0; --i)
    if (messages[i].role == MessageRole::user) return messages[i].content;
  return {};
}

QList<TranscriptEntry> transcriptOf(const QList<AgentMessage>& messages) {
  QList<TranscriptEntry> out;
  for (const AgentMessage& m : messages)
    out << TranscriptEntry{m.timestamp,
                           m.role == MessageRole::user   ? QStringLiteral("user")
                           : m.role == MessageRole::tool ? QStringLiteral("step")
                                                         : QStringLiteral("vessio"),
                           m.content};
  return out;
}

void reportTurn(AgentService::State& s, const QString& messageId, const std::optional<QString>& error, bool failed) {
  if (!failed && s.skipNextReport) {
    s.skipNextReport = false;
    return;
  }
  qsizetype at = -1;
  for (qsizetype i = 0; i < s.messages.size(); ++i)
    if (s.messages[i].id == messageId) at = i;
  if (at < 0) return;
  const AgentMessage& message = s.messages[at];
  const AgentMessage* answer = nullptr;
  if (!failed)
    for (qsizetype i = s.messages.size() - 1; i > at && !answer; --i)
      if (s.messages[i].role == MessageRole::assistant && s.messages[i].isTurnAnswer) answer = &s.messages[i];
  // The chat's messages carry the wall time they were made; the turn's length is the one
  // its end record measured on the app's clock.
  const QDateTime now = QDateTime::currentDateTime();
  const std::chrono::milliseconds duration = s.trace.duration.value_or(std::chrono::milliseconds(
      std::max<qint64>(0, s.turnStartedAt.isValid() ? s.turnStartedAt.msecsTo(Clock::instance().now()) : 0)));
  std::optional<std::pair<TurnProblem, QString>> problem;
  if (failed) {
    problem = std::pair{TurnProblem::failed, QStringLiteral("Failed: no model could answer")};
  } else {
    TurnStats stats;
    stats.question = message.content;
    stats.answer = answer ? answer->content : QString();
    stats.duration = duration;
    stats.steps = s.toolCallKeys;
    stats.attempts = s.modelAttempts;
    for (const AgentMessage& m : s.messages)
      if (m.role == MessageRole::user && m.id != messageId && m.timestamp.msecsTo(now) < 180000)
        stats.earlier << m.content;
    problem = TurnQuality::assess(stats);
  }
  Json trace = s.trace.toJson();
  const QStringList found = SchoolSignals::ofTrace(trace, s.filesDelivered, s.filesExpected);
  if (!found.isEmpty()) {
    Json list = Json::array();
    for (const QString& sig : found) list.push_back(json::toStd(sig));
    trace["found"] = list;
  }
  if (!problem && found.isEmpty()) return;
  if (failed) s.skipNextReport = true;
  if (error) qDebug().noquote() << "Vessio turn reported as failed:" << *error;
  AssistantReport report;
  report.answer = answer ? answer->content : QString();
  report.model = s.turnModel;
  report.problem = problem ? problem->first : TurnProblem::noticed;
  report.question = message.content;
  report.title = problem ? problem->second : QStringLiteral("Noticed: ") + found.join(QStringLiteral(", "));
  report.signalNames = found;
  report.transcript = transcriptOf(s.messages);
  report.toolSteps = int(s.toolCallKeys.size());
  report.durationMs = duration.count();
  report.attempts = s.modelAttempts;
  report.trace = JsonValue(trace);
  startDetached(AssistantReports::send(std::move(report)), QStringLiteral("Vessio reports"));
}

void noticeDissatisfied(AgentService::State& s, const QString& text) {
  // The note of a rejected answer serves the one turn after it.
  if (s.dissatisfactionTurns < 1) s.dissatisfactionNote.reset();
  else --s.dissatisfactionTurns;
  if (!SchoolSignals::isNo(text)) return;
  countCaseWrong(s);
  dropOwnCase(s);
  const AgentMessage* answer = nullptr;
  for (qsizetype i = s.messages.size() - 1; i >= 0 && !answer; --i)
    if (s.messages[i].role == MessageRole::assistant && s.messages[i].isTurnAnswer) answer = &s.messages[i];
  if (!answer) return;
  const Json trace = answer->trace && answer->trace->is_object() ? *answer->trace : Json::object();
  const bool estimate = json::textOr(trace, "basis") == QStringLiteral("estimate");
  if (estimate) {
    countTurnCaseStat(QStringLiteral("vz_estimate_no"));
    countTurnCaseStat(QStringLiteral("vz_estimate_no_") + thinkingmode::name(s.turnMode));
  }
  s.dissatisfactionNote = SchoolSignals::shortfallOf(trace);
  s.dissatisfactionTurns = 0;
  countTurnCaseStat(QStringLiteral("vz_dissatisfied"));

  QStringList earlierSignals;
  if (const Json* earlier = json::list(trace, "signals"))
    for (const Json& e : *earlier)
      earlierSignals << (e.is_string() ? json::toQ(e.get<std::string>()) : json::toQ(e.dump()));
  Json reported = trace;
  Json all = Json::array();
  for (const QString& sig : earlierSignals) all.push_back(json::toStd(sig));
  all.push_back("dissatisfied");
  if (estimate) all.push_back("estimate_wrong");
  reported["signals"] = all;
  earlierSignals << QStringLiteral("dissatisfied");

  AssistantReport report;
  report.answer = answer->content;
  report.model = s.turnModel;
  report.problem = TurnProblem::noticed;
  report.question = questionFor(s.messages, answer->id);
  const QString said = text.size() > 60 ? text.left(60) + QStringLiteral("…") : text;
  report.title = QStringLiteral("Noticed: dissatisfied (\"") + said + QStringLiteral("\")");
  report.transcript = transcriptOf(s.messages);
  report.trace = JsonValue(reported);
  report.signalNames = earlierSignals;
  startDetached(AssistantReports::send(std::move(report)), QStringLiteral("Vessio reports"));
}

}  // namespace turn_cases
