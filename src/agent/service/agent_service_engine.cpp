// The assistant's careful modes on the AI chat engine, the mode choice of each message,
// and the requests answered without a model (opening a screen, a plain file conversion).

#include "agent/service/agent_service.h"
#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "agent/service/turn_memory.h"
#include "agent/service/turn.h"

#include "agent/answers/direct_conversion.h"
#include "agent/engine/aichat_turn_view.h"
#include "agent/engine/auto_router.h"
#include "agent/engine/engine_screens.h"
#include "agent/engine/local_commands.h"
#include "agent/checks/facts_ledger.h"
#include "agent/files/readings.h"
#include "agent/memory/vessio_habits.h"
#include "agent/service/agent_service_engine_state.h"
#include "agent/service/gateway_turn.h"
#include "agent/service/tool_declarations.h"
#include "agent/tool_set.h"
#include "core/ai/aichat_link.h"
#include "core/diagnostics/app_stats.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporter.h"
#include "core/export/delivery_gate.h"
#include "core/l10n/app_strings.h"
#include "core/runtime/time_limit.h"
#include "core/utils/json.h"
#include "l10n/assistant_answers_texts.h"
#include "l10n/assistant_panel_texts.h"

#include <QDebug>
#include <QElapsedTimer>

namespace {

// The amount is left out for plain events and given for sums, as with the number of files
// delivered in one run.
void countEngineStat(const QString& name, long long amount = 1) { AppStats::instance().count(name, amount); }

// Either sign is enough, since a file may come with a bare name or a general MIME type. The name
// is lowered first, so "Plan.XLSX" counts; a ".csv" counts only when its MIME type contains
// "spreadsheet".
bool isWorkbook(const AttachedFile& f) {
  const QString lower = f.name.toLower();
  return lower.endsWith(QStringLiteral(".xlsx")) || lower.endsWith(QStringLiteral(".xlsm")) ||
         lower.endsWith(QStringLiteral(".xls")) || f.mimeType.contains(QStringLiteral("spreadsheet"));
}

// The engine's link of a chat is kept per account; without one, under this name.
QString linkOwner(const std::optional<QString>& account) { return account.value_or(QStringLiteral("signed-out")); }

// The message's files as the engine takes them; each joins the chat's files.
QList<AttachedFile> engineUploads(const QList<AttachedFile>& attachments, WorkFileStore& files) {
  // The two results differ in form. The caller gets the attachments as they came, because the
  // early uploads look files up by them, while the chat's store gets the name, type and bytes that
  // engineUploadOf made. An attachment it makes nothing of is left out of both.
  QList<AttachedFile> uploads;
  for (const AttachedFile& f : attachments) {
    const std::optional<EngineUpload> up = engineUploadOf(f);
    if (!up) continue;
    uploads << f;
    WorkFile file;
    file.fileName = up->name;
    file.mimeType = up->mimeType;
    file.bytes = up->bytes;
    files.add(std::move(file), true);
  }
  return uploads;
}

}  // namespace

// Builds the engine's state on first use, so callers need no set-up step. The parts come in a
// fixed order: the state, then the engine, then the early uploads, whose callbacks hold a plain
// pointer to that engine. Later calls find all three and return the same object.
AgentService::EngineState& AgentService::engineState() {
  if (!e_) e_ = std::make_shared<EngineState>();
  EngineState& e = *e_;
  if (!e.engine) e.engine = std::make_unique<AiChatEngine>();
  if (!e.earlyUploads) {
    AiChatEngine* engine = e.engine.get();
    const QPointer<AgentService> self(this);
    e.earlyUploads = std::make_unique<EngineEarlyUploads>(
        [engine](EngineUpload up, std::shared_ptr<HttpClient> client, std::function<void(qint64, qint64)> progress) {
          return engine->uploadFile(std::move(up.bytes), std::move(client), std::move(up.mimeType), std::move(up.name),
                                    std::move(progress));
        },
        [engine] { return engine->newClient(); },
        // Whether the open chat's engine copy already holds a file of that key.
        [self](QString key) -> QCoro::Task<std::optional<QString>> {
          // The check runs later than the upload that asked for it, so the service may be gone by
          // then. Owner and session are copied before the wait, and the answer is therefore about
          // the chat that was open when the question was asked.
          if (!self) co_return std::nullopt;
          const QString owner = linkOwner(self->chat_->accountId), chat = self->chat_->sessionId;
          auto loading = AiChatLink::load(owner, chat);
          const std::optional<AiChatLink> link = co_await loading;
          if (!link || !link->files.contains(key)) co_return std::nullopt;
          co_return link->files.value(key);
        },
        [engine](QString id) -> QCoro::Task<void> {
          auto deleting = engine->deleteFile(std::move(id));
          co_await deleting;
        },
        [](const QString& name, int amount) { countEngineStat(name, amount); });
  }
  return e;
}

void AgentService::setConnectivity(Connectivity* connectivity) {
  EngineState& e = engineState();
  e.connectivity = connectivity;
  e.resend.reset();  // made again, listening to this one, at the next failure
}

