/*
 * Writes, reads, lists, deletes and searches one user's chats across the device and the account. A
 * save encodes the messages once, writes them to the chat's file and the list to the preferences,
 * then hands the tail of the same array to a detached account write. Reads of a chat try the
 * device first and ask the account only when that gives nothing, while the list is built the other
 * way round, account entries first. Account calls run under a time limit whose expiry arrives as
 * an exception, like any other failure there. Only the search lets such an exception out.
 */
#include "agent/sessions/chat_history_store.h"

#include "agent/model/message_codec.h"
#include "core/diagnostics/detached_task.h"
#include "core/platform/document_store.h"
#include "core/platform/preferences.h"
#include "core/runtime/clock.h"
#include "core/runtime/time_limit.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Builds the error that a time limit raises, as a `DocumentStoreError`, so that an expired wait
// takes the same catch path as an error from the store.
std::exception_ptr timeout(const char* what) {
  return std::make_exception_ptr(DocumentStoreError(QStringLiteral("deadline-exceeded"), QString::fromLatin1(what)));
}

// Throws when the value is not a string, so callers test `is_string` first.
QString text(const Json& v) { return QString::fromStdString(v.get<std::string>()); }

// The text form of a scalar, as a choice or a searched content reads it.
QString historyTextForm(const Json& v) {
  if (v.is_string()) return text(v);
  if (v.is_null()) return QString();
  return QString::fromStdString(v.dump());
}

// The chat's file name: the session id itself when it is a plain name (the service's
// UUIDs are), else a hash of it, so that an id read from the account never names a path.
QString fileNameFor(const QString& id) {
  // The pattern leaves out dots and slashes and caps the length at 80. Changing it would give some
  // ids another file name, and their existing files would no longer be found.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,80}$"));
  if (plain.match(id).hasMatch()) return id + QStringLiteral(".json");
  const QByteArray bytes = id.toUtf8();
  quint64 h = 1469598103934665603ULL;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  // Padded to 16 hex digits, so a hashed name has a fixed length of 24 characters: "id-", the
  // digits and ".json".
  return QStringLiteral("id-%1.json").arg(h, 16, 16, QLatin1Char('0'));
}

// Replaces each character outside ASCII letters, digits, "_" and "-" with "_", so "a.b/c" becomes
// "a_b_c" and the result is always a single path segment.
QString folderNameFor(const QString& uid) {
  QString out = uid;
  for (QChar& ch : out) {
    const char16_t c = ch.unicode();
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-'))
      ch = QLatin1Char('_');
  }
  // An empty name would make the path end at the parent folder shared by the users.
  return out.isEmpty() ? QStringLiteral("_") : out;
}

}  // namespace

Json ChatSession::toJson() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
  // Must stay the format that `fromJson` parses: an entry whose date cannot be read back is
  // dropped from the list.
  j["createdAt"] = createdAt.toString(Qt::ISODateWithMs).toStdString();
  j["preview"] = preview.toStdString();
  j["messageCount"] = messageCount;
  return j;
}

std::optional<ChatSession> ChatSession::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  const auto id = j.find("id");
  const auto created = j.find("createdAt");
  if (id == j.end() || !id->is_string() || created == j.end() || !created->is_string()) return std::nullopt;
  ChatSession s;
  s.id = text(*id);
  s.createdAt = QDateTime::fromString(text(*created), Qt::ISODateWithMs);
  if (!s.createdAt.isValid()) return std::nullopt;
  if (const auto p = j.find("preview"); p != j.end() && p->is_string()) s.preview = text(*p);
  // The preview and the count are optional: one that is missing or of another kind keeps its
  // default, and the entry still loads.
  if (const auto c = j.find("messageCount"); c != j.end() && c->is_number_integer()) s.messageCount = c->get<int>();
  return s;
}

// The default folder is worked out from the member `uid_`, not from the parameter, which has been
// moved from by then. This relies on `uid_` being declared before `folder_`, as members are
// initialised in declaration order.
ChatHistoryStore::ChatHistoryStore(QString uid, DocumentStore* cloud, QString folder, Timers* timers)
    : uid_(std::move(uid)),
      cloud_(cloud),
      folder_(folder.isEmpty() ? defaultFolder(uid_) : std::move(folder)),
      timers_(timers) {}

QString ChatHistoryStore::sessionKey(const QString& uid, const QString& sessionId) {
  return QStringLiteral("agent_session_") + uid + QLatin1Char('_') + sessionId;
}

QString ChatHistoryStore::indexKey(const QString& uid) { return QStringLiteral("agent_sessions_index_") + uid; }

QString ChatHistoryStore::defaultFolder(const QString& uid) {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/chat_sessions/") +
         folderNameFor(uid);
}

