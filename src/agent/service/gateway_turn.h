#pragma once

// The gateway tool turn of the assistant: four tries alternating the two model families,
// each a loop of model rounds and tool calls, with the turn's limits. Works on its turn and
// on the service's open chat; the views see only what it puts into the chat.

#include "agent/service/agent_service.h"
#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "agent/service/turn.h"
#include "agent/service/turn_memory.h"
#include "core/ai/turn_recovery.h"
#include "agent/checks/progress_guard.h"
#include "agent/service/gateway_stream.h"
#include "agent/checks/request_check.h"
#include "core/ai/pdf_input.h"
#include "agent/tool_selection.h"
#include "agent/tool_set.h"
#include "agent/tasks/task_sheet.h"

#include <qcoro/qcorotask.h>

#include <stdexcept>

// The user stopped the turn (or it was ended for another account).
struct TurnStopped : std::runtime_error {
  TurnStopped() : std::runtime_error("Stopped by the user") {}
};
// Every try failed; the last error is kept.
struct TurnFailed : std::runtime_error {
  explicit TurnFailed(const QString& last, bool mayPass = true)
      : std::runtime_error(("All Vessio attempts failed: " + last).toStdString()),
        lastError(last),
        mayPassByItself(mayPass) {}
  QString lastError;
  // The last failure may pass by itself (no connection, a time-out, a busy or failing
  // server): the turn may be sent again later. Otherwise the user is told what failed.
  bool mayPassByItself = true;
  // The gateway is not there on this build's backend: no model can be reached at all.
  bool noModel = false;
};

struct Usage {
  long long input = 0;
  long long output = 0;
};

class GatewayTurn {
 public:
  static constexpr int kMaxRounds = 30;
  static constexpr std::chrono::seconds kLoopTime{480};
  static constexpr std::chrono::seconds kRequestLimit{240};
  static constexpr std::chrono::seconds kSilenceLimit{45};
  static constexpr std::chrono::seconds kGeminiLimit{60};
  static constexpr std::chrono::seconds kToolDeadline{45};
  static constexpr std::chrono::seconds kQuestionWait{300};
  static constexpr int kMaxFactKey = 60;
  static constexpr int kMaxFactValue = 500;

  // The gateway tool turn of `turn`, a turn of `service`.
  GatewayTurn(AgentService& service, Turn& turn);

  QCoro::Task<Usage> runToolTurn(std::optional<int> remainingInputs, std::optional<QString> activeTool);
  QCoro::Task<Usage> agentLoop(std::optional<QString> activeTool, std::optional<int> remainingInputs);
  QCoro::Task<Usage> geminiLoop(std::optional<QString> activeTool, std::optional<int> remainingInputs);
  QCoro::Task<StreamResult> streamCompletion(QString messageId, std::optional<QString> activeTool,
                                             std::optional<int> remainingInputs);
  // One tool call with its deadline and error wrapping; the result text.
  QCoro::Task<QString> executeToolWithDeadline(ToolUseBlock block);
  // A screen tool goes through the provenance check of its values first (unless the remote
  // switch turned the check off): values without a source are dropped and named as still
  // needed, or the call is refused with what the model must do. Other tools go straight to
  // the dispatch. `noSource`: the fields the AI chat engine reports as having no source.
  QCoro::Task<QString> executeTool(QString name, Json input, bool fromEngine = false, QStringList noSource = {},
                                   QString toolUseId = {});
  QCoro::Task<QString> executeToolDirect(QString name, Json input, QString toolUseId = {});
  // The turn's own tools (its tool set runs them): a question to the user, a fact the user
  // told to keep, the user's past chats searched.
  QCoro::Task<QString> askUser(Json input);
  QCoro::Task<QString> saveUserFact(Json input);
  QCoro::Task<QString> searchPastChats(Json input);
  // The calls of this turn object are the AI chat engine's app tasks: the tool sets hear so.
  bool engineTasks = false;
  // The turn map the screen tools read: "chat", "request", "user_texts", "task_from".
  Json toolTurn() const;

  // A tool result carrying a finished file ({"__export__": ...}) becomes a reply file in
  // the chat, and the model gets a short answer without the file's bytes.
  QString absorbExport(const QString& resultText);
  // Files the model made in the gateway's code sandbox, under safe names.
  QCoro::Task<void> deliverSandboxFiles(const StreamResult& result);

  // The history as it goes to the model: made valid (Messages form), the newest user
  // message carrying the notes of the chat's files and the turn's task sheet.
  Json historyForModel() const;
  // What the app keeps for the model this turn, built afresh from the turn's state.
  TaskSheet taskSheet() const;
  static Json geminiParts(const Json& content);
  Json geminiContents() const;
  static Json geminiFunctionResponse(const QString& name, const QString& id, const QString& result);
  ToolSelection::Groups toolGroups(const std::optional<QString>& activeTool) const;