// Fetching the state also creates the engine when nothing has used it yet. The caller does not
// wait for the wake-up.
void AgentService::wakeEngine() { startDetached(engineState().engine->wake(), QStringLiteral("Vessio engine")); }

// --- The mode of a message --------------------------------------------------------------

void AgentService::pickTurnMode(const QString& text, const QList<AttachedFile>& files) {
  // Settles the mode of one message and leaves it in the panel's state for the steps that follow.
  // The order of precedence is a redo's mode, then the automatic pick, then the user's own choice;
  // whatever comes out is then checked against the engine being available.
  EngineState& e = engineState();
  // Taken out as it is read, so a redo applies to one message and the next one is picked in the
  // usual way.
  const std::optional<ThinkingMode> redo = std::exchange(panel_->redoMode, std::nullopt);
  panel_->turnModeNote.reset();
  panel_->labelAnswers = false;
  const bool automatic = thinkingMode() == ThinkingMode::automatic;
  // Counts the files already in the chat, apart from those attached to this message. With two
  // earlier files and one new attachment the router gets 2 and 1.
  const int kept = int(chat_->workFiles->files().size());
  if (redo) {
    panel_->turnMode = *redo;
    panel_->modeReason = QStringLiteral("redo");
    panel_->labelAnswers = true;
    if (automatic) panel_->turnModeNote = QStringLiteral("auto");
  } else if (automatic) {
    // The mode of the latest assistant message that carries one. Going backwards and stopping at
    // the first hit passes over messages without a mode, such as suggestions and error notes.
    std::optional<ThinkingMode> last;
    for (qsizetype i = chat_->messages.size() - 1; i >= 0 && !last; --i)
      if (chat_->messages[i].role == MessageRole::assistant && chat_->messages[i].answerMode)
        last = thinkingmode::parse(*chat_->messages[i].answerMode);
    // True when the text alone can be answered by the app, as opening a screen or looking up a
    // flange. An attachment rules that out.
    const bool local = files.isEmpty() && (LocalCommands::navigationFor(text, 0).has_value() ||
                                           FlangeCommand::resolve(text, {}).has_value());
    const AutoPick pick = AutoRouter::pick(int(files.size()), kept, last, text, mem_->lastScreen.has_value(), local);
    panel_->turnMode = pick.mode;
    panel_->modeReason = autoReasonName(pick.reason);
    panel_->turnModeNote = QStringLiteral("auto");
    panel_->labelAnswers = true;
    // Counted before the fallback below, so these figures show what the router picked, even where
    // a build without the engine then answers with a fast turn.
    countEngineStat(QStringLiteral("vz_auto_pick_") + thinkingmode::name(pick.mode));
    countEngineStat(QStringLiteral("vz_auto_reason_") + panel_->modeReason);
  } else {
    const bool workbook = std::any_of(files.begin(), files.end(), isWorkbook);
    panel_->modeReason = QStringLiteral("chosen");
    panel_->turnMode =
        AutoRouter::chosenMode(int(files.size()), thinkingMode(), workbook, kept, text, mem_->lastScreen.has_value());
  }
  // The careful modes run on the engine; a build without the engine's address answers
  // them on the gateway as fast turns.
  if (thinkingmode::engineMode(panel_->turnMode) && AiChatEndpoints::baseUrl().isEmpty())
    panel_->turnMode = ThinkingMode::fast;
  // Files drafted for the engine wait there only while the turn goes to it.
  if (!thinkingmode::engineMode(panel_->turnMode))
    for (const AttachedFile& f : files) e.earlyUploads->remove(f);
}

// Adds a message offering another mode, beside the answer and not in place of it. Each reason is
// offered once for as long as suggestedReasons holds it. The message goes into the shown chat
// only, not into modelHistory, so the model does not see it.
void Turn::suggestBetterMode(const QString& request, int attachments) {
  OpenChat& chat = service_.chat();
  PanelState& panel = service_.panel();
  const std::optional<ModeSuggestion> advice =
      ModeAdvisor::suggest(attachments, service_.thinkingMode(), int(chat.workFiles->files().size()), request);
  if (!advice) return;
  const QString reason = advice->reason == ModeAdviceReason::fileJob       ? QStringLiteral("fileJob")
                         : advice->reason == ModeAdviceReason::wellControl ? QStringLiteral("wellControl")
                                                                           : QStringLiteral("simpleQuestion");
  if (panel.suggestedReasons.contains(reason)) return;
  panel.suggestedReasons.insert(reason);
  countEngineStat(QStringLiteral("vz_mode_suggest_") + thinkingmode::name(advice->mode));
  const AppLocalizations& l = AppStrings::current();
  AgentMessage m(MessageRole::assistant,
                 advice->reason == ModeAdviceReason::fileJob       ? assistantPanelTexts(l).vessioSuggestFileJob()
                 : advice->reason == ModeAdviceReason::wellControl ? assistantPanelTexts(l).vessioSuggestWellControl()
                                                                   : assistantPanelTexts(l).vessioSuggestSimple());
  // The order matters: applyModeSuggestion takes the first choice as "switch" and does nothing for
  // the other.
  m.questionChoices = {assistantPanelTexts(l).vessioSuggestSwitchTo() + u' ' + thinkingmode::label(advice->mode, l),
                       assistantPanelTexts(l).vessioSuggestKeep()};
  // This field is what makes answerQuestion hand the choice to applyModeSuggestion, ahead of its
  // other routes.
  m.suggestedMode = thinkingmode::name(advice->mode);
  chat.messages.append(m);
  service_.notifyChanged();
}

