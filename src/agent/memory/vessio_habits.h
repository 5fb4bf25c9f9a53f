#pragma once

// What a signed-in user does most (the worksheet screens opened, the screens the
// assistant worked), per account, for the greeting's two offers.

#include "core/routing/navigator.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class VessioHabits {
 public:
  // Switches the counts to this account (none: signed out) and loads its stored counts.
  static void useAccount(const std::optional<QString>& account);
  static void recordTool(const QString& tool);
  static void recordRoute(const std::optional<QString>& route);
  // At most two habit keys counted at least twice, most counted first.
  static QStringList top();

  static const QList<std::pair<QString, qint64>>& counts();
  static QString preferenceKey(const QString& account) { return QStringLiteral("vessio_habits_") + account; }
  static void resetForTesting();

 private:
  static void record(const QString& key);
};

// Reports every pushed screen to the habits and the usage statistics.
class VessioHabitsObserver : public NavigatorObserver {
 public:
  void didPush(Route* route, Route* previous) override;
};

// The app's one observer, attached to the root navigator by the app shell.
VessioHabitsObserver& habitsObserver();
