#pragma once

// "navigate_app": the model names a screen in words or by its screen id, asks to go back,
// or asks for an academy item ("academy:<item>"). Also the two bare requests ("open mud
// tanks", "show the data sheets") the assistant answers without a model.

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Navigator;

class NavigateAppTool {
 public:
  // The words the model may name a screen by, each with its route, in table order.
  static const std::vector<std::pair<QString, QString>>& names();
  static QStringList nameKeys();
  // The route of a target: a screen id, an exact name, then the first name that holds the
  // target or is held by it. None for a target nothing fits.
  static std::optional<QString> routeFor(const QString& target);
  // Never fails: every problem is an "error" map.
  static QCoro::Task<Json> run(Json input);
};

struct LocalNavigationCommand {
  QString screenId;
  QString reply;
};

class LocalNavigation {
 public:
  // "show me the mud tank system" → mud_tanks; "mud tanks" alone (no verb) → none.
  static std::optional<LocalNavigationCommand> resolve(const QString& text);
};
