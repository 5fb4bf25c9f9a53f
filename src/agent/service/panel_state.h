#pragma once

// What the assistant's views read: the panel and its switches, the task card, the queue and
// the modes as shown. A plain record the service and the panel's switches write and the views
// read as it is.

#include "agent/model/agent_message.h"
#include "core/ai/agent_settings.h"
#include "core/ai/engine_early_uploads.h"
#include "core/runtime/change_notifier.h"
#include "core/utils/json.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// A message typed while a turn runs, sent when it ends.
struct QueuedMessage {
  QList<AttachedFile> files;
  QString text;
};

struct PanelState {
  ValueNotifier<int> attachRequests{0};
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

  // Modes: the one the user chose (none: automatic), the running turn's and the model it
  // went to, and the suggestions of a better mode already made.
  std::optional<ThinkingMode> modeSetting;
  ThinkingMode turnMode = ThinkingMode::fast;
  std::optional<QString> turnModeNote;
  bool labelAnswers = false;
  std::optional<ThinkingMode> redoMode;
  QString modeReason;
  QSet<QString> suggestedReasons;
  QString turnModel = QStringLiteral("minimax/minimax-m3.1-flash");

  // The mode as shown (automatic when none was chosen), and the chosen mode unless automatic.
  ThinkingMode thinkingMode() const { return modeSetting.value_or(ThinkingMode::automatic); }
  std::optional<ThinkingMode> pickedMode() const {
    if (!modeSetting || *modeSetting == ThinkingMode::automatic) return std::nullopt;
    return modeSetting;
  }
};