// Switches the mode and asks the same request again. The choice is compared with the text stored
// in the message, so it still matches if the app's language has changed since the suggestion was
// shown.
void AgentService::applyModeSuggestion(const QString& messageId, const QString& choice) {
  qsizetype at = -1;
  for (qsizetype i = 0; i < chat_->messages.size(); ++i)
    if (chat_->messages[i].id == messageId) at = i;
  if (at < 0 || chat_->messages[at].questionChoices.isEmpty() || choice != chat_->messages[at].questionChoices.first())
    return;
  const ThinkingMode mode = thinkingmode::parse(chat_->messages[at].suggestedMode.value_or(QString()));
  countEngineStat(QStringLiteral("vz_mode_suggest_taken_") + thinkingmode::name(mode));
  // The request is the nearest user message above the suggestion, not the latest in the chat, as
  // the user may have written more since. It is copied because stopGenerating removes and adds
  // messages, after which the index would no longer hold.
  std::optional<AgentMessage> user;
  for (qsizetype i = at - 1; i >= 0 && !user; --i)
    if (chat_->messages[i].role == MessageRole::user) user = chat_->messages[i];
  if (panel_->isLoading) stopGenerating();
  // Asked for ahead of the resend, as the mode of a message is picked from thinkingMode().
  startDetached(setThinkingMode(mode), QStringLiteral("Vessio"));
  if (user) startDetached(sendMessage(user->content, user->fileAttachments), QStringLiteral("Vessio"));
}

// --- Routes without the gateway tool turn -------------------------------------------------

QCoro::Task<bool> Turn::takeModeRoute(QString text, QList<AttachedFile> files, std::shared_ptr<TurnToken> token) {
  // Tries the routes that need no gateway tool turn: the engine, a local command, a direct
  // conversion. True means that the turn is dealt with, also when it was stopped on the way; false
  // leaves the request to the gateway, with no answer added here.
  OpenChat& chat = service_.chat();
  PanelState& panel = service_.panel();
  TurnMemory& mem = service_.memory();
  if (thinkingmode::engineMode(panel.turnMode)) {
    // The message itself is passed on, not just its text, because runEngineTurn finds the earlier
    // messages by its id. This relies on the user's message being last, which holds here since the
    // suggestion is added only after this branch.
    const AgentMessage user = chat.messages.isEmpty() ? AgentMessage(MessageRole::user, text) : chat.messages.last();
    auto running = runEngineTurn(user, files, token);
    co_await running;
    co_return true;
  }
  suggestBetterMode(text, int(files.size()));
  if (files.isEmpty()) {
    // Opening a screen is done by the app's own navigation tool; a service without one
    // (no screens to open) leaves the request to the model.
    const bool navigates = std::any_of(mem.toolSets.begin(), mem.toolSets.end(),
                                       [](const auto& set) { return set->handles(agenttools::navigateApp); });
    // A flange look-up first ("open the flange data sheets" is one, not a bare navigation),
    // answered from the data sheets' rows as they stand.
    const std::optional<DatasheetAssistantCommand> sheet =
        navigates ? LocalCommands::datasheetFor(text, 0, mem.datasheetRows) : std::nullopt;
    const std::optional<NavigationCommand> command =
        navigates && !sheet ? LocalCommands::navigationFor(text, 0) : std::nullopt;
    if (sheet || command) {
      countEngineStat(QStringLiteral("vz_local_command"));
      // A share of the turn, held by the callback, keeps it alive while the screen opens, even if
      // the service has replaced its own by then.
      const std::shared_ptr<Turn> turn = service_.turn_;
      const std::function<QCoro::Task<QString>(Json)> navigate = [turn](Json input) {
        return turn->gateway().executeToolDirect(agenttools::navigateApp, std::move(input));
      };
      auto opening = sheet ? LocalCommands::completeDatasheet(*sheet, navigate)
                           : LocalCommands::completeNavigation(*command, navigate);
      const QString reply = co_await opening;
      auto finishing = finishLocalCommand(reply);
      co_await finishing;
      co_return true;
    }
    co_return false;
  }
  // With attachments, only a text that names a target format is taken here; anything else goes to
  // the gateway.
  const std::optional<QString> format = DirectConversion::formatFor(text);
  if (!format) co_return false;
  // Files whose content decodes to nothing are left out. Of two attachments, one of them empty,
  // only the other is converted; if none has content, the gateway gets the request.
  QStringList names;
  for (const AttachedFile& f : files)
    if (!QByteArray::fromBase64(f.base64.toLatin1()).isEmpty()) names << f.name;
  if (names.isEmpty()) co_return false;
  VessioHabits::recordTool(agenttools::convertFile);
  AgentMessage step = AgentMessage::tool(agenttools::convertFile,
                                         GatewayTurn::toolStatusLabel(agenttools::convertFile, Json::object()));
  step.isStreaming = true;
  // The row is remembered by id, not by position, since a stop or another message can change the
  // list during the conversion.
  const QString stepId = step.id;
  chat.messages.append(step);
  panel.taskStep = agenttools::convertFile;
  service_.notifyChanged();
  // Needed on both ways out, after a result and before an exception goes on to the caller. Without
  // it the progress row would stay in the chat.
  auto hideStep = [svc = &service_, stepId] {
    svc->chat().messages.removeIf([&](const AgentMessage& m) { return m.id == stepId; });
    svc->panel().taskStep.reset();
    svc->notifyChanged();
  };
  const std::shared_ptr<Turn> turn = service_.turn_;
  ConversionOutcome outcome;
  const std::function<bool()> stoppedCheck = [token] { return token->stopped(); };
  try {
    const LocalCommands::Convert run = [turn](Json input) -> QCoro::Task<std::optional<Json>> {
      auto converting = turn->gateway().executeToolDirect(agenttools::convertFile, std::move(input));
      const QString result = co_await converting;
      // The tool answers in text. What does not parse as JSON is taken as its error message and
      // wrapped, so "no such file" becomes {"error": "no such file"} and the conversion has one
      // form to read.
      const std::optional<Json> j = json::parse(result.toStdString());
      co_return j ? *j : Json{{"error", json::toStd(result)}};
    };
    auto converting = LocalCommands::convert(text, *format, names, run, stoppedCheck);
    outcome = co_await converting;
  } catch (...) {
    hideStep();
    throw;
  }
  hideStep();
  // A stopped turn counts as handled, or the gateway would go on to answer a request the user has
  // ended. The stop leaves its own note, so nothing is added here.
  if (outcome.stopped || token->stopped()) co_return true;
  // The progress row is already gone, so the gateway's turn starts from a chat without traces of
  // this attempt.
  if (!outcome.handled) co_return false;
  for (const Json& exported : outcome.exports) turn->gateway().absorbExport(json::toQ(exported.dump()));
  countEngineStat(QStringLiteral("vz_direct_conversion"));
  // Two texts are kept: the user reads the reply, while the model's history gets historyText. The
  // history entry follows the user's request, so the next model call finds that request answered.
  chat.messages.append(AgentMessage(MessageRole::assistant, outcome.reply));
  chat.modelHistory.append(Json{{"role", "assistant"}, {"content", json::toStd(outcome.historyText)}});
  panel.taskState = TaskProgressState::idle;
  service_.setLoading(false);
  service_.notifyChanged();
  startDetached(service_.saveConversationHistory(), QStringLiteral("Vessio"));
  co_return true;
}

