#pragma once

// The chat panel's switches: open or closed, full screen, its size and corner, the floating
// button, the greetings, the dashboard banner and the thinking mode. Each writes the panel's
// state and tells the service's views; what the user keeps goes to the preferences (the size
// and the banner) or to the shared assistant settings (the rest), and is read back from there.

#include "agent/service/panel_state.h"
#include "core/ai/agent_settings.h"
#include "core/runtime/change_notifier.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

class AgentPanel {
 public:
  static inline const QString kPanelHeightKey = QStringLiteral("agent_panel_h");
  static inline const QString kPanelWidthKey = QStringLiteral("agent_panel_w");
  static inline const QString kBannerKey = QStringLiteral("agent_show_dashboard_banner");

  // `changes` is told of every switch that changes what the views show.
  AgentPanel(PanelState& state, ChangeNotifier& changes);

  void closePanel();
  void togglePanel();
  void setFullScreen(bool on);
  void toggleFullScreen();
  void setShowingHistory(bool on);
  void resizePanel(std::optional<double> height, std::optional<double> width);
  void savePanelSize();
  void setPosition(AgentPosition p);
  void toggleFloatingButton(bool on);
  void toggleGreetings(bool on);
  void toggleDashboardBanner(bool on);
  QCoro::Task<void> setThinkingMode(ThinkingMode mode);
  // The panel opens its file picker: increments the request count, answers the old one.
  int requestAttach();

  // The stored switches into the panel's state; a value that cannot be read leaves the
  // default.
  void applySettings();
  // The shared settings and the preferences read afresh (at start, and in tests), then the
  // views told.
  void reloadSettings();

 private:
  PanelState& state_;
  ChangeNotifier& changes_;
};
