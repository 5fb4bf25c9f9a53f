// Answers that need no model: a built-in formula or conversion computed in the app, and a
// vetted answer from the Q&A cache. Also what the turn reads from each tool result: the
// screen's table, the differences from the request and a staff lesson's hint on an error.

#include "agent/answers/direct_formula.h"
#include "agent/bridge/tool_names.h"
#include "agent/service/chat_history.h"
#include "agent/memory/lessons_store.h"
#include "agent/memory/qa_cache.h"
#include "agent/memory/vessio_switches.h"
#include "agent/service/gateway_turn.h"
#include "agent/service/turn_cases.h"
#include "core/diagnostics/app_stats.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/runtime/clock.h"
#include "core/utils/json.h"
#include "l10n/assistant_answers_texts.h"

#include <QDebug>
#include <QElapsedTimer>

namespace {

void countShortRouteStat(const QString& name) { AppStats::instance().count(name); }

}  // namespace

void GatewayTurn::noteToolResult(const QString& tool, const QString& resultText) {
  if (tool == agenttools::tally) return;
  const std::optional<Json> parsed = json::parse(resultText.toStdString());
  if (!parsed || !parsed->is_object() || parsed->contains("error")) return;
  if (const std::optional<QString> table = json::text(*parsed, "table"); table && !table->trimmed().isEmpty())
    turn_.turnTable = table;
  if (const Json* differs = json::list(*parsed, "differs_from_request"))
    for (const Json& d : *differs)
      turn_.requestDifferences << (d.is_string() ? json::toQ(d.get<std::string>()) : json::toQ(d.dump()));
}

QString GatewayTurn::withLessonHint(const QString& tool, const QString& resultText) {
  if (!resultText.contains(QStringLiteral("\"error\""))) return resultText;
  std::optional<Json> parsed = json::parse(resultText.toStdString());
  if (!parsed || !parsed->is_object() || !parsed->contains("error") || (*parsed)["error"].is_null()) return resultText;
  auto asText = [](const Json& v) { return v.is_string() ? json::toQ(v.get<std::string>()) : json::toQ(v.dump()); };
  const QString key = parsed->contains("field")  ? asText((*parsed)["field"])
                      : parsed->contains("code") ? asText((*parsed)["code"])
                                                 : QString();
  const std::optional<Lesson> lesson = LessonsStore::instance().hintFor(tool, key);
  if (!lesson) return resultText;
  countShortRouteStat(QStringLiteral("vz_lesson_hint"));
  turn_.trace.guard(QStringLiteral("lesson_hint"));
  (*parsed)["hint"] = json::toStd(lesson->instruction);
  return json::toQ(parsed->dump());
}

QCoro::Task<bool> GatewayTurn::answerDirectly(QString question) {
  const std::optional<std::pair<QString, Json>> call = DirectFormula::match(question);
  if (!call) co_return false;
  const auto& [tool, input] = *call;
  QElapsedTimer watch;
  watch.start();
  turn_.turnTable.reset();
  // Through the provenance check like any screen task: it places the screen's table, which
  // is the answer.
  auto running = executeTool(tool, input);
  const QString result = co_await running;
  noteToolResult(tool, result);
  const std::optional<Json> parsed = json::parse(result.toStdString());
  if (!parsed || !parsed->is_object() || parsed->contains("error") ||
      parsed->value("nothing_was_filled", false) == true || !parsed->contains("result") || !turn_.turnTable)
    co_return false;
  turn_.trace.tool(tool, input, result, std::chrono::milliseconds(watch.elapsed()));
  turn_.proof.add(tool, result);
  turn_.valueSources.addTool(result);
  countShortRouteStat(QStringLiteral("vz_direct_formula"));
  const QString text =
      DirectFormula::answer(assistantAnswersTexts(AppStrings::current()).vessioIsThisWhatYouWanted(), *turn_.turnTable);
  chat_.messages.append(AgentMessage(MessageRole::assistant, text));
  chat_.modelHistory.append(Json{{"role", "assistant"}, {"content", json::toStd(text)}});
  co_return true;
}

QCoro::Task<bool> Turn::answerBeforeTheModel(QString text, bool attached) {
  OpenChat& chat = service_.chat();
  TurnMemory& mem = service_.memory();
  const std::shared_ptr<TurnToken> token = turnToken;
  // The end of a turn answered here: its answer is checked like any other, but it is no
  // turn answer of a model, so no end record marks it.
  auto close = [svc = &service_] {
    for (AgentMessage& m : svc->chat().messages) m.isStreaming = false;
    svc->panel().taskStep.reset();
    svc->setLoading(false);
    // The answer is in the chat: a screen that took the panel's place gives it back.
    if (svc->panel().reopenPanel) {
      svc->panel().reopenPanel = false;
      svc->openPanel();
    }
    svc->notifyChanged();
  };
  if (!attached && VessioSwitches::instance().directFormula()) {
    bool answered = false;
    try {
      auto direct = gateway().answerDirectly(text);
      answered = co_await direct;
    } catch (const std::exception& e) {
      qDebug().noquote() << "Direct answer failed:" << e.what();
    }
    if (token->stopped() || token != service_.turn().turnToken) co_return true;
    if (answered) {
      finishAnswer(QStringLiteral("direct"));
      close();
      co_return true;
    }
  }
  if (!mem.cacheLoaded) {
    mem.cacheLoaded = true;
    if (QACache::loadedCount() < 0) {
      QACache cache;
      auto loading = cache.preload();
      co_await loading;
    }
  }
  if (token->stopped() || token != service_.turn().turnToken) co_return true;
  const QDateTime now = Clock::instance().now();
  if (mem.cachedQuestion && mem.cachedQuestion->second.msecsTo(now) < 60000) {
    AssistantReport report;
    report.problem = TurnProblem::askedAgain;
    // The record's answer holds the cached question and its question the new request, the
    // order the reports' readers take this kind in; the model field names the source.
    report.answer = mem.cachedQuestion->first;
    report.model = QStringLiteral("qa_cache");
    report.question = text;
    report.title = QStringLiteral("Asked again after a cached answer");
    report.signalNames = {QStringLiteral("asked_again")};
    report.transcript = ChatHistory::transcriptOf(chat.messages);
    startDetached(AssistantReports::send(std::move(report)), QStringLiteral("Vessio reports"));
  }
  const std::optional<CacheResult> hit = QACache::mayAnswer(text, attached) ? QACache::lookup(text) : std::nullopt;
  if (!hit) {
    mem.cachedQuestion.reset();
    co_return false;
  }
  mem.cachedQuestion = std::pair{text, now};
  countShortRouteStat(QStringLiteral("vz_cache_hit"));
  countShortRouteStat(hit->autoPromoted ? QStringLiteral("vz_cache_hit_promoted") : QStringLiteral("vz_cache_saving"));
  chat.messages.append(AgentMessage(MessageRole::assistant, hit->answer));
  chat.modelHistory.append(Json{{"role", "assistant"}, {"content", json::toStd(hit->answer)}});
  finishAnswer(QStringLiteral("stored"));
  close();
  co_return true;
}
