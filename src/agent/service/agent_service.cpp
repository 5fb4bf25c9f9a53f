#include "agent/service/agent_service.h"
#include "agent/bridge/school_signals.h"
#include "agent/tasks/own_cases.h"

#include "agent/memory/vessio_habits.h"
#include "agent/service/agent_service_state.h"
#include "agent/tool_set.h"
#include "core/ai/ai_files_client.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/diagnostics/error_reporter.h"
#include "core/platform/preferences.h"
#include "core/diagnostics/detached_task.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

AgentService::AgentService(bool followAccount, QObject* parent)
    : AssistantEntry(parent), s_(std::make_unique<State>()) {
  s_->sessionId = uuid::v4();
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
          [this](const QString& reason) { onUndoneByHand(reason); });
  if (followAccount)
    CloudUserStreams::authStateChanges(this, [this](const std::optional<CloudUser>& user) {
      onAccountChanged(user ? std::optional<QString>(user->uid) : std::nullopt);
    });
}

AgentService::~AgentService() {
  s_->turnToken->stop();
  ErrorReporter::setPanelState({});
  if (AssistantEntry::registered() == this) AssistantEntry::setRegistered(nullptr);
  if (ChatFileHandoff::installed() == this) ChatFileHandoff::install(nullptr);
}

void AgentService::install() {
  AssistantEntry::setRegistered(this);
  ChatFileHandoff::install(this);
}

void AgentService::prefillInput(const QString& text) { s_->prefill.setValue(text); }

void AgentService::addFileToChat(const QString& name, const QString& mimeType, const QByteArray& bytes) {
  WorkFile file;
  file.fileName = name;
  file.mimeType = mimeType;
  file.bytes = bytes;
  s_->workFiles->add(std::move(file));
  notifyChanged();
}

AgentService::State& AgentService::state() { return *s_; }

// --- Reads ------------------------------------------------------------------------------

const QList<AgentMessage>& AgentService::messages() const { return s_->messages; }
bool AgentService::isLoading() const { return s_->isLoading; }
TaskProgressState AgentService::taskState() const { return s_->taskState; }
const std::optional<QString>& AgentService::taskStep() const { return s_->taskStep; }
const std::optional<QString>& AgentService::taskTool() const { return s_->taskTool; }
const Json* AgentService::taskResult() const { return s_->taskResult ? &*s_->taskResult : nullptr; }
int AgentService::inputsCollected() const { return s_->inputsCollected; }
int AgentService::inputsRequired() const { return s_->inputsRequired; }
AgentPosition AgentService::position() const { return s_->position; }
bool AgentService::showingHistory() const { return s_->showingHistory; }
bool AgentService::isPanelOpen() const { return s_->isPanelOpen; }
bool AgentService::isFullScreen() const { return s_->isFullScreen; }
std::optional<double> AgentService::panelHeight() const { return s_->panelHeight; }
std::optional<double> AgentService::panelWidth() const { return s_->panelWidth; }
const QList<QueuedMessage>& AgentService::queuedMessages() const { return s_->queuedMessages; }
bool AgentService::stoppedByUser() const { return s_->stoppedByUser; }
bool AgentService::showDashboardBanner() const { return s_->showDashboardBanner; }
bool AgentService::showFloatingButton() const { return s_->showFloatingButton; }
bool AgentService::showGreetings() const { return s_->showGreetings; }
ValueNotifier<int>& AgentService::attachRequests() { return s_->attachRequests; }
ValueNotifier<std::optional<QString>>& AgentService::prefill() { return s_->prefill; }
std::optional<ThinkingMode> AgentService::modeSetting() const { return s_->modeSetting; }
ThinkingMode AgentService::thinkingMode() const { return s_->modeSetting.value_or(ThinkingMode::automatic); }
std::optional<ThinkingMode> AgentService::pickedMode() const {
  if (!s_->modeSetting || *s_->modeSetting == ThinkingMode::automatic) return std::nullopt;
  return s_->modeSetting;
}
ThinkingMode AgentService::turnMode() const { return s_->turnMode; }
const QString& AgentService::turnModel() const { return s_->turnModel; }
const QList<Json>& AgentService::modelHistory() const { return s_->modelHistory; }
const QString& AgentService::sessionId() const { return s_->sessionId; }
const std::optional<QString>& AgentService::accountId() const { return s_->accountId; }
WorkFileStore& AgentService::workFiles() { return *s_->workFiles; }

int AgentService::requestAttach() {
  const int old = s_->attachRequests.value();
  s_->attachRequests.setValue(old + 1);
  return old;
}

void AgentService::setShowingHistory(bool on) {
  s_->showingHistory = on;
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
  s_->panelHeight = prefs.getDouble(kPanelHeightKey);
  s_->panelWidth = prefs.getDouble(kPanelWidthKey);
  s_->position = shared.position();
  s_->showDashboardBanner = prefs.getBool(kBannerKey).value_or(true);
  s_->showFloatingButton = shared.floatingButton();
  s_->showGreetings = shared.greetings();
  // Unset and automatic mean the same: the mode is picked per message.
  const ThinkingMode mode = shared.thinkingMode();
  s_->modeSetting = mode == ThinkingMode::automatic ? std::nullopt : std::optional<ThinkingMode>(mode);
}