QString ChatHistoryStore::sessionFile(const QString& sessionId) const {
  return folder_ + QLatin1Char('/') + fileNameFor(sessionId);
}

QString ChatHistoryStore::collection() const { return QStringLiteral("users/%1/chat_sessions").arg(uid_); }

// Falls back to the shared timers when none were given to the constructor.
Timers& ChatHistoryStore::timers() const { return timers_ ? *timers_ : Timers::instance(); }

Json ChatHistoryStore::encodeMessage(const SessionMessage& m) { return messagecodec::encode(m); }

std::optional<SessionMessage> ChatHistoryStore::decodeMessage(const Json& j) { return messagecodec::decode(j); }

QList<SessionMessage> ChatHistoryStore::decodeMessages(const Json& array) { return messagecodec::decodeAll(array); }

// Has no await of its own, so the device write is finished before control returns to the caller. A
// device failure is logged and the account write is still started.
QCoro::Task<void> ChatHistoryStore::save(ChatSession session, QList<SessionMessage> messages, QList<ChatSession> list) {
  Json encoded = Json::array();
  for (const SessionMessage& m : messages) encoded.push_back(encodeMessage(m));
  // Device: the chat's own file, then the list.
  try {
    if (!QDir().mkpath(folder_)) throw std::runtime_error("cannot make " + folder_.toStdString());
    // Nothing replaces the existing file until `commit` succeeds; on a throw before that, the
    // temporary file is discarded and the previous copy of the chat stays.
    QSaveFile file(sessionFile(session.id));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
    const std::string body = encoded.dump();
    if (file.write(body.data(), static_cast<qint64>(body.size())) != static_cast<qint64>(body.size()) || !file.commit())
      throw std::runtime_error(file.errorString().toStdString());
    QStringList index;
    index.reserve(list.size());
    for (const ChatSession& s : list) index << QString::fromStdString(s.toJson().dump());
    Preferences& prefs = Preferences::instance();
    if (!prefs.setStringList(indexKey(uid_), index)) throw std::runtime_error("the session list was not written");
    // The chat is in its file now: the older whole copy in the preferences goes.
    const QString legacy = sessionKey(uid_, session.id);
    // Reached only when both the file and the list were written, since each failure above throws
    // past it. Until then the older copy remains as a fallback for `readDeviceCopy`.
    if (prefs.contains(legacy)) prefs.remove(legacy);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Chat history: device save failed (" + QString::fromUtf8(e.what()) + ")";
  }
  // Account: the last 200 messages, not awaited.
  if (cloud_) {
    Json kept = Json::array();
    // Compares before subtracting because the sizes are unsigned and a short chat would wrap
    // around. With 250 messages `from` is 50 and elements 50 to 249 are kept; with 120 it is 0 and
    // all are kept.
    const size_t from = encoded.size() > size_t(kAccountMessages) ? encoded.size() - kAccountMessages : 0;
    // The elements are moved out, which is possible only because the device copy was serialised
    // from `encoded` earlier.
    for (size_t i = from; i < encoded.size(); ++i) kept.push_back(std::move(encoded[i]));
    startDetached(saveToAccount(std::move(session), std::move(kept)), QStringLiteral("ChatHistory"));
  }
  co_return;
}

QCoro::Task<void> ChatHistoryStore::saveToAccount(ChatSession session, Json messages) {
  Json doc = Json::object();
  doc["preview"] = session.preview.toStdString();
  doc["messageCount"] = session.messageCount;
  doc["createdAt"] = DocumentStore::timestamp(session.createdAt);
  // `loadIndex` and `search` order the chats by this field, so each save moves its chat to the
  // front of both.
  doc["updatedAt"] = DocumentStore::serverTimestamp();
  doc["messages"] = std::move(messages);
  // Runs detached with nobody awaiting the result, so a failure must end here as a log line.
  try {
    co_await withTimeLimit(
        cloud_->setDocument(collection() + QLatin1Char('/') + session.id, std::move(doc), false), kWriteLimit,
        [] { return timeout("no answer within 10 s"); }, timers());
  } catch (...) {
    qDebug().noquote() << "Chat history: account save failed (" + currentErrorText() + ")";
  }
}