  // --- Follow-up passes -------------------------------------------------------------
  static constexpr int kFollowUpPasses = 2;
  // What the turn still lacks at this moment, in a fixed order; each kind once per turn.
  QCoro::Task<QList<FollowUpGap>> turnGaps();
  // Up to two more rounds of the same loop, each sent the note of the gaps found.
  QCoro::Task<void> followUpPasses(TaskModel family, std::optional<QString> activeTool,
                                   std::optional<int> remainingInputs, Usage& usage);
  bool open() const;
  bool needsScreenNudge() const;
  bool needsDeliveryNudge() const;
  bool needsDocumentCheck() const;
  // True when the attached pages were checked in the app (or need no check).
  QCoro::Task<bool> checkPagesInCode();
  // The assistant's texts since the user's last message, oldest first.
  QString turnReply() const;
  // The turn's answer: the last assistant text since the user's last message.
  QString turnAnswer() const;

  // create_file and edit_spreadsheet with their reading references replaced by values;
  // a reference that points at nothing answers BAD_REFERENCE and runs nothing.
  // A delivered file goes to the user's file store too when their setting says so.
  void autoKeep(const ExportableFile& file);
  QCoro::Task<QString> fileToolByReference(AgentToolSet& set, QString name, Json input, AgentToolCall call);

  // --- Short routes and tool results ------------------------------------------------
  // A question one built-in formula or conversion answers: the tool runs and its table is
  // the answer. False: the turn goes on (what the tool did stays done).
  QCoro::Task<bool> answerDirectly(QString question);
  // An error result with a staff lesson for this tool and error gets the lesson's hint.
  QString withLessonHint(const QString& tool, const QString& resultText);
  // What a tool's result tells the turn: the table it placed, where it differs from the
  // request.
  void noteToolResult(const QString& tool, const QString& resultText);

  // A PDF's uploaded file id, uploaded once per chat (by name and size); none: it stays inline.
  QCoro::Task<std::optional<QString>> pdfFileId(QString name, QString base64);
  PdfInput::Uploader pdfUploader();

  // Step lines.
  static QString toolStatusLabel(const QString& name, const Json& input);
  static QString doneLabel(const QString& name, const QString& label);
  // The running line a tool call shows in the chat (none for ask_user); its id.
  QString startStep(const QString& tool, const Json& args);
  void finishStep(const QString& messageId, const QString& result);
  void addStoppedNote(std::optional<StopReason> reason);

 private:
  QCoro::Task<QString> firebaseIdToken();
  QCoro::Task<QString> runTool(QString name, Json input, QString toolUseId);
  // What a screen task's result means for the chat: the task card's state and result, the
  // tally's differences from the joints asked, and the panel giving way to a screen that
  // shows the result. The result text, with the differences when there are any.
  QString noteAppTask(const QString& name, const QString& resultText, bool panelWasOpen);
  // What a call tells the turn before it runs: a page check the model ran itself, a PDF it
  // read that goes to it whole with the results.
  void noteCall(const QString& name, const Json& input);
  QCoro::Task<QString> buildSystemPrompt(std::optional<QString> activeTool, std::optional<int> remainingInputs);
  // The gateway request's body: the model, the system prompt and messages with their cache
  // marks, the tools of `groups` and the turn's pacing.
  Json gatewayBody(const QString& system, const Json& messages, const ToolSelection::Groups& groups) const;
  // A refused request worth one more try: the pacing field refused, or an uploaded PDF the
  // gateway no longer holds (sent again as new uploads). Marks the turn so neither repeats.
  bool retryAfterRefusal(int status, const QString& text);
  QCoro::Task<Usage> loopOf(TaskModel family, std::optional<QString> activeTool, std::optional<int> remainingInputs);
  AgentMessage* find(const QString& id);
  void remove(const QString& id);
  void check(const std::shared_ptr<TurnToken>& token) const {
    if (token->stopped()) throw TurnStopped();
  }
  // The turn's own limit: reached, the loop ends as a long run.
  bool overBounds();
  // Whether a model loop that began at `start` may take round `round`: within the rounds, the
  // loop's time and the turn's bounds; a stopped turn throws.
  bool anotherRound(int round, std::chrono::milliseconds start, const std::shared_ptr<TurnToken>& token);

  AgentService& svc_;
  PanelState& panel_;
  OpenChat& chat_;
  TurnMemory& mem_;
  Turn& turn_;
};