// --- Panel and switches -----------------------------------------------------------------

void AgentService::openPanel() {
  if (s_->isPanelOpen) return;
  s_->isPanelOpen = true;
  notifyChanged();
}

void AgentService::closePanel() {
  if (!s_->isPanelOpen) return;
  s_->isPanelOpen = false;
  notifyChanged();
}

void AgentService::togglePanel() {
  s_->isPanelOpen = !s_->isPanelOpen;
  notifyChanged();
}

void AgentService::setFullScreen(bool on) {
  if (s_->isFullScreen == on) return;
  s_->isFullScreen = on;
  notifyChanged();
}

void AgentService::toggleFullScreen() { setFullScreen(!s_->isFullScreen); }

void AgentService::resizePanel(std::optional<double> height, std::optional<double> width) {
  if (height) s_->panelHeight = height;
  if (width) s_->panelWidth = width;
  notifyChanged();
}

void AgentService::savePanelSize() {
  Preferences& prefs = Preferences::instance();
  if (s_->panelHeight) prefs.setDouble(kPanelHeightKey, *s_->panelHeight);
  if (s_->panelWidth) prefs.setDouble(kPanelWidthKey, *s_->panelWidth);
}

void AgentService::setPosition(AgentPosition p) {
  s_->position = p;
  AgentSettings::instance().setPosition(p);  // stores it and forgets the button's dragged place
}

void AgentService::toggleFloatingButton(bool on) {
  s_->showFloatingButton = on;
  AgentSettings::instance().toggleFloatingButton(on);
}

void AgentService::toggleGreetings(bool on) {
  s_->showGreetings = on;
  AgentSettings::instance().toggleGreetings(on);
}

void AgentService::toggleDashboardBanner(bool on) {
  s_->showDashboardBanner = on;
  notifyChanged();
  Preferences::instance().setBool(kBannerKey, on);
}

QCoro::Task<void> AgentService::setThinkingMode(ThinkingMode mode) {
  s_->modeSetting = mode == ThinkingMode::automatic ? std::nullopt : std::optional<ThinkingMode>(mode);
  auto storing = AgentSettings::instance().setThinkingMode(mode);  // counts, notifies, stores
  co_await storing;
}

void AgentService::addToolSet(std::shared_ptr<AgentToolSet> set) {
  if (set) s_->toolSets.append(std::move(set));
}

void AgentService::setDatasheetRows(std::function<QList<TubularRow>()> rows) { s_->datasheetRows = std::move(rows); }

void AgentService::setLoading(bool on) {
  const bool ended = s_->isLoading && !on;
  s_->isLoading = on;
  // A message typed during the turn goes out once the turn is over (not after a stop: the
  // user may want to change it first).
  if (ended && !s_->queuedMessages.isEmpty() && !s_->stoppedByUser)
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<AgentService>(this)] {
          if (self) startDetached(self->sendQueuedNow(), QStringLiteral("Vessio"));  // all of them, as one
        },
        Qt::QueuedConnection);
}

// --- Account ----------------------------------------------------------------------------

void AgentService::onAccountChanged(const std::optional<QString>& userId) {
  if (userId == s_->accountId) return;
  // A turn still running belongs to the account that asked: end it before the chat is
  // handed over, so none of its messages or requests reach the next account. Its waiting
  // questions are closed unanswered first, so their waits end with the turn.
  const auto questions = std::exchange(s_->pendingQuestions, {});
  for (const auto& answer : questions) answer(std::nullopt);
  s_->turnToken->stop();
  s_->turnToken = std::make_shared<TurnToken>();
  setLoading(false);
  s_->queuedMessages.clear();
  clearPendingTurn();

  s_->accountId = userId;
  VessioHabits::useAccount(userId);
  // Task recipes of an older version are never read again: their key goes.
  if (userId) OwnCaseBook::removeOldRecipes(*userId);
  s_->messages.clear();
  s_->modelHistory.clear();
  // PDFs uploaded for this chat are the old account's: forget them and let the files
  // service delete them.
  if (!s_->pdfFileIds.isEmpty()) {
    s_->pdfFileIds.clear();
    startDetached(AiFilesClient::instance().cleanup(), QStringLiteral("Vessio files"));
  }
  s_->heldToken.reset();
  s_->heldTokenExpiry.reset();
  // The same store, emptied: tool sets hold it, and its keep hook stays installed.
  s_->workFiles->clear();
  s_->chatSummary.reset();
  s_->summarizedTo = 0;
  s_->sessionId = uuid::v4();
  s_->sessionLearnedTo = 0;
  s_->taskState = TaskProgressState::idle;
  s_->taskResult.reset();
  s_->taskStep.reset();
  s_->taskTool.reset();
  s_->showingHistory = false;
  s_->isPanelOpen = false;
  s_->suggestedReasons.clear();
  notifyChanged();
  onSessionsAccount();
}
