#include "core/ai/agent_settings.h"

#include "core/platform/preferences.h"

AgentService& AgentService::instance() {
  static AgentService s;
  return s;
}

AgentService::AgentService() { reload(); }

QString AgentService::positionName(AgentPosition p) {
  return p == AgentPosition::bottomLeft ? QStringLiteral("bottomLeft") : QStringLiteral("bottomRight");
}

void AgentService::reload() {
  const Preferences& prefs = Preferences::instance();
  position_ = prefs.getString(kPositionKey).value_or(QString()) == QStringLiteral("bottomLeft")
                  ? AgentPosition::bottomLeft
                  : AgentPosition::bottomRight;
  greetings_ = prefs.getBool(kGreetingsKey).value_or(true);
  floatingButton_ = prefs.getBool(kFloatingButtonKey).value_or(true);
  notifyChanged();
}

void AgentService::setPosition(AgentPosition p) {
  position_ = p;
  notifyChanged();
  Preferences& prefs = Preferences::instance();
  prefs.setString(kPositionKey, positionName(p));
  prefs.remove(QStringLiteral("agent_btn_x"));
  prefs.remove(QStringLiteral("agent_btn_y"));
}

void AgentService::toggleGreetings(bool on) {
  greetings_ = on;
  notifyChanged();
  Preferences::instance().setBool(kGreetingsKey, on);
}

void AgentService::toggleFloatingButton(bool on) {
  floatingButton_ = on;
  notifyChanged();
  Preferences::instance().setBool(kFloatingButtonKey, on);
}
