#pragma once

#include "core/runtime/change_notifier.h"

#include <QString>

enum class AgentPosition { bottomLeft, bottomRight };

// The assistant's settings that the settings menu changes: the corner of its panel, the
// greetings and the floating button. Each change notifies and is stored; a store failure
// does not undo it on screen.
class AgentService : public ChangeNotifier {
  Q_OBJECT
 public:
  static inline const QString kPositionKey = QStringLiteral("agent_panel_position");
  static inline const QString kGreetingsKey = QStringLiteral("agent_show_greetings");
  static inline const QString kFloatingButtonKey = QStringLiteral("agent_show_floating_button");

  static AgentService& instance();
  // Reads the stored settings again (tests, and a change of the preference store).
  void reload();

  AgentPosition position() const { return position_; }
  // Also forgets where the floating button was dragged to.
  void setPosition(AgentPosition p);
  bool greetings() const { return greetings_; }
  void toggleGreetings(bool on);
  bool floatingButton() const { return floatingButton_; }
  void toggleFloatingButton(bool on);

  static QString positionName(AgentPosition p);  // "bottomLeft", "bottomRight"

 private:
  AgentService();
  AgentPosition position_ = AgentPosition::bottomRight;
  bool greetings_ = true;
  bool floatingButton_ = true;
};
