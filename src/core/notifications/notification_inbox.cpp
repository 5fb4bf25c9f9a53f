/*
 * Merges two live queries, broadcast and personal, into one list and counts what is newer than a
 * stored seen time. The sign-in state drives it: a change of user id runs _follow(), which stops
 * the old listeners, empties the state and attaches three new ones. Each snapshot replaces its own
 * part of the state whole and then calls notifyChanged(), while items() and unreadCount() compute
 * their results from those parts on demand. Callbacks carry the generation number they were
 * created under, so a late answer for an earlier user changes nothing.
 */
#include "core/notifications/notification_inbox.h"

#include "core/cloud/cloud_user_streams.h"
#include "core/utils/json.h"

#include <QDebug>
#include <algorithm>

namespace {

// The limit holds for each query on its own, so the merged list can reach 100 entries.
Query latest(const QString& field, const QString& value) {
  Query q;
  q.collectionPath = QStringLiteral("notifications");
  q.where(field, QueryFilter::Op::equal, json::str(value));
  q.order(QStringLiteral("sentAt"), /*descending=*/true);
  q.limit = NotificationInbox::kLimit;
  return q;
}

// A target value of 42 becomes "42", true becomes "true" and null an empty text; lists and objects
// are kept as JSON text.
QString inboxTextOf(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.is_number()) return QString::fromStdString(v.dump());
  if (v.is_null()) return QString();
  return json::dump(v);
}

// Holds this single field, so the merging write in markAllSeen() leaves the rest of the user's
// document as it was.
Json seenWrite(const QDateTime& at) {
  Json data = Json::object();
  data["notificationsSeenAt"] = DocumentStore::timestamp(at);
  return data;
}

}  // namespace

// Never deleted, so no destructor runs while other statics are being torn down at exit.
NotificationInbox& NotificationInbox::instance() {
  static NotificationInbox* inbox = new NotificationInbox;
  return *inbox;
}

void NotificationInbox::start() {
  if (started_) return;
  started_ = true;
  authContext_ = std::make_unique<QObject>();
  CloudUserStreams::authStateChanges(authContext_.get(),
                                     [this](const std::optional<CloudUser>& user) { _follow(user); });
  // Streams that begin after a sign-in emit nothing for the user already signed in.
  if (CloudSession* s = FirebaseReady::session()) _follow(s->currentUser());
}

std::vector<InboxNotification> NotificationInbox::parse(const std::vector<StoredDocument>& docs, bool personal) {
  std::vector<InboxNotification> out;
  for (const StoredDocument& d : docs) {
    const Json* sent = json::find(d.data, "sentAt");
    const QDateTime at = sent ? DocumentStore::timestampOf(*sent) : QDateTime();
    if (!at.isValid()) continue;
    InboxNotification n;
    n.id = d.id;
    n.title = json::textOr(d.data, "title");
    n.body = json::textOr(d.data, "body");
    n.sentAt = at.toLocalTime();
    n.personal = personal;
    if (const Json* target = json::object(d.data, "target"))
      for (auto it = target->begin(); it != target->end(); ++it)
        n.target.insert(QString::fromStdString(it.key()), inboxTextOf(it.value()));
    out.push_back(std::move(n));
  }
  return out;
}

std::vector<InboxNotification> NotificationInbox::items() const {
  std::vector<InboxNotification> all = broadcast_;
  all.insert(all.end(), personal_.begin(), personal_.end());
  // Both parts are joined broadcast first, and the stable sort keeps that order for messages with
  // equal times.
  std::stable_sort(all.begin(), all.end(),
                   [](const InboxNotification& a, const InboxNotification& b) { return a.sentAt > b.sentAt; });
  return all;
}

int NotificationInbox::unreadCount() const {
  const auto all = items();
  if (!seenAt_) return static_cast<int>(all.size());
  // Strictly newer counts: with a seen time of 10:00, messages at 10:05, 10:00 and 09:50 give 1.
  // Without a seen time everything is unread.
  return static_cast<int>(
      std::count_if(all.begin(), all.end(), [&](const InboxNotification& n) { return n.sentAt > *seenAt_; }));
}

void NotificationInbox::_log(const DocumentStoreError& e) {
  qWarning().noquote() << "Notification inbox unavailable:" << e.what();
}

