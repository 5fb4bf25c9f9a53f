#pragma once

#include "core/notifications/notification_inbox.h"

#include <QDateTime>
#include <QSet>
#include <QWidget>

class AppLocalizations;
class QVBoxLayout;

// The inbox page ("/notifications"): newest first under day headings. Opening it marks
// everything seen at once, yet what was unread on opening keeps its "new" look while the
// page stays open. A card with a "route" target opens that page, when the route table
// knows it.
class NotificationsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit NotificationsScreen(QWidget* parent = nullptr);
  const QSet<QString>& newOnOpen() const { return newOnOpen_; }
  // "Today", "Yesterday", else the date in the locale's words (the year only when it is
  // not this year's).
  static QString dayLabel(const QDateTime& time, const QDateTime& now, const AppLocalizations& l);
  // Whether a server document may open `route`: only the route table's names and its
  // "/brain/" pages.
  static bool opensRoute(const QString& route);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void rebuild();
  void markSeen();
  void open(const InboxNotification& item);
  NotificationInbox& inbox_;
  QSet<QString> newOnOpen_;
  bool first_ = true;
  QVBoxLayout* list_ = nullptr;
};

void registerNotificationsScreen();
