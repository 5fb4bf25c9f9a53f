#pragma once

// The signed-in user's past chats, kept twice: whole on the device, and the last 200
// messages of each in the account ("users/<uid>/chat_sessions/<session>") so that the
// history follows the user to another device.
//
// On the device each chat's messages are a JSON file of their own in the per-user data
// folder (written to a temporary file and renamed), and only the short session list is a
// preference ("agent_sessions_index_<uid>"). Saving a turn thus rewrites that one chat and
// the list, not every chat of the user: the preferences file is rewritten and synced on
// every change of any setting, and holding whole chats there made each draft save write
// all of them. Chats kept by earlier versions under "agent_session_<uid>_<session>" are
// still read, and moved into their file on the next save.
//
// No operation but search fails: failures are logged ("Chat history: ...") and the store
// falls back (the device list, the account copy, nothing). A stored message with a value
// of the wrong kind is skipped with a log line; the rest of its chat still loads.

#include "agent/model/message_codec.h"
#include "agent/sessions/session_message.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class DocumentStore;
class Timers;

// One entry of the session list.
struct ChatSession {
  QString id;
  QDateTime createdAt;  // the chat's first message
  QString preview;      // the start of its first user message
  int messageCount = 0;

  Json toJson() const;
  // None without "id" or a strictly readable "createdAt".
  static std::optional<ChatSession> fromJson(const Json& j);
  bool operator==(const ChatSession&) const = default;
};

class ChatHistoryStore {
 public:
  static constexpr int kAccountMessages = 200;
  static constexpr int kContentLimit = messagecodec::kContentLimit;
  static constexpr int kListLimit = 50;
  static constexpr int kSearchChats = 30;
  static constexpr int kSearchHits = 8;
  // A chat's file larger than this is not read (a chat of 4,000-character messages
  // reaches it only past some 10,000 messages).
  static constexpr qint64 kFileLimit = 48 * 1024 * 1024;
  static constexpr std::chrono::seconds kReadLimit{8};
  static constexpr std::chrono::seconds kWriteLimit{10};

  // `cloud` may be null (device only). `folder` is where the chats' files go: by default
  // "chat_sessions/<uid>" in the per-user data folder.
  ChatHistoryStore(QString uid, DocumentStore* cloud, QString folder = QString(), Timers* timers = nullptr);

  static QString sessionKey(const QString& uid, const QString& sessionId);  // the older device copy
  static QString indexKey(const QString& uid);
  static QString defaultFolder(const QString& uid);
  // The file of one chat; a session id that is not a plain name is hashed into one.
  QString sessionFile(const QString& sessionId) const;
  const QString& uid() const { return uid_; }
  const QString& folder() const { return folder_; }

  // Completes when the device copy is written; the account copy follows unawaited.
  QCoro::Task<void> save(ChatSession session, QList<SessionMessage> messages, QList<ChatSession> list);
  // None when neither copy can be read.
  QCoro::Task<std::optional<QList<SessionMessage>>> loadMessages(QString sessionId);
  QCoro::Task<QList<ChatSession>> loadIndex();
  // Deletes one chat; `list` is the session list without it.
  QCoro::Task<void> remove(QString sessionId, QList<ChatSession> list);
  // Hits {"chat", "date", "from", "text"} over the account copies; a failed read throws.
  QCoro::Task<QList<Json>> search(QString query);

  // The stored form of one message (agent/model/message_codec.h).
  static Json encodeMessage(const SessionMessage& m);
  // None (and a log line) for a message whose known keys hold values of the wrong kind.
  static std::optional<SessionMessage> decodeMessage(const Json& j);
  // Decodes each object element of a stored array, skipping the others.
  static QList<SessionMessage> decodeMessages(const Json& array);
  static QString excerpt(const QString& text, const QStringList& words);
  static QStringList searchWords(const QString& query);

  // The device copies alone (what the account save would be sent is not waited for).
  QList<ChatSession> loadLocalIndex() const;

 private:
  QCoro::Task<void> saveToAccount(ChatSession session, Json messages);
  std::optional<QList<SessionMessage>> readDeviceCopy(const QString& sessionId) const;
  QString collection() const;
  Timers& timers() const;

  QString uid_;
  DocumentStore* cloud_;
  QString folder_;
  Timers* timers_;
};
