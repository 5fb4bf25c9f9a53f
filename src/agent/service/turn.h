#pragma once

// One user turn of the assistant: its stop switch, its limits, its trace and proof, what its
// follow-up passes look at and the gateway tool turn that works on it. The service makes a
// new one for each message it sends, so nothing of a turn carries into the next but what
// the service keeps on purpose (TurnMemory); the last one stays until the next begins, for
// the end of the turn and for what the user does with its answer.

#include "agent/answers/value_cases.h"
#include "agent/checks/turn_proof.h"
#include "agent/checks/turn_trace.h"
#include "agent/checks/value_sources.h"
#include "agent/memory/lessons_store.h"
#include "agent/service/task_budget.h"
#include "agent/service/turn_bounds.h"
#include "agent/service/turn_token.h"
#include "agent/tasks/task_case.h"
#include "agent/tasks/task_list.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class AgentService;
class AgentToolSet;
class GatewayTurn;

// What the turn's route ended with.
struct TurnResult {
  bool stopped = false;          // stopped by the user, or ended for another account
  bool answered = false;         // a route put its answer in the chat
  std::optional<QString> error;  // what the chat was told went wrong
};

// The fields of one turn, read and written by the service and the gateway tool turn.
struct TurnRecord {
  std::shared_ptr<TurnToken> turnToken = std::make_shared<TurnToken>();
  QString turnRequest;
  QDateTime turnStartedAt;
  std::optional<QString> turnScreen;  // the screen tool the request is a job for

  TaskBudget turnBudget{80000};
  TurnBounds bounds;
  TurnTrace trace;
  TurnProof proof;
  bool pdfsReuploaded = false;
  QList<Json> pendingBlocks;
  long long pendingCacheRead = 0;
  long long pendingCacheWrite = 0;
  int modelAttempts = 0;
  int questionsAsked = 0;
  bool stopNoted = false;
  bool turnHasImages = false;
  int pdfCharsSent = 0;
  int filesExpected = 0;
  QStringList toolCallKeys;
  // Calls of this turn that change something, by signature: a repeat answers what the
  // first call gave (or that it still runs) instead of doing it again.
  using Marks = QHash<QString, std::optional<QString>>;
  std::shared_ptr<Marks> sideEffects = std::make_shared<Marks>();
  // What the provenance check told the turn: the values screen tools assumed, estimated or
  // still need, and the data-sheet cases it offered the model, by field.
  Json valueLines = Json::object();
  QHash<QString, QList<ValueCase>> offeredCases;
  // The files the turn delivered.
  int filesDelivered = 0;
  QStringList deliveredFileNames;
  QStringList dataFindings;

  // What the follow-up passes look at; each flag lets its gap fire once per turn.
  QStringList addedFileNames;      // the files this message added to the chat
  QStringList requestDifferences;  // where the screen's result differs from the request
  ValueSources valueSources;       // every text the turn's values may come from
  bool turnHasPages = false;       // a picture, or a PDF small enough to send
  bool screenNudged = false;
  bool deliveryNudged = false;
  bool documentChecked = false;  // the model ran a page check itself
  bool documentCheckDone = false;
  bool claimsChecked = false;
  bool figuresChecked = false;
  // The cause and case of this request.
  CaseCause turnCause;
  std::optional<TaskCase> turnCase;
  bool caseWrongCounted = false;
  // What the request asks for; its items are judged met or not when the answer is done.
  TaskList turnTaskList;
  bool turnHadAttachments = false;
  // The basis the knowledge service gave with its answer.
  std::optional<QString> serverBasis;
  // What the task sheet shows the model this turn besides the request: the staff lessons
  // that fit it and what the user's own files say about it.
  QList<Lesson> turnLessons;
  QString ownThings;
  // The turn was reported as failed already: its end record sends no report of its own.
  bool skipNextReport = false;
  // The table a screen tool placed in this turn's answer.
  std::optional<QString> turnTable;
  // What the screen of the last task showed when this turn began (none: no such screen, or
  // it could not say); the model reads it against the table the last turn left.
  std::optional<QString> screenTableNow;
};

class Turn : public QObject, public TurnRecord {
  Q_OBJECT
 public:
  // The blank turn the service holds before its first message.
  explicit Turn(AgentService& service);
  // A turn of `service` for `request`, with the budget it may spend: its limits start now
  // and every gap of its follow-up passes is open.
  Turn(AgentService& service, const QString& request, TaskBudget budget);
  ~Turn() override;

  // The gateway tool turn working on this turn, and the one that runs the AI chat engine's
  // app tasks (the tool sets hear that the engine asked).
  GatewayTurn& gateway();
  GatewayTurn& engineGateway();
  // The tools that belong to the turn itself (asking the user, the user's facts, the past
  // chats); the dispatch asks them before the tool sets outside the service.
  AgentToolSet& ownTools();
  // Ends the turn at once: every request it opened is closed.
  void kill();
  // The route ended (the service's end of the turn is done).
  void finish(const TurnResult& result);

 signals:
  void finished(const TurnResult& result);

 private:
  AgentService& service_;
  std::unique_ptr<GatewayTurn> gateway_;
  std::unique_ptr<GatewayTurn> engineGateway_;
  std::unique_ptr<AgentToolSet> ownTools_;
};
