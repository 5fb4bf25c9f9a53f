#include "agent/service/agent_service.h"
#include "agent/service/panel_state.h"
#include "agent/service/chat_controls.h"
#include "agent/service/chat_history.h"
#include "agent/bridge/school_signals.h"
#include "agent/tasks/own_cases.h"

#include "agent/memory/vessio_habits.h"
#include "agent/service/open_chat.h"
#include "agent/service/turn.h"
#include "agent/service/turn_memory.h"
#include "agent/tool_set.h"
#include "core/ai/ai_files_client.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/diagnostics/error_reporter.h"
#include "core/platform/preferences.h"
#include "core/diagnostics/detached_task.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

AgentService::AgentService(bool followAccount, QObject* parent)
    : AssistantEntry(parent),
      panel_(std::make_unique<PanelState>()),
      chat_(std::make_unique<OpenChat>()),
      mem_(std::make_unique<TurnMemory>()),
      turn_(std::make_shared<Turn>(*this)) {
  ChatControls::Hooks hooks;
  hooks.sendText = [this](QString text, QList<AttachedFile> files) {
    return sendMessage(std::move(text), std::move(files));
  };
  hooks.stopTurn = [this] { stopGenerating(); };
  hooks.chooseMode = [this](ThinkingMode mode) { return setThinkingMode(mode); };
  hooks.saveChat = [this] { return history_->saveConversationHistory(); };
  hooks.resumeTurn = [this] { startDetached(turn_->resumePending(), QStringLiteral("Vessio")); };
  controls_ = std::make_unique<ChatControls>(*this, *panel_, *chat_, *mem_, std::move(hooks));
  history_ = std::make_unique<ChatHistory>(*this, *panel_, *chat_, *mem_, *controls_, [this] { stopGenerating(); });
  chat_->sessionId = uuid::v4();
  reloadSettings();
  // The menu changes the shared settings through AgentSettings; follow it.
  connect(&AgentSettings::instance(), &ChangeNotifier::changed, this, [this] {
    applySettings();
    notifyChanged();
  });
  ErrorReporter::setPanelState([self = QPointer<AgentService>(this)]() -> std::optional<QString> {
    if (!self) return std::nullopt;
    return self->isPanelOpen() ? QStringLiteral("open") : QStringLiteral("closed");
  });
  // A screen says the user undid or deleted what the assistant built: the answer behind it
  // is judged by that.
  connect(&SchoolSignals::undone(), &UndoneSignals::undone, this,
          [this](const QString& reason) { controls_->onUndoneByHand(reason); });
  if (followAccount)
    CloudUserStreams::authStateChanges(this, [this](const std::optional<CloudUser>& user) {
      onAccountChanged(user ? std::optional<QString>(user->uid) : std::nullopt);
    });
}

AgentService::~AgentService() {
  turn_->kill();
  ErrorReporter::setPanelState({});
  if (AssistantEntry::registered() == this) AssistantEntry::setRegistered(nullptr);
  if (ChatFileHandoff::installed() == this) ChatFileHandoff::install(nullptr);
}

void AgentService::install() {
  AssistantEntry::setRegistered(this);
  ChatFileHandoff::install(this);
}

void AgentService::prefillInput(const QString& text) { panel_->prefill.setValue(text); }

void AgentService::addFileToChat(const QString& name, const QString& mimeType, const QByteArray& bytes) {
  WorkFile file;
  file.fileName = name;
  file.mimeType = mimeType;
  file.bytes = bytes;
  chat_->workFiles->add(std::move(file));
  notifyChanged();
}

// --- Reads ------------------------------------------------------------------------------