// The ids must be handed back while store_ is still set, so the pointer is cleared last.
void NotificationInbox::_cancel() {
  if (store_)
    for (ListenerId id : listeners_) store_->stopListening(id);
  listeners_.clear();
  dataContext_.reset();
  store_ = nullptr;
}

void NotificationInbox::_follow(const std::optional<CloudUser>& user) {
  const std::optional<QString> uid = user ? std::optional<QString>(user->uid) : std::nullopt;
  // A repeated report of the same user ends here and keeps the running listeners; this also
  // absorbs the direct call in start() when the stream reports that user too.
  if (uid == uid_) return;
  _cancel();
  ++generation_;
  broadcast_.clear();
  personal_.clear();
  seenAt_.reset();
  uid_ = uid;
  // Tells views about the emptied inbox before any new data arrives; on a sign-out this is the
  // only notice they get.
  notifyChanged();
  if (!uid) return;
  store_ = DocumentStore::registered();
  if (!store_) return;
  dataContext_ = std::make_unique<QObject>();
  const quint64 gen = generation_;
  // Answers of a previous user's listeners that were on their way are dropped here too.
  listeners_.push_back(store_->listenQuery(
      latest(QStringLiteral("audience"), QStringLiteral("all")), dataContext_.get(),
      [this, gen](const QuerySnapshot& snap) {
        if (gen != generation_) return;
        broadcast_ = parse(snap.documents, false);
        notifyChanged();
      },
      &NotificationInbox::_log));
  listeners_.push_back(store_->listenQuery(
      latest(QStringLiteral("uid"), *uid), dataContext_.get(),
      [this, gen](const QuerySnapshot& snap) {
        if (gen != generation_) return;
        personal_ = parse(snap.documents, true);
        notifyChanged();
      },
      &NotificationInbox::_log));
  listeners_.push_back(store_->listenDocument(
      QStringLiteral("users/") + *uid, dataContext_.get(),
      [this, gen](const DocumentSnapshot& snap) {
        if (gen != generation_) return;
        const Json* seen = snap.data ? json::find(*snap.data, "notificationsSeenAt") : nullptr;
        const QDateTime at = seen ? DocumentStore::timestampOf(*seen) : QDateTime();
        // A missing or invalid time clears the seen time, which makes every message count as
        // unread again.
        seenAt_ = at.isValid() ? std::optional<QDateTime>(at.toLocalTime()) : std::nullopt;
        notifyChanged();
      },
      &NotificationInbox::_log));
}

QCoro::Task<void> NotificationInbox::markAllSeen() {
  if (!uid_) co_return;
  const auto all = items();
  if (all.empty()) co_return;
  // items() sorts newest first, so the front is the latest message.
  const QDateTime newest = all.front().sentAt;
  if (seenAt_ && newest <= *seenAt_) co_return;
  // Set before the write so the unread count drops at once. A failed write is only logged and does
  // not undo this value.
  seenAt_ = newest;
  notifyChanged();
  DocumentStore* store = DocumentStore::registered();
  if (!store) co_return;
  // Built before the wait, because uid_ may belong to another user by the time the write
  // completes.
  const QString path = QStringLiteral("users/") + *uid_;
  try {
    auto write = store->setDocument(path, seenWrite(newest), /*merge=*/true);
    co_await write;
  } catch (const DocumentStoreError& e) {
    _log(e);
  }
}

void NotificationInbox::resetForTesting() {
  _cancel();
  authContext_.reset();
  started_ = false;
  ++generation_;
  broadcast_.clear();
  personal_.clear();
  seenAt_.reset();
  uid_.reset();
}

// A "reports" tab with id "42" gives "report:42", and without an id "reports". A missing or
// unknown tab falls through to "feedback".
QString PushNotificationService::adminArgument(const QMap<QString, QString>& target) {
  const QString tab = target.value(QStringLiteral("tab"));
  if (tab == QStringLiteral("ai_usage")) return QStringLiteral("ai_usage");
  if (tab == QStringLiteral("errors")) return QStringLiteral("errors");
  if (tab == QStringLiteral("reports")) {
    const QString id = target.value(QStringLiteral("id"));
    return id.isEmpty() ? QStringLiteral("reports") : QStringLiteral("report:") + id;
  }
  return QStringLiteral("feedback");
}
