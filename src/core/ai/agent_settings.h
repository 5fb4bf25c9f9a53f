#pragma once

#include "core/runtime/change_notifier.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

enum class AgentPosition { bottomLeft, bottomRight };

class AppLocalizations;
class QWidget;

// How hard the assistant thinks before it answers.
enum class ThinkingMode { automatic, fast, deeper, accuratePlus };
namespace thinkingmode {
QString name(ThinkingMode m);  // "auto", "fast", "deeper", "accuratePlus"
std::optional<ThinkingMode> fromName(const QString& name);
// A stored or recorded mode text: the member name, or the engine's "deep" and "accurate";
// anything else (other letter case included) is fast.
ThinkingMode parse(const QString& text);
// The AI chat engine's text of a mode ("deep", "accurate"); none: the turn stays on the
// gateway.
std::optional<QString> engineMode(ThinkingMode m);
QString label(ThinkingMode m, const AppLocalizations& l);
QString hint(ThinkingMode m, const AppLocalizations& l);
QString icon(ThinkingMode m);  // the Material icon's name
}  // namespace thinkingmode

// The assistant's settings that the settings menu changes: the corner of its panel, the
// greetings and the floating button. Each change notifies and is stored; a store failure
// does not undo it on screen.
class AgentSettings : public ChangeNotifier {
  Q_OBJECT
 public:
  static inline const QString kPositionKey = QStringLiteral("agent_panel_position");
  static inline const QString kGreetingsKey = QStringLiteral("agent_show_greetings");
  static inline const QString kFloatingButtonKey = QStringLiteral("agent_show_floating_button");
  static inline const QString kThinkingModeKey = QStringLiteral("agent_thinking_mode");

  static AgentSettings& instance();
  // Reads the stored settings again (tests, and a change of the preference store).
  void reload();

  AgentPosition position() const { return position_; }
  // Also forgets where the floating button was dragged to.
  void setPosition(AgentPosition p);
  bool greetings() const { return greetings_; }
  void toggleGreetings(bool on);
  bool floatingButton() const { return floatingButton_; }
  void toggleFloatingButton(bool on);

  ThinkingMode thinkingMode() const { return thinkingMode_; }
  // Also counts the statistic "vz_mode_set_<name>".
  QCoro::Task<void> setThinkingMode(ThinkingMode mode);

  static QString positionName(AgentPosition p);  // "bottomLeft", "bottomRight"

 private:
  AgentSettings();
  AgentPosition position_ = AgentPosition::bottomRight;
  bool greetings_ = true;
  bool floatingButton_ = true;
  ThinkingMode thinkingMode_ = ThinkingMode::automatic;
};

// The sheet of every thinking mode; completes with the one picked, or none when dismissed.
QCoro::Task<std::optional<ThinkingMode>> showThinkingModeSheet(QWidget* context, ThinkingMode current);