// Tries the chat's file, then the older preference entry. A file that is too large, cannot be
// opened or does not parse to an array falls through to the second source. An empty array is a
// valid chat and gives an empty list, not none.
std::optional<QList<SessionMessage>> ChatHistoryStore::readDeviceCopy(const QString& sessionId) const {
  auto parse = [](const QByteArray& bytes) -> std::optional<QJsonArray> {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    return doc.array();
  };
  QFile file(sessionFile(sessionId));
  if (file.exists()) {
    // Checked before reading, so that an oversized file is never pulled into memory.
    if (file.size() > kFileLimit) {
      qDebug().noquote() << "Chat history: " + sessionId + " is too large to read (" + QString::number(file.size()) +
                                " bytes)";
    } else if (file.open(QIODevice::ReadOnly)) {
      if (const auto a = parse(file.readAll())) return messagecodec::decodeAll(*a);
      qDebug().noquote() << "Chat history: the device copy of " + sessionId + " is damaged";
    }
  }
  // A chat kept by an earlier version, whole in the preferences.
  if (const auto stored = Preferences::instance().getString(sessionKey(uid_, sessionId)))
    if (const auto a = parse(stored->toUtf8())) return messagecodec::decodeAll(*a);
  return std::nullopt;
}

QCoro::Task<std::optional<QList<SessionMessage>>> ChatHistoryStore::loadMessages(QString sessionId) {
  // Any readable device copy ends the load here, even an empty one; the account copy, with at most
  // the last 200 messages, is the second choice.
  if (auto device = readDeviceCopy(sessionId)) co_return device;
  std::optional<Json> stored;
  if (cloud_) {
    try {
      const std::optional<Json> doc = co_await withTimeLimit(
          cloud_->getDocument(collection() + QLatin1Char('/') + sessionId), kReadLimit,
          [] { return timeout("no answer within 8 s"); }, timers());
      if (doc && doc->is_object()) {
        // Copied out because `doc` ends with the try block. A document without a "messages" array
        // leaves `stored` unset and the answer is none, as for a failed read.
        if (const auto m = doc->find("messages"); m != doc->end() && m->is_array()) stored = *m;
      }
    } catch (...) {
      qDebug().noquote() << "Chat history: could not load " + sessionId + " (" + currentErrorText() + ")";
    }
  }
  if (!stored) co_return std::nullopt;
  co_return decodeMessages(*stored);
}

QList<ChatSession> ChatHistoryStore::loadLocalIndex() const {
  QList<ChatSession> out;
  const std::optional<QStringList> texts = Preferences::instance().getStringList(indexKey(uid_));
  if (!texts) return out;
  // An entry that does not parse is skipped by itself, and the rest of the list keeps its order.
  for (const QString& t : *texts) {
    const std::optional<Json> j = json::parse(t.toStdString());
    if (!j) continue;
    if (auto s = ChatSession::fromJson(*j)) out << *s;
  }
  return out;
}

// Merges the two lists: the account's chats, latest update first, then the device's entries whose
// ids the account did not return. A failed or empty account answer gives the device list
// unchanged.
QCoro::Task<QList<ChatSession>> ChatHistoryStore::loadIndex() {
  QList<ChatSession> local = loadLocalIndex();
  if (!cloud_) co_return local;
  std::vector<StoredDocument> docs;
  try {
    Query q;
    q.collectionPath = collection();
    q.order(QStringLiteral("updatedAt"), true);
    q.limit = kListLimit;
    docs = co_await withTimeLimit(
        cloud_->runQuery(q), kReadLimit, [] { return timeout("no answer within 8 s"); }, timers());
  } catch (...) {
    qDebug().noquote() << "Chat history: using device copy (" + currentErrorText() + ")";
    co_return local;
  }
  // An empty answer does not count as an empty history: chats whose account write has not
  // succeeded exist only on the device.
  if (docs.empty()) co_return local;
  QList<ChatSession> out;
  QSet<QString> seen;
  for (const StoredDocument& d : docs) {
    ChatSession s;
    s.id = d.id;
    const auto created = d.data.find("createdAt");
    s.createdAt = created != d.data.end() ? DocumentStore::timestampOf(*created).toLocalTime() : QDateTime();
    // Unlike `ChatSession::fromJson`, a missing or unreadable date does not drop the chat; it is
    // listed with the current time.
    if (!s.createdAt.isValid()) s.createdAt = QDateTime::currentDateTime();
    if (const auto p = d.data.find("preview"); p != d.data.end()) s.preview = historyTextForm(*p);
    // The count may also arrive as a floating-point number: 12.0 is read as 12.
    if (const auto c = d.data.find("messageCount"); c != d.data.end() && c->is_number())
      s.messageCount = c->is_number_integer() ? c->get<int>() : int(c->get<double>());
    seen.insert(s.id);
    out << s;
  }
  for (const ChatSession& s : local)
    if (!seen.contains(s.id)) out << s;
  // Cuts from the end, so the device-only entries go first: 45 from the account and 10 others make
  // 55, and the last 5 of those 10 are left out.
  if (out.size() > kListLimit) out.resize(kListLimit);
  co_return out;
}