// Closes a turn answered by the app itself. The reply is shown and the loading state ended before
// the save, so the panel does not wait for storage. The save gets five seconds, and a failure or
// timeout is swallowed because the reply is already in the chat.
QCoro::Task<void> Turn::finishLocalCommand(QString reply) {
  OpenChat& chat = service_.chat();
  chat.messages.append(AgentMessage(MessageRole::assistant, reply));
  chat.modelHistory.append(Json{{"role", "assistant"}, {"content", json::toStd(reply)}});
  service_.setLoading(false);
  service_.notifyChanged();
  try {
    const std::function<std::exception_ptr()> late = [] {
      return std::make_exception_ptr(std::runtime_error("the chat was not saved in time"));
    };
    auto saving = withTimeLimit(service_.saveConversationHistory(), std::chrono::seconds(5), late);
    co_await saving;
  } catch (...) {
  }
}

// --- The engine turn ----------------------------------------------------------------------

AiChatTurnSetup Turn::engineSetup(ThinkingMode mode) {
  PanelState& panel = service_.panel();
  AgentService::EngineState& e = service_.engineState();
  AiChatEngine& engine = *e.engine;
  const AppLocalizations& l = AppStrings::current();
  // App tasks of this run, one at a time, each answered.
  e.appTasks = std::make_unique<EngineAppTasks>(
      [svc = &service_](QString tool, Json input, bool fromFile, QStringList noSource) -> QCoro::Task<QString> {
        // The engine's values go through the same check as the model's screen calls: a
        // value nobody gave is left out and named as still needed, one that differs from
        // what the user typed refuses the call. Values the engine read from a file pass in
        // rows. What the screen reports proves the answer's claims and sources its figures,
        // as the model's own tool results do.
        const std::shared_ptr<Turn> turn = svc->turn_;
        // This shared copy of the turn is held across the wait, so the result is recorded in the
        // proof and sources of the turn that asked, even if the service has moved on to another.
        auto running = turn->engineGateway().executeTool(tool, std::move(input), fromFile, std::move(noSource));
        const QString result = co_await running;
        turn->proof.add(tool, result);
        turn->valueSources.addTool(result);
        co_return result;
      },
      [&engine](QString runId, QString taskId, Json results) { return engine.appResult(runId, taskId, results); });
  e.appTasks->onScreen = [](const QString& screen) { countEngineStat(QStringLiteral("vz_engine_screen_") + screen); };

  AiChatTurnSetup setup;
  setup.turnName = thinkingmode::name(mode);
  setup.modeNote = panel.turnModeNote;
  setup.damaged = [&l](const QString& name) { return assistantAnswersTexts(l).vessioFileDamaged(name); };
  setup.download = [&engine](QUrl url) { return engine.download(std::move(url)); };
  setup.problemWith = [svc = &service_](const QString& name, const QByteArray& bytes) -> std::optional<QString> {
    // A check set in the turn memory replaces the usual gate altogether; the two are not combined.
    if (svc->memory().deliveryCheck) return svc->memory().deliveryCheck(name, bytes);
    return DeliveryGate::problemWith(name, bytes);
  };
  setup.decideLabel = assistantAnswersTexts(l).vessioJustDecide();
  // A delivered file takes the place of its namesake (a newer version of the same file),
  // is kept in the chat's vault through the store's hook, and goes to the user's file
  // store when their setting says so.
  setup.deliver = [svc = &service_](const QString& name, const QString& mime, const QByteArray& bytes) {
    WorkFile file;
    file.fileName = name;
    file.mimeType = mime;
    file.bytes = bytes;
    // From here on the store's copy counts. The name it kept the file under is used for the export
    // and returned to the view, so the chat and the store speak of the same file.
    const WorkFile kept = svc->chat().workFiles->add(std::move(file), true);
    ExportableFile out;
    out.fileName = kept.fileName;
    out.mimeType = kept.mimeType;
    out.base64 = QString::fromLatin1(kept.bytes.toBase64());
    svc->turn().gateway().autoKeep(out);
    return kept.fileName;
  };
  setup.notify = [svc = &service_] { svc->notifyChanged(); };
  setup.appTask = [svc = &service_](const Json& event) {
    // The state is looked up for each event, as the run's id is not known when the setup is made.
    // An event that comes with no run id recorded is dropped, because its result could not be sent
    // back to a run.
    AgentService::EngineState& st = svc->engineState();
    if (st.engineRunId && st.appTasks) st.appTasks->take(*st.engineRunId, event);
  };
  setup.count = [](const QString& name) { countEngineStat(name); };
  return setup;
}