const QList<AgentMessage>& AgentService::messages() const { return chat_->messages; }
bool AgentService::isLoading() const { return panel_->isLoading; }
TaskProgressState AgentService::taskState() const { return panel_->taskState; }
const std::optional<QString>& AgentService::taskStep() const { return panel_->taskStep; }
const std::optional<QString>& AgentService::taskTool() const { return panel_->taskTool; }
const Json* AgentService::taskResult() const { return panel_->taskResult ? &*panel_->taskResult : nullptr; }
int AgentService::inputsCollected() const { return panel_->inputsCollected; }
int AgentService::inputsRequired() const { return panel_->inputsRequired; }
AgentPosition AgentService::position() const { return panel_->position; }
bool AgentService::showingHistory() const { return panel_->showingHistory; }
bool AgentService::isPanelOpen() const { return panel_->isPanelOpen; }
bool AgentService::isFullScreen() const { return panel_->isFullScreen; }
std::optional<double> AgentService::panelHeight() const { return panel_->panelHeight; }
std::optional<double> AgentService::panelWidth() const { return panel_->panelWidth; }
const QList<QueuedMessage>& AgentService::queuedMessages() const { return panel_->queuedMessages; }
bool AgentService::stoppedByUser() const { return panel_->stoppedByUser; }
bool AgentService::showDashboardBanner() const { return panel_->showDashboardBanner; }
bool AgentService::showFloatingButton() const { return panel_->showFloatingButton; }
bool AgentService::showGreetings() const { return panel_->showGreetings; }
ValueNotifier<int>& AgentService::attachRequests() { return panel_->attachRequests; }
ValueNotifier<std::optional<QString>>& AgentService::prefill() { return panel_->prefill; }
std::optional<ThinkingMode> AgentService::modeSetting() const { return panel_->modeSetting; }
ThinkingMode AgentService::thinkingMode() const { return panel_->modeSetting.value_or(ThinkingMode::automatic); }
std::optional<ThinkingMode> AgentService::pickedMode() const {
  if (!panel_->modeSetting || *panel_->modeSetting == ThinkingMode::automatic) return std::nullopt;
  return panel_->modeSetting;
}
ThinkingMode AgentService::turnMode() const { return panel_->turnMode; }
const QString& AgentService::turnModel() const { return panel_->turnModel; }
const QList<Json>& AgentService::modelHistory() const { return chat_->modelHistory; }
const QString& AgentService::sessionId() const { return chat_->sessionId; }
const std::optional<QString>& AgentService::accountId() const { return chat_->accountId; }
WorkFileStore& AgentService::workFiles() { return *chat_->workFiles; }

int AgentService::requestAttach() {
  const int old = panel_->attachRequests.value();
  panel_->attachRequests.setValue(old + 1);
  return old;
}

void AgentService::setShowingHistory(bool on) {
  panel_->showingHistory = on;
  notifyChanged();
}

// --- Settings ---------------------------------------------------------------------------

void AgentService::reloadSettings() {
  AgentSettings::instance().reload();  // notifies, which applies them here too
  applySettings();
  notifyChanged();
}

void AgentService::applySettings() {
  // Any failure to read leaves the defaults: the readers answer absent for a value of the
  // wrong kind.
  const Preferences& prefs = Preferences::instance();
  const AgentSettings& shared = AgentSettings::instance();
  panel_->panelHeight = prefs.getDouble(kPanelHeightKey);
  panel_->panelWidth = prefs.getDouble(kPanelWidthKey);
  panel_->position = shared.position();
  panel_->showDashboardBanner = prefs.getBool(kBannerKey).value_or(true);
  panel_->showFloatingButton = shared.floatingButton();
  panel_->showGreetings = shared.greetings();
  // Unset and automatic mean the same: the mode is picked per message.
  const ThinkingMode mode = shared.thinkingMode();
  panel_->modeSetting = mode == ThinkingMode::automatic ? std::nullopt : std::optional<ThinkingMode>(mode);
}

// --- Panel and switches -----------------------------------------------------------------

void AgentService::openPanel() {
  if (panel_->isPanelOpen) return;
  panel_->isPanelOpen = true;
  notifyChanged();
}

void AgentService::closePanel() {
  if (!panel_->isPanelOpen) return;
  panel_->isPanelOpen = false;
  notifyChanged();
}

void AgentService::togglePanel() {
  panel_->isPanelOpen = !panel_->isPanelOpen;
  notifyChanged();
}

void AgentService::setFullScreen(bool on) {
  if (panel_->isFullScreen == on) return;
  panel_->isFullScreen = on;
  notifyChanged();
}

void AgentService::toggleFullScreen() { setFullScreen(!panel_->isFullScreen); }

