#pragma once

// The rules of the chat's session list: what of a chat is stored, its list entry, the list
// itself (newest first, at most 50), the model history rebuilt from a stored chat, and
// `ChatSessionBook`, which keeps the list and the open chat's id for one account.

#include "agent/sessions/chat_history_store.h"
#include "agent/sessions/session_message.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <functional>

class ChatFileVault;

namespace chat_sessions {

constexpr int kPreviewLength = 80;

// Every message but tool lines without reply files.
QList<SessionMessage> toKeep(const QList<SessionMessage>& messages);
// The list entry of a chat: the first message's time, the first user message's first 80
// characters, the number of all messages.
ChatSession entryOf(const QString& id, const QList<SessionMessage>& messages);
// The entry put first, an older entry of the same id dropped, cut to 50.
QList<ChatSession> listed(QList<ChatSession> list, const ChatSession& entry);
// {"role", "content"} of each user or assistant message with a non-empty content.
Json historyFrom(const QList<SessionMessage>& messages);

}  // namespace chat_sessions

class ChatSessionBook {
 public:
  // `store` and `vault` may be null (a guest: nothing is saved or listed).
  ChatSessionBook(ChatHistoryStore* store, ChatFileVault* vault, QString owner, QString openId);

  const QList<ChatSession>& sessions() const { return sessions_; }
  const QString& openId() const { return openId_; }
  // A new empty chat: a fresh id (the old chat is not saved here).
  const QString& startNew();
  void open(QString id) { openId_ = std::move(id); }

  QCoro::Task<void> loadIndex();
  // Saves the open chat; nothing for no messages or without a store.
  QCoro::Task<void> saveOpen(QList<SessionMessage> messages);
  // Deletes a stored chat, its vault files and (through `onEngineChat`) its engine chat.
  // When it is the open chat, a new chat is started at once and the answer is true: the
  // caller empties the chat on screen, so that the deleted chat is not saved again.
  QCoro::Task<bool> deleteSession(QString id);
  // The open chat, then the listed ones: the order in which the vault keeps files.
  QStringList keepOrder() const;

  std::function<void(QString)> onEngineChat;

 private:
  ChatHistoryStore* store_;
  ChatFileVault* vault_;
  QString owner_;
  QString openId_;
  QList<ChatSession> sessions_;
};