// Runs one message on the engine: load the chat's link, send what the engine lacks, feed the
// events to the view, then settle the app tasks and end the turn. A failure may lead to one more
// attempt with a changed link. Failures are stored and dealt with after the loop, because C++
// allows no co_await inside a catch handler.
QCoro::Task<void> Turn::runEngineTurn(AgentMessage message, QList<AttachedFile> attachments,
                                      std::shared_ptr<TurnToken> token) {
  OpenChat& open = service_.chat();
  PanelState& panel = service_.panel();
  AgentService::EngineState& e = service_.engineState();
  const std::shared_ptr<AgentService::EngineState> keep = service_.e_;  // the state outlives a service reset mid-turn
  AiChatEngine& engine = *e.engine;
  const ThinkingMode mode = panel.turnMode;
  const QString engineMode = thinkingmode::engineMode(mode).value_or(QStringLiteral("deep"));
  panel.turnModel = QStringLiteral("AI chat engine: ") + thinkingmode::name(mode);
  // Read once, before the loop, so a second attempt regenerates the same answer while the next
  // message starts without an id.
  const std::optional<QString> regenerateId = std::exchange(e.regenerateMessageId, std::nullopt);
  countEngineStat(QStringLiteral("vz_engine_") + engineMode);

  AiChatTurnSetup setup = engineSetup(mode);
  AiChatTurnView view(open.messages, setup);
  // Shown before the first wait, so the user sees progress while the link is loaded and the files
  // are uploaded.
  view.showStep(QStringLiteral("understanding"));
  service_.notifyChanged();

  // Comes before the hand-off sheet is built, which reads the chat's work files and so finds this
  // message's files among them.
  const QList<AttachedFile> uploads = engineUploads(attachments, *open.workFiles);

  // Fixed before the first wait. The link is then loaded and saved under the same account and
  // session, even if another chat is opened meanwhile.
  const QString owner = linkOwner(open.accountId), chat = open.sessionId;
  auto loadingLink = AiChatLink::load(owner, chat);
  std::optional<AiChatLink> link = co_await loadingLink;
  std::optional<std::exception_ptr> failure;
  bool stopped = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (token->stopped()) {
      stopped = true;
      break;
    }
    // Declared outside the try block because the handler needs the ids to drop the files of this
    // attempt.
    QStringList sentIds;
    try {
      if (!link) {
        auto making = engine.createChat(engineMode);
        // The link is filled only once the chat exists. If createChat throws, the link stays empty
        // and no chat id is saved.
        QString made = co_await making;
        link = AiChatLink();
        link->chatId = std::move(made);
      }
      // What the engine's copy of the chat misses: the messages before this one since it
      // was last synced.
      QList<AgentMessage> before;
      // Collects what was said before this message. Its own text is left out, since it travels
      // separately as the turn's text.
      for (const AgentMessage& m : open.messages) {
        if (m.id == message.id) break;
        before << m;
      }
      QList<AiChatTurn::Said> said;
      // Tool rows are progress notes, not speech, and are skipped. An unsynced stretch of a user
      // message, a tool row and an answer gives two entries, marked true and false.
      for (const AgentMessage& m : engine_turn::unsynced(before, link->syncedTo))
        if (m.role != MessageRole::tool) said << AiChatTurn::Said{m.role == MessageRole::user, m.content};
      const Json history = AiChatTurn::history(said);
      // A shared copy of the known file ids goes into the upload, and the link takes the map back
      // afterwards. If the upload throws, the link keeps the ids it had.
      auto files = std::make_shared<QMap<QString, QString>>(link->files);
      if (!uploads.isEmpty()) {
        QElapsedTimer waited;
        waited.start();
        auto handing = e.earlyUploads->idsFor(uploads, files);
        sentIds = co_await handing;
        AppStats::instance().count(QStringLiteral("vz_engine_upload_wait_ms"), waited.elapsed());
      }
      link->files = *files;
      // Saved before the message is sent, so a new chat id and the uploaded files' ids are kept
      // even if sending fails. Only after this are the early uploads told that the files were
      // handed over.
      auto saving = AiChatLink::save(*link, owner, chat);
      co_await saving;
      e.earlyUploads->handedOver();
      // Creating the chat, uploading and saving can all take time; a stop during any of them must
      // keep the message from going out.
      if (token->stopped()) {
        stopped = true;
        break;
      }
      AiChatEngine::Turn turn;
      turn.automatic = service_.thinkingMode() == ThinkingMode::automatic;
      turn.chatId = link->chatId;
      // Connections come from the turn's token, so that a stop can close the requests of this
      // turn.
      turn.newClient = [token] { return token->newClient(); };
      turn.mode = engineMode;
      turn.screens = EngineScreens::forEngine(KestroveToolRegistry::tools());
      // A regeneration names the answer to redo and nothing else; text, files and history are sent
      // for new messages only.
      if (regenerateId) {
        turn.regenerateId = regenerateId;
      } else {
        turn.fileIds = sentIds;
        turn.history = history;
        turn.parentId = link->parentId;
        turn.text = message.content;
        // Some earlier messages are not in the engine's copy, as after turns answered by the
        // gateway. The sheet then draws on all earlier user messages, not just the unsynced ones,
        // so a value given long ago is included.
        if (!history.empty()) {
          // What the user already gave and the tables read from photos, so the engine does
          // not ask for them again.
          QStringList userTexts;
          for (const AgentMessage& m : before)
            if (m.role == MessageRole::user) userTexts << m.content;
          turn.sheet =
              AiChatTurn::handOffSheet(Readings::all(*open.workFiles), FactsLedger::fromUserTexts(userTexts).note());
        }
      }
      // A named sink: a lambda holding the token made inside the awaited expression would
      // be destroyed twice by this compiler.
      const AiChatEngine::EventSink sink = [&view, token, this](const Json& event) {
        // Events can still arrive after a stop. They are refused before they reach the view, so a
        // stopped answer does not grow.
        if (token->stopped()) return false;
        const bool fed = view.feed(event);
        // The run's id is needed for app tasks as soon as the run begins.
        if (!view.runId().isEmpty()) service_.engineState().engineRunId = view.runId();
        return fed;
      };
      auto sending = engine.send(std::move(turn), sink);
      co_await sending;
      // The view must have finished with its events before the end of the turn reads the answer
      // and the number of delivered files from it.
      auto draining = view.drained();
      co_await draining;
      if (!view.runId().isEmpty()) e.engineRunId = view.runId();
      // Clears the error of a first attempt once the second has succeeded; otherwise the end of
      // the turn would show a failure beside the answer.
      failure.reset();
      break;
    } catch (const AiChatEngineException& err) {
      failure = std::current_exception();
      // Looked at before any retry, because a stop closes the requests and can itself surface as
      // an engine error.
      if (token->stopped()) {
        stopped = true;
        break;
      }
      // The decision rests on the error's code, the attempt's number, whether a run had begun and
      // whether the chat already has an answer to build on.
      const engine_turn::Retry retry =
          engine_turn::afterFailure(err.code(), attempt, !view.runId().isEmpty(), link && link->parentId.has_value());
      // Only the ids sent in this attempt are taken out of the link. With files {a: 1, b: 2} and
      // sent ids [2], "a" stays, and the next attempt finds no stored id for "b".
      if (retry == engine_turn::Retry::dropSentFiles && link) {
        for (auto it = link->files.begin(); it != link->files.end();)
          it = sentIds.contains(it.value()) ? link->files.erase(it) : std::next(it);
        continue;
      }
      // The stored link goes as well as the one in hand. The next attempt then creates a chat and
      // starts with no file ids and no parent answer.
      if (retry == engine_turn::Retry::newChat) {
        AiChatLink::forget(owner, chat);
        link.reset();
        continue;
      }
      break;
    } catch (...) {
      failure = std::current_exception();
      if (token->stopped()) stopped = true;
      break;
    }
  }
  // Awaited even after a stop or a failure. The tasks add to the turn's proof and sources, which
  // must be complete before the answer is finished.
  if (e.appTasks) {
    auto settling = e.appTasks->settled();
    co_await settling;
  }
  // stopGenerating has already closed the chat and left its note, so an answer or error added here
  // would come on top of it.
  if (stopped || token->stopped()) co_return;

  auto ending = endEngineTurn(view, link, failure, owner, chat, token);
  co_await ending;
}
// Turns the outcome of a run into the chat's lasting state: an error message, or the updated link,
// the delivered files and the answer in the model's history. The view and the link are references
// into runEngineTurn, which waits for this to end.
QCoro::Task<void> Turn::endEngineTurn(AiChatTurnView& view, std::optional<AiChatLink>& link,
                                      std::optional<std::exception_ptr> failure, QString owner, QString chat,
                                      std::shared_ptr<TurnToken> token) {
  OpenChat& open = service_.chat();
  AgentService::EngineState& e = service_.engineState();
  if (failure) {
    view.close();
    // Only an engine exception carries a code. Other standard exceptions are reported instead, and
    // the code stays empty for showEngineError.
    std::optional<QString> code;
    bool retryable = false;
    try {
      std::rethrow_exception(*failure);
    } catch (const AiChatEngineException& err) {
      code = err.code();
      retryable = err.retryable();
    } catch (const std::exception& err) {
      ErrorReporter::report(QString::fromUtf8(err.what()), std::nullopt, QStringLiteral("Vessio engine"));
    } catch (...) {
    }
    showEngineError(code, retryable);
    // The user's request is already in the history, so an assistant entry has to follow it even
    // when there is no answer.
    open.modelHistory.append(Json{{"role", "assistant"}, {"content", "(No answer.)"}});
  } else {
    // Moves the link forward only for a finished run: the next message hangs on this answer, and
    // messages up to the last one count as known to the engine. After a failed or unfinished run
    // both marks stay, so those messages are sent again as history.
    if (view.finished() && link) {
      if (const auto id = json::text(view.finalMessage(), "id")) link->parentId = *id;
      if (!open.messages.isEmpty()) link->syncedTo = open.messages.last().id;
      auto saving = AiChatLink::save(*link, owner, chat);
      co_await saving;
    }
    // Remembering the id lets handleEngineChoice recognise the user's tap and send it as the next
    // message.
    if (!view.questionMessageId().isEmpty()) e.engineQuestionIds.insert(view.questionMessageId());
    // The turn's record keeps the engine's own account of the run, and a file that reached
    // the user proves the answer's "sent you the file".
    if (view.trace().is_object() && !view.trace().empty())
      trace.set(QStringLiteral("engine"), engineTraceOf(view.trace()));
    filesDelivered += view.filesDelivered();
    // Called once per file, so two delivered files leave two proofs; it has to come before
    // finishAnswer.
    for (int i = 0; i < view.filesDelivered(); ++i) proof.delivered();
    if (view.filesDelivered() > 0) countEngineStat(QStringLiteral("vz_files_delivered"), view.filesDelivered());
    QString answer;
    for (const AgentMessage& m : open.messages)
      if (m.id == view.answerId()) answer = m.content.trimmed();
    // A run may end with only a question or a file. No empty entry is added to the model's history
    // then.
    if (!answer.isEmpty()) open.modelHistory.append(Json{{"role", "assistant"}, {"content", json::toStd(answer)}});
    // Saving the link was a wait, during which the user may have stopped this turn or begun
    // another. The token tells whether this is still the service's current turn.
    if (token == service_.turn().turnToken && !token->stopped()) finishAnswer(QStringLiteral("engine"));
    view.close();
  }
  // The same test guards the closing steps. A late end of an old turn would otherwise clear the
  // newer turn's run id and finish it too early.
  if (token == service_.turn().turnToken && !token->stopped()) {
    e.engineRunId.reset();
    service_.finishTurn();
    service_.notifyChanged();
    startDetached(service_.saveConversationHistory(), QStringLiteral("Vessio"));
  }
}