void AgentService::resizePanel(std::optional<double> height, std::optional<double> width) {
  if (height) panel_->panelHeight = height;
  if (width) panel_->panelWidth = width;
  notifyChanged();
}

void AgentService::savePanelSize() {
  Preferences& prefs = Preferences::instance();
  if (panel_->panelHeight) prefs.setDouble(kPanelHeightKey, *panel_->panelHeight);
  if (panel_->panelWidth) prefs.setDouble(kPanelWidthKey, *panel_->panelWidth);
}

void AgentService::setPosition(AgentPosition p) {
  panel_->position = p;
  AgentSettings::instance().setPosition(p);  // stores it and forgets the button's dragged place
}

void AgentService::toggleFloatingButton(bool on) {
  panel_->showFloatingButton = on;
  AgentSettings::instance().toggleFloatingButton(on);
}

void AgentService::toggleGreetings(bool on) {
  panel_->showGreetings = on;
  AgentSettings::instance().toggleGreetings(on);
}

void AgentService::toggleDashboardBanner(bool on) {
  panel_->showDashboardBanner = on;
  notifyChanged();
  Preferences::instance().setBool(kBannerKey, on);
}

QCoro::Task<void> AgentService::setThinkingMode(ThinkingMode mode) {
  panel_->modeSetting = mode == ThinkingMode::automatic ? std::nullopt : std::optional<ThinkingMode>(mode);
  auto storing = AgentSettings::instance().setThinkingMode(mode);  // counts, notifies, stores
  co_await storing;
}

void AgentService::addToolSet(std::shared_ptr<AgentToolSet> set) {
  if (set) mem_->toolSets.append(std::move(set));
}

void AgentService::setDatasheetRows(std::function<QList<TubularRow>()> rows) { mem_->datasheetRows = std::move(rows); }

void AgentService::setLoading(bool on) {
  const bool ended = panel_->isLoading && !on;
  panel_->isLoading = on;
  // A message typed during the turn goes out once the turn is over (not after a stop: the
  // user may want to change it first).
  if (ended && !panel_->queuedMessages.isEmpty() && !panel_->stoppedByUser)
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<AgentService>(this)] {
          if (self) startDetached(self->controls_->sendQueuedNow(), QStringLiteral("Vessio"));  // all of them, as one
        },
        Qt::QueuedConnection);
}

// --- Account ----------------------------------------------------------------------------

void AgentService::onAccountChanged(const std::optional<QString>& userId) {
  if (userId == chat_->accountId) return;
  // A turn still running belongs to the account that asked: end it before the chat is
  // handed over, so none of its messages or requests reach the next account. Its waiting
  // questions are closed unanswered first, so their waits end with the turn.
  const auto questions = std::exchange(chat_->pendingQuestions, {});
  for (const auto& answer : questions) answer(std::nullopt);
  turn_->kill();
  turn_->turnToken = std::make_shared<TurnToken>();
  setLoading(false);
  panel_->queuedMessages.clear();
  controls_->clearPendingTurn();

  chat_->accountId = userId;
  VessioHabits::useAccount(userId);
  // Task recipes of an older version are never read again: their key goes.
  if (userId) OwnCaseBook::removeOldRecipes(*userId);
  chat_->messages.clear();
  chat_->modelHistory.clear();
  // PDFs uploaded for this chat are the old account's: forget them and let the files
  // service delete them.
  if (!chat_->pdfFileIds.isEmpty()) {
    chat_->pdfFileIds.clear();
    startDetached(AiFilesClient::instance().cleanup(), QStringLiteral("Vessio files"));
  }
  mem_->heldToken.reset();
  mem_->heldTokenExpiry.reset();
  // The same store, emptied: tool sets hold it, and its keep hook stays installed.
  chat_->workFiles->clear();
  chat_->chatSummary.reset();
  chat_->summarizedTo = 0;
  chat_->sessionId = uuid::v4();
  chat_->sessionLearnedTo = 0;
  panel_->taskState = TaskProgressState::idle;
  panel_->taskResult.reset();
  panel_->taskStep.reset();
  panel_->taskTool.reset();
  panel_->showingHistory = false;
  panel_->isPanelOpen = false;
  panel_->suggestedReasons.clear();
  notifyChanged();
  history_->accountChanged();
}