// The file, the older copy and the list entry go before the first await, so the chat is gone from
// the device even if the account does not answer. Without an account the work ends there.
QCoro::Task<void> ChatHistoryStore::remove(QString sessionId, QList<ChatSession> list) {
  QFile::remove(sessionFile(sessionId));
  Preferences& prefs = Preferences::instance();
  prefs.remove(sessionKey(uid_, sessionId));
  QStringList index;
  for (const ChatSession& s : list) index << QString::fromStdString(s.toJson().dump());
  prefs.setStringList(indexKey(uid_), index);
  if (!cloud_) co_return;
  try {
    co_await withTimeLimit(
        cloud_->deleteDocument(collection() + QLatin1Char('/') + sessionId), kReadLimit,
        [] { return timeout("no answer within 8 s"); }, timers());
  } catch (...) {
    qDebug().noquote() << "Chat history: account delete failed (" + currentErrorText() + ")";
  }
}

// Splits the lower-cased query at anything but letters, digits and dots, then drops repeats and
// words under three characters. "Rev 2.5 of the plan" gives "rev", "2.5", "the" and "plan"; the
// dot keeps the number whole.
QStringList ChatHistoryStore::searchWords(const QString& query) {
  static const QRegularExpression split(QStringLiteral("[^\\p{L}\\p{N}.]+"),
                                        QRegularExpression::UseUnicodePropertiesOption);
  QStringList out;
  for (const QString& w : query.toLower().split(split, Qt::SkipEmptyParts))
    if (w.size() >= 3 && !out.contains(w)) out << w;
  return out;
}

QString ChatHistoryStore::excerpt(const QString& text, const QStringList& words) {
  constexpr int kLength = 400;
  if (text.size() <= kLength) return text;
  const qsizetype at = words.isEmpty() ? -1 : text.toLower().indexOf(words.first());
  // Starts 150 characters ahead of the first word's match, held so that a full 400 characters
  // remain. In a text of 1000, a match at 700 starts at 550, one at 50 starts at 0, and one at 900
  // starts at 600. No match (-1) also starts at 0.
  const qsizetype start = std::clamp<qsizetype>(at - 150, 0, text.size() - kLength);
  return QStringLiteral("…") + text.mid(start, kLength) + QStringLiteral("…");
}

// Looks through the 30 most recently updated account chats for messages that contain every word,
// and stops at 8 hits. Hits follow the chats' order and, within a chat, the stored order. Only the
// messages kept in the account are seen, so older parts of a long chat are not found.
QCoro::Task<QList<Json>> ChatHistoryStore::search(QString query) {
  QList<Json> hits;
  const QStringList words = searchWords(query);
  // Without this test an empty word list would match every message, as the loop below finds no
  // word missing.
  if (words.isEmpty() || !cloud_) co_return hits;
  Query q;
  q.collectionPath = collection();
  q.order(QStringLiteral("updatedAt"), true);
  q.limit = kSearchChats;
  // Stands outside any try block, so the caller can tell a failed search from one without hits.
  const std::vector<StoredDocument> docs = co_await withTimeLimit(
      cloud_->runQuery(q), kWriteLimit, [] { return timeout("no answer within 10 s"); }, timers());
  for (const StoredDocument& d : docs) {
    const auto msgs = d.data.find("messages");
    if (msgs == d.data.end() || !msgs->is_array()) continue;
    const auto preview = d.data.find("preview");
    const auto updated = d.data.find("updatedAt");
    for (const Json& m : *msgs) {
      if (!m.is_object()) continue;
      const auto c = m.find("content");
      const QString content = c != m.end() ? historyTextForm(*c) : QString();
      const QString lower = content.toLower();
      bool all = true;
      // Matches substrings, so "plan" also finds "planning". All the words must occur in the same
      // message, in any order.
      for (const QString& w : words)
        if (!lower.contains(w)) {
          all = false;
          break;
        }
      if (!all) continue;
      Json hit = Json::object();
      hit["chat"] = (preview != d.data.end() ? historyTextForm(*preview) : QString()).toStdString();
      if (updated != d.data.end()) {
        const QDateTime t = DocumentStore::timestampOf(*updated);
        // The first ten characters of the ISO form are the date alone, such as 2024-03-09, in
        // local time. Without a readable time the hit has no "date" key.
        if (t.isValid()) hit["date"] = t.toLocalTime().toString(Qt::ISODate).left(10).toStdString();
      }
      const auto role = m.find("role");
      // Anything but the exact string "user", a missing role included, is given the assistant's
      // label.
      hit["from"] = role != m.end() && role->is_string() && role->get<std::string>() == "user" ? "user" : "Vessio";
      hit["text"] = excerpt(content, words).toStdString();
      hits << std::move(hit);
      if (hits.size() >= kSearchHits) co_return hits;
    }
  }
  co_return hits;
}