// Adds the failure to the chat without redrawing; the caller notifies the views when it closes the
// turn.
void Turn::showEngineError(const std::optional<QString>& code, bool retryable) {
  OpenChat& chat = service_.chat();
  const engine_turn::Failure f = engine_turn::failureOf(code, retryable);
  const AppLocalizations& l = AppStrings::current();
  AgentMessage m(MessageRole::assistant, f.noConnection ? assistantAnswersTexts(l).vessioNoConnection()
                                                        : assistantAnswersTexts(l).vessioFailed());
  if (f.offersRetry) {
    m.questionChoices = {assistantAnswersTexts(l).vessioRetry()};
    // Without this entry a tap on the retry choice would not be recognised by handleEngineChoice
    // and would fall through to answerQuestion's later routes.
    service_.engineState().retryMessageIds.insert(m.id);
  }
  countEngineStat(f.counter);
  chat.messages.append(m);
}

// Takes a choice made on an engine question or on a failed engine turn. True means it was dealt
// with; false lets answerQuestion go on to the waiting questions and the recovery choices.
// Removing the id is also the test, so each message is acted on once.
bool AgentService::handleEngineChoice(const QString& messageId, const QString& choice) {
  EngineState& e = engineState();
  if (e.engineQuestionIds.remove(messageId)) {
    const AppLocalizations& l = AppStrings::current();
    // The engine's run has ended by now, so the choice goes out as a new message. The "just
    // decide" label is passed with its full wording, so that choice can be sent as a clear
    // instruction.
    startDetached(sendMessage(engine_turn::choiceMessage(choice, assistantAnswersTexts(l).vessioJustDecide(),
                                                         assistantAnswersTexts(l).vessioJustDecideMessage()),
                              {}),
                  QStringLiteral("Vessio"));
    return true;
  }
  if (e.retryMessageIds.remove(messageId)) {
    // Sends the latest user message again with its attachments. If the chat has none, nothing is
    // sent, but the choice still counts as handled.
    for (qsizetype i = chat_->messages.size() - 1; i >= 0; --i)
      if (chat_->messages[i].role == MessageRole::user) {
        const AgentMessage user = chat_->messages[i];
        startDetached(sendMessage(user.content, user.fileAttachments), QStringLiteral("Vessio"));
        break;
      }
    return true;
  }
  return false;
}

