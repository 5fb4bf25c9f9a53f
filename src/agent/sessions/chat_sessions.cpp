/*
 * Turns the open chat into a list entry and a storable message list, and passes both to the
 * history store. The book holds the list in memory and changes it before it awaits the store, so
 * `sessions()` shows a save or a deletion at once. The open id decides which chat a save goes to,
 * so it has to be switched before messages of another chat are saved.
 */
#include "agent/sessions/chat_sessions.h"

#include "agent/sessions/chat_file_vault.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

#include <QDebug>

namespace chat_sessions {

QList<SessionMessage> toKeep(const QList<SessionMessage>& messages) {
  QList<SessionMessage> out;
  out.reserve(messages.size());
  for (const SessionMessage& m : messages)
    if (m.role != SessionRole::tool || !m.exportableFiles.isEmpty()) out << m;
  return out;
}

ChatSession entryOf(const QString& id, const QList<SessionMessage>& messages) {
  ChatSession s;
  s.id = id;
  s.createdAt = messages.isEmpty() ? QDateTime::currentDateTime() : messages.first().timestamp;
  for (const SessionMessage& m : messages)
    if (m.role == SessionRole::user) {
      s.preview = m.content.left(kPreviewLength);
      // `left` counts UTF-16 units, so the cut can fall inside a surrogate pair. The lone first
      // half is dropped, leaving 79 units.
      if (s.preview.size() == kPreviewLength && s.preview.back().isHighSurrogate()) s.preview.chop(1);
      break;
    }
  // Counts the list as given: `saveOpen` passes the full one, so tool lines that `toKeep` drops
  // are included.
  s.messageCount = int(messages.size());
  return s;
}

QList<ChatSession> listed(QList<ChatSession> list, const ChatSession& entry) {
  // Removing first keeps ids unique and moves a saved chat up: saving B into A, B, C gives B, A,
  // C.
  list.removeIf([&](const ChatSession& s) { return s.id == entry.id; });
  list.prepend(entry);
  if (list.size() > ChatHistoryStore::kListLimit) list.resize(ChatHistoryStore::kListLimit);
  return list;
}

Json historyFrom(const QList<SessionMessage>& messages) {
  Json out = Json::array();
  for (const SessionMessage& m : messages) {
    if (m.role == SessionRole::tool || m.content.isEmpty()) continue;
    out.push_back(Json{{"role", roleName(m.role).toStdString()}, {"content", m.content.toStdString()}});
  }
  return out;
}

}  // namespace chat_sessions

ChatSessionBook::ChatSessionBook(ChatHistoryStore* store, ChatFileVault* vault, QString owner, QString openId)
    : store_(store), vault_(vault), owner_(std::move(owner)), openId_(std::move(openId)) {
  // An empty id would give every such chat the same storage key, so a fresh one is made.
  if (openId_.isEmpty()) openId_ = uuid::v4();
}

const QString& ChatSessionBook::startNew() {
  openId_ = uuid::v4();
  return openId_;
}

QCoro::Task<void> ChatSessionBook::loadIndex() {
  if (!store_) co_return;
  ChatHistoryStore* asked = store_;
  QList<ChatSession> list = co_await store_->loadIndex();
  if (asked == store_) sessions_ = std::move(list);
}

// Entry and list are settled before the await, so switching to another chat while the save runs
// does not change what it writes.
QCoro::Task<void> ChatSessionBook::saveOpen(QList<SessionMessage> messages) {
  if (messages.isEmpty() || !store_) co_return;
  const ChatSession entry = chat_sessions::entryOf(openId_, messages);
  sessions_ = chat_sessions::listed(std::move(sessions_), entry);
  co_await store_->save(entry, chat_sessions::toKeep(messages), sessions_);
}

QCoro::Task<bool> ChatSessionBook::deleteSession(QString id) {
  sessions_.removeIf([&](const ChatSession& s) { return s.id == id; });
  const bool wasOpen = id == openId_;
  // The new id is made before any await, so a save that ends a turn meanwhile goes to
  // the new chat rather than bringing the deleted one back.
  if (wasOpen) startNew();
  if (store_) co_await store_->remove(id, sessions_);
  if (store_ && vault_ && !owner_.isEmpty()) {
    try {
      // A failure here is only logged, so the engine's chat is still deleted afterwards.
      co_await vault_->deleteChat(owner_, id);
    } catch (...) {
      qDebug().noquote() << "Chat files not deleted: " + currentErrorText();
    }
    if (onEngineChat) onEngineChat(id);
  }
  co_return wasOpen;
}

QStringList ChatSessionBook::keepOrder() const {
  // The open chat comes first even when it is not listed yet, so that `ChatFileVault::prune`
  // counts its files against the budget before the others'.
  QStringList out{openId_};
  for (const ChatSession& s : sessions_)
    if (!out.contains(s.id)) out << s.id;
  return out;
}
