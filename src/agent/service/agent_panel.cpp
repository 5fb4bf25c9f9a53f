#include "agent/service/agent_panel.h"

#include "core/platform/preferences.h"

AgentPanel::AgentPanel(PanelState& state, ChangeNotifier& changes) : state_(state), changes_(changes) {}

void AgentPanel::closePanel() {
  if (!state_.isPanelOpen) return;
  state_.isPanelOpen = false;
  changes_.notifyChanged();
}

void AgentPanel::togglePanel() {
  state_.isPanelOpen = !state_.isPanelOpen;
  changes_.notifyChanged();
}

void AgentPanel::setFullScreen(bool on) {
  if (state_.isFullScreen == on) return;
  state_.isFullScreen = on;
  changes_.notifyChanged();
}

void AgentPanel::toggleFullScreen() { setFullScreen(!state_.isFullScreen); }

void AgentPanel::setShowingHistory(bool on) {
  state_.showingHistory = on;
  changes_.notifyChanged();
}

void AgentPanel::resizePanel(std::optional<double> height, std::optional<double> width) {
  if (height) state_.panelHeight = height;
  if (width) state_.panelWidth = width;
  changes_.notifyChanged();
}

void AgentPanel::savePanelSize() {
  Preferences& prefs = Preferences::instance();
  if (state_.panelHeight) prefs.setDouble(kPanelHeightKey, *state_.panelHeight);
  if (state_.panelWidth) prefs.setDouble(kPanelWidthKey, *state_.panelWidth);
}

void AgentPanel::setPosition(AgentPosition p) {
  state_.position = p;
  AgentSettings::instance().setPosition(p);  // stores it and forgets the button's dragged place
}

void AgentPanel::toggleFloatingButton(bool on) {
  state_.showFloatingButton = on;
  AgentSettings::instance().toggleFloatingButton(on);
}

void AgentPanel::toggleGreetings(bool on) {
  state_.showGreetings = on;
  AgentSettings::instance().toggleGreetings(on);
}

void AgentPanel::toggleDashboardBanner(bool on) {
  state_.showDashboardBanner = on;
  changes_.notifyChanged();
  Preferences::instance().setBool(kBannerKey, on);
}

QCoro::Task<void> AgentPanel::setThinkingMode(ThinkingMode mode) {
  state_.modeSetting = mode == ThinkingMode::automatic ? std::nullopt : std::optional<ThinkingMode>(mode);
  auto storing = AgentSettings::instance().setThinkingMode(mode);  // counts, notifies, stores
  co_await storing;
}

int AgentPanel::requestAttach() {
  const int old = state_.attachRequests.value();
  state_.attachRequests.setValue(old + 1);
  return old;
}

// --- Settings ---------------------------------------------------------------------------

void AgentPanel::reloadSettings() {
  AgentSettings::instance().reload();  // notifies, which applies them here too
  applySettings();
  changes_.notifyChanged();
}

void AgentPanel::applySettings() {
  // Any failure to read leaves the defaults: the readers answer absent for a value of the
  // wrong kind.
  const Preferences& prefs = Preferences::instance();
  const AgentSettings& shared = AgentSettings::instance();
  state_.panelHeight = prefs.getDouble(kPanelHeightKey);
  state_.panelWidth = prefs.getDouble(kPanelWidthKey);
  state_.position = shared.position();
  state_.showDashboardBanner = prefs.getBool(kBannerKey).value_or(true);
  state_.showFloatingButton = shared.floatingButton();
  state_.showGreetings = shared.greetings();
  // Unset and automatic mean the same: the mode is picked per message.
  const ThinkingMode mode = shared.thinkingMode();
  state_.modeSetting = mode == ThinkingMode::automatic ? std::nullopt : std::optional<ThinkingMode>(mode);
}