// Handles choices that belong to no waiting question. The text is matched to a known recovery;
// cancelling is settled first because it needs no earlier request, while all the others do nothing
// in a chat without a user message.
void AgentService::handleRecoveryChoice(const QString& choice) {
  const engine_turn::Recovery r = engine_turn::recoveryOf(choice);
  if (r == engine_turn::Recovery::cancel) {
    if (panel_->isLoading) {
      panel_->isLoading = false;
      panel_->taskState = TaskProgressState::idle;
      panel_->taskStep.reset();
      notifyChanged();
    }
    return;
  }
  // Every other choice acts on the latest request: without one there is nothing to act on.
  std::optional<AgentMessage> user;
  for (qsizetype i = chat_->messages.size() - 1; i >= 0 && !user; --i)
    if (chat_->messages[i].role == MessageRole::user) user = chat_->messages[i];
  if (!user) return;
  switch (r) {
    case engine_turn::Recovery::other:
      // A choice the recovery does not know is the user's next message as they tapped it.
      startDetached(sendMessage(choice, {}), QStringLiteral("Vessio"));
      return;
    case engine_turn::Recovery::continueTask:
      // "Continue" is the same English word in every language; the model is told in full.
      startDetached(sendMessage(engine_turn::recoveryMessage(r), {}), QStringLiteral("Vessio"));
      return;
    case engine_turn::Recovery::retry:
      startDetached(sendMessage(user->content, user->fileAttachments), QStringLiteral("Vessio"));
      return;
    case engine_turn::Recovery::tellAssistant:
      // This choice starts no turn. The message is only shown, and the model's history is left as
      // it is.
      chat_->messages.append(AgentMessage(MessageRole::assistant, engine_turn::recoveryMessage(r)));
      notifyChanged();
      return;
    case engine_turn::Recovery::simpler:
      startDetached(sendMessage(engine_turn::recoveryMessage(r), {}), QStringLiteral("Vessio"));
      return;
    default: return;
  }
}

