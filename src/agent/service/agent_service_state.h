#pragma once

// The service's state as the turn machinery sees it. Not for views: they read the
// service's getters.

#include "agent/answers/value_cases.h"
#include "agent/audit/work_files.h"
#include "agent/service/agent_service.h"
#include "agent/bridge/tubular_lookup.h"
#include "agent/checks/turn_proof.h"
#include "agent/checks/request_check.h"
#include "agent/checks/turn_trace.h"
#include "agent/checks/value_sources.h"
#include "agent/service/task_budget.h"
#include "agent/service/turn_bounds.h"
#include "agent/service/turn_token.h"
#include "agent/tasks/own_cases.h"
#include "agent/tasks/task_case.h"
#include "agent/tasks/task_list.h"
#include "agent/memory/lessons_store.h"
#include "agent/sessions/chat_file_vault.h"
#include "core/ai/turn_recovery.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QHash>
#include <functional>

struct AgentService::State {
  // What the views read.
  ValueNotifier<int> attachRequests{0};
  QList<AgentMessage> messages;
  bool isLoading = false;
  TaskProgressState taskState = TaskProgressState::idle;
  std::optional<QString> taskStep;
  std::optional<QString> taskTool;
  std::optional<Json> taskResult;
  int inputsCollected = 0;
  int inputsRequired = 0;
  // A screen task closed the open panel to show its screen: the panel opens again, with the
  // task's card, when the turn ends.
  bool reopenPanel = false;
  AgentPosition position = AgentPosition::bottomRight;
  bool showingHistory = false;
  bool isPanelOpen = false;
  bool isFullScreen = false;
  std::optional<double> panelHeight;
  std::optional<double> panelWidth;
  QList<QueuedMessage> queuedMessages;
  bool stoppedByUser = false;
  ValueNotifier<std::optional<QString>> prefill{std::nullopt};
  bool showDashboardBanner = true;
  bool showFloatingButton = true;
  bool showGreetings = true;

  // Modes.
  std::optional<ThinkingMode> modeSetting;
  ThinkingMode turnMode = ThinkingMode::fast;
  std::optional<QString> turnModeNote;
  bool labelAnswers = false;
  std::optional<ThinkingMode> redoMode;
  QString modeReason;
  QSet<QString> suggestedReasons;
  QString turnModel = QStringLiteral("minimax/minimax-m3.1-flash");

  // Chat and account.
  QList<Json> modelHistory;
  QString sessionId;
  std::optional<QString> accountId;
  std::unique_ptr<WorkFileStore> workFiles = std::make_unique<WorkFileStore>();
  // A waiting ask_user question: its message id and what answers it (none: closed
  // without an answer).
  QHash<QString, std::function<void(std::optional<QString>)>> pendingQuestions;
  QList<std::shared_ptr<AgentToolSet>> toolSets;

  // The running turn.
  std::shared_ptr<TurnToken> turnToken = std::make_shared<TurnToken>();
  QString turnRequest;
  QDateTime turnStartedAt;
  std::optional<QString> lastScreen;
  std::optional<QString> turnScreen;  // the screen tool the request is a job for
  int sessionLearnedTo = 0;
  std::optional<QString> chatSummary;
  int summarizedTo = 0;
  bool summaryRunning = false;

  // Turn machinery.
  TaskBudget turnBudget{80000};
  std::optional<TaskBudget> nextBudget;
  TurnBounds bounds;
  TurnTrace trace;
  TurnProof proof;
  std::optional<TurnRecovery> recovery;  // the marks of the turn's side-effecting calls
  bool pacingRejected = false;           // never reset: the gateway refused the task budget once
  bool pdfsReuploaded = false;
  QHash<QString, QString> pdfFileIds;  // upload key → file id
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
  // Where this chat answered a screen tool with "check_with_user" (the tool and the number
  // of messages then): the model's user_confirmed_values counts only after the user spoke.
  QHash<QString, qsizetype> checkedWithUser;
  std::function<QList<TubularRow>()> datasheetRows;
  // What the provenance check told the turn: the values screen tools assumed, estimated or
  // still need, and the data-sheet cases it offered the model, by field.
  Json valueLines = Json::object();
  QHash<QString, QList<ValueCase>> offeredCases;
  // Delivered files: the structural check a file must pass before the user sees it (the
  // delivery gate's when none is set), and what the turn delivered.
  std::function<std::optional<QString>(const QString& name, const QByteArray& bytes)> deliveryCheck;
  int filesDelivered = 0;
  QStringList deliveredFileNames;
  QStringList openFlags;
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
  // Cases: the user's own (their book's copy), the cause and case of this request, and the
  // note of an answer the user rejected, kept for the turn after it.
  OwnCaseMemory ownCases;
  CaseCause turnCause;
  std::optional<TaskCase> turnCase;
  // What the request asks for; its items are judged met or not when the answer is done.
  TaskList turnTaskList;
  bool turnHadAttachments = false;
  // The basis the knowledge service gave with its answer.
  std::optional<QString> serverBasis;
  // What the task sheet shows the model this turn besides the request: the staff lessons
  // that fit it and what the user's own files say about it.
  QList<Lesson> turnLessons;
  QString ownThings;
  bool caseWrongCounted = false;
  // The turn was reported as failed already: its end record sends no report of its own.
  bool skipNextReport = false;
  std::optional<QString> dissatisfactionNote;
  int dissatisfactionTurns = 0;

  // The table a screen tool placed in this turn's answer, and the previous turn's.
  std::optional<QString> turnTable;
  // What the screen of the last task showed when this turn began (none: no such screen, or
  // it could not say); the model reads it against the table the last turn left.
  std::optional<QString> screenTableNow;
  std::optional<QString> lastTurnTable;
  // The Q&A cache: loaded once per service; the question it answered last, and when.
  bool cacheLoaded = false;
  std::optional<std::pair<QString, QDateTime>> cachedQuestion;

  // The last sign-in token the cloud client gave, and when it expires: a refresh that
  // fails (a time-out, no network) goes on with it while it has more than a minute left.
  std::optional<QString> heldToken;
  std::optional<QDateTime> heldTokenExpiry;

  // A new turn starts with every gap open again.
  void beginFollowUps(const QString& request) {
    addedFileNames.clear();
    requestDifferences.clear();
    if (turnTable) lastTurnTable = turnTable;
    turnTable.reset();
    valueSources = ValueSources();
    valueSources.addUser(request);
    valueLines = Json::object();
    offeredCases.clear();
    for (const AgentMessage& m : messages)
      if (m.role == MessageRole::user) valueSources.addUser(m.content);
    filesExpected = expectedFiles(request);
    filesDelivered = 0;
    deliveredFileNames.clear();
    dataFindings.clear();
    turnHasPages = screenNudged = deliveryNudged = documentChecked = documentCheckDone = claimsChecked =
        figuresChecked = false;
  }

  // The device copy of each chat's files; none: the files live in memory only.
  std::shared_ptr<ChatFileVault> fileVault;
  // Keeps a reply file in the user's file store (the files feature installs it).
  std::function<QCoro::Task<bool>(ExportableFile file)> fileStoreKeeper;
};
