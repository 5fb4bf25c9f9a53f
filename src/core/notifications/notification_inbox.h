#pragma once

#include "core/platform/cloud_session.h"
#include "core/platform/document_store.h"
#include "core/runtime/change_notifier.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// One message of the inbox, read from a document of "notifications".
struct InboxNotification {
  QString id;
  QString title;     // "title", or empty (also when it is not a text)
  QString body;      // "body", or empty (also when it is not a text)
  QDateTime sentAt;  // local time
  bool personal = false;
  QMap<QString, QString> target;  // "target" with keys and values as texts
  bool operator==(const InboxNotification&) const = default;
};

// The signed-in user's inbox: the 50 newest broadcast messages ("audience" "all") and
// the 50 newest personal ones ("uid" the user's), followed live, newest first, with the
// time up to which the user has seen them ("notificationsSeenAt" on the user's document).
// A switch of user drops the previous user's listeners before the new ones start, and
// nothing of the previous user lands afterwards.
class NotificationInbox : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr int kLimit = 50;

  static NotificationInbox& instance();
  // Once: follows the cloud sign-in state.
  void start();
  std::vector<InboxNotification> items() const;
  int unreadCount() const;
  std::optional<QDateTime> seenAt() const { return seenAt_; }
  const std::optional<QString>& followed() const { return uid_; }
  // Records the newest item's time as seen, when it is newer than the seen time.
  QCoro::Task<void> markAllSeen();

  // A snapshot's documents as messages; a document without a "sentAt" timestamp is left out.
  static std::vector<InboxNotification> parse(const std::vector<StoredDocument>& docs, bool personal);

  void resetForTesting();

 private:
  NotificationInbox() = default;
  void _follow(const std::optional<CloudUser>& user);
  void _cancel();
  static void _log(const DocumentStoreError& e);

  bool started_ = false;
  std::unique_ptr<QObject> authContext_;
  // The listeners of the followed user; replaced (and with it every listener) at a switch.
  std::unique_ptr<QObject> dataContext_;
  std::vector<ListenerId> listeners_;
  DocumentStore* store_ = nullptr;
  std::vector<InboxNotification> broadcast_, personal_;
  std::optional<QDateTime> seenAt_;
  std::optional<QString> uid_;
  quint64 generation_ = 0;
};

class PushNotificationService {
 public:
  // The admin console's argument for a message's target: "ai_usage", "errors",
  // "report:<id>" or "reports", else "feedback".
  static QString adminArgument(const QMap<QString, QString>& target);
};