// Removes the engine's copy of a deleted chat in the background. The link names that copy, so it
// is read first; a chat without a link was not linked to the engine and needs nothing more.
void AgentService::deleteEngineChat(const QString& accountId, const QString& sessionId) {
  // The comma runs engineState() first, so that e_ exists when it is copied. The copy keeps the
  // engine alive until the task ends, even if the service goes.
  const std::shared_ptr<EngineState> keep = (engineState(), e_);
  const QPointer<AgentService> self(this);
  // Everything is passed as a parameter and nothing captured. Parameters are copied into the
  // coroutine's frame, whereas captures would be lost with the lambda when this function returns.
  auto run = [](QPointer<AgentService> self, std::shared_ptr<EngineState> e, QString account,
                QString session) -> QCoro::Task<void> {
    try {
      auto loading = AiChatLink::load(account, session);
      const std::optional<AiChatLink> link = co_await loading;
      if (!link) co_return;
      // Noted before the link is removed, because the link holds the chat's id. If a later step
      // fails, the note still says which chat is to be deleted.
      AiChatLink::markToDelete(account, link->chatId);
      auto removing = AiChatLink::remove(account, session);
      co_await removing;
      e->earlyUploads->chatDeleted(link->files.values());
      // The account may have changed or the service gone during the waits. The request is then not
      // sent, and the chat stays noted under the account it belongs to.
      if (!self || self->chat_->accountId != account) co_return;
      auto deleting = e->engine->deleteChat(link->chatId);
      // The second call, with true, is made only when the engine reports the deletion as done;
      // after a refusal or an exception the first note stands.
      if (co_await deleting) AiChatLink::markToDelete(account, link->chatId, true);
    } catch (...) {
    }
  };
  startDetached(run(self, keep, accountId, sessionId), QStringLiteral("Vessio engine"));
}
