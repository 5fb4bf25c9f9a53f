#include "agent/sessions/chat_history_store.h"

#include "core/diagnostics/detached_task.h"
#include "core/platform/document_store.h"
#include "core/platform/preferences.h"
#include "core/runtime/clock.h"
#include "core/runtime/time_limit.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

#include <QDebug>
#include <cmath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>

namespace {

std::exception_ptr timeout(const char* what) {
  return std::make_exception_ptr(DocumentStoreError(QStringLiteral("deadline-exceeded"), QString::fromLatin1(what)));
}

QString text(const Json& v) { return QString::fromStdString(v.get<std::string>()); }

// The text form of a scalar, as a choice or a searched content reads it.
QString historyTextForm(const Json& v) {
  if (v.is_string()) return text(v);
  if (v.is_null()) return QString();
  return QString::fromStdString(v.dump());
}

// The first `n` UTF-16 units, never ending inside a surrogate pair.
QString historyCut(const QString& s, int n) {
  if (s.size() <= n) return s;
  QString out = s.left(n);
  if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
  return out;
}

QString confidenceName(SessionConfidence c) {
  switch (c) {
    case SessionConfidence::sourced: return QStringLiteral("sourced");
    case SessionConfidence::established: return QStringLiteral("established");
    case SessionConfidence::includesEstimates: return QStringLiteral("includesEstimates");
  }
  return {};
}

// The chat's file name: the session id itself when it is a plain name (the service's
// UUIDs are), else a hash of it, so that an id read from the account never names a path.
QString fileNameFor(const QString& id) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,80}$"));
  if (plain.match(id).hasMatch()) return id + QStringLiteral(".json");
  const QByteArray bytes = id.toUtf8();
  quint64 h = 1469598103934665603ULL;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return QStringLiteral("id-%1.json").arg(h, 16, 16, QLatin1Char('0'));
}

QString folderNameFor(const QString& uid) {
  QString out = uid;
  for (QChar& ch : out) {
    const char16_t c = ch.unicode();
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-'))
      ch = QLatin1Char('_');
  }
  return out.isEmpty() ? QStringLiteral("_") : out;
}

}  // namespace

Json ChatSession::toJson() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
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
  if (const auto c = j.find("messageCount"); c != j.end() && c->is_number_integer()) s.messageCount = c->get<int>();
  return s;
}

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

Timers& ChatHistoryStore::timers() const { return timers_ ? *timers_ : Timers::instance(); }

namespace {

// The stored form is read with Qt's JSON reader: a chat's file is read whole each time it
// is opened, and that reader is several times faster than the document type.
QString textFormOf(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      const double d = v.toDouble();
      return d == std::floor(d) && std::fabs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    default:
      return QString::fromUtf8(QJsonDocument(v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()))
                                   .toJson(QJsonDocument::Compact));
  }
}

// The local offset from UTC at an hour of a day, found once per hour met: the C library
// looks at the zone file on every local conversion, which made it most of the time of
// opening or saving a long chat.
int localOffset(const QDate& date, int hour) {
  thread_local QHash<qint64, int> offsets;
  const qint64 key = date.toJulianDay() * 24 + hour;
  auto it = offsets.find(key);
  if (it == offsets.end()) {
    if (offsets.size() > 4096) offsets.clear();
    it = offsets.insert(key, QDateTime(date, QTime(hour, 0), Qt::LocalTime).offsetFromUtc());
  }
  return *it;
}

// A message time as stored: local wall-clock time without an offset.
QString stampText(const QDateTime& t) {
  QDateTime local = t;
  if (t.timeSpec() == Qt::UTC || t.timeSpec() == Qt::TimeZone ||
      (t.timeSpec() == Qt::OffsetFromUTC && t.offsetFromUtc() != localOffset(t.date(), t.time().hour())))
    local = t.toLocalTime();
  return local.date().toString(Qt::ISODate) + QLatin1Char('T') + local.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

// A stored message time: "yyyy-MM-ddTHH:mm:ss[.zzz]" in local time (as written), read
// with the offset of its hour. Other forms go to Qt's reader.
QDateTime parseStamp(const QString& t) {
  auto digits = [&](int at, int n, int& out) {
    out = 0;
    for (int i = at; i < at + n; ++i) {
      const char16_t c = t[i].unicode();
      if (c < u'0' || c > u'9') return false;
      out = out * 10 + (c - u'0');
    }
    return true;
  };
  int y, mo, d, h, mi, sec, ms = 0;
  const bool plain = (t.size() == 19 || t.size() == 23) && t[4] == u'-' && t[7] == u'-' && t[10] == u'T' &&
                     t[13] == u':' && t[16] == u':' && digits(0, 4, y) && digits(5, 2, mo) && digits(8, 2, d) &&
                     digits(11, 2, h) && digits(14, 2, mi) && digits(17, 2, sec) &&
                     (t.size() == 19 || (t[19] == u'.' && digits(20, 3, ms)));
  const QDate date(plain ? y : 0, plain ? mo : 0, plain ? d : 0);
  const QTime time(plain ? h : -1, plain ? mi : 0, plain ? sec : 0, ms);
  if (!plain || !date.isValid() || !time.isValid()) {
    QDateTime out = QDateTime::fromString(t, Qt::ISODateWithMs);
    return out.isValid() ? out : QDateTime::fromString(t, Qt::ISODate);
  }
  return QDateTime(date, time, Qt::OffsetFromUTC, localOffset(date, h));
}

// A stored id longer than any the app makes is not one of its ids.
constexpr qsizetype kMaxIdLength = 64;

std::optional<SessionMessage> decodeObject(const QJsonObject& j) {
  // A key that holds a value of another kind than its own (null reads as absent).
  QString wrong;
  auto optText = [&](QLatin1StringView key) -> std::optional<QString> {
    const QJsonValue v = j.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) {
      if (wrong.isEmpty()) wrong = key;
      return std::nullopt;
    }
    return v.toString();
  };
  SessionMessage m{SessionMessage::Unstamped{}};
  const QString r = j.value(QLatin1StringView("role")).toString();
  m.role = r == QLatin1String("user")   ? SessionRole::user
           : r == QLatin1String("tool") ? SessionRole::tool
                                        : SessionRole::assistant;
  m.content = optText(QLatin1StringView("content")).value_or(QString());
  m.toolName = optText(QLatin1StringView("toolName"));
  m.questionAnswer = optText(QLatin1StringView("questionAnswer"));
  m.answerMode = optText(QLatin1StringView("answerMode"));
  m.modeNote = optText(QLatin1StringView("modeNote"));
  if (const QJsonValue ts = j.value(QLatin1StringView("timestamp")); ts.isString())
    m.timestamp = parseStamp(ts.toString());
  if (!m.timestamp.isValid()) m.timestamp = QDateTime::currentDateTime();
  if (const QJsonValue c = j.value(QLatin1StringView("questionChoices")); !c.isUndefined() && !c.isNull()) {
    if (!c.isArray()) wrong = wrong.isEmpty() ? QStringLiteral("questionChoices") : wrong;
    else
      for (const QJsonValue& e : c.toArray()) m.questionChoices << textFormOf(e);
  }
  if (const QJsonValue src = j.value(QLatin1StringView("sources")); !src.isUndefined() && !src.isNull()) {
    if (!src.isArray()) wrong = wrong.isEmpty() ? QStringLiteral("sources") : wrong;
    else
      for (const QJsonValue& e : src.toArray()) {
        if (!e.isObject()) continue;
        const QJsonObject o = e.toObject();
        m.sources << SessionSource{textFormOf(o.value(QLatin1StringView("title"))),
                                   textFormOf(o.value(QLatin1StringView("url")))};
      }
  }
  const QString conf = j.value(QLatin1StringView("confidence")).toString();
  if (conf == QLatin1String("sourced")) m.confidence = SessionConfidence::sourced;
  else if (conf == QLatin1String("established")) m.confidence = SessionConfidence::established;
  else if (conf == QLatin1String("includes_estimates") || conf == QLatin1String("includesEstimates"))
    m.confidence = SessionConfidence::includesEstimates;
  if (!wrong.isEmpty()) {
    qDebug().noquote()
        << QStringLiteral("Chat history: skipped a stored message (%1 holds a value of the wrong kind)").arg(wrong);
    return std::nullopt;
  }
  // The message keeps its id across saves, so what the engine's copy of the chat was synced
  // to is still found after the chat is opened again. Chats saved before ids were kept, and
  // an id that does not read, get a new one.
  if (const QJsonValue id = j.value(QLatin1StringView("id"));
      id.isString() && !id.toString().isEmpty() && id.toString().size() <= kMaxIdLength)
    m.id = id.toString();
  else m.id = uuid::v4();
  return m;
}

QList<SessionMessage> decodeArray(const QJsonArray& array) {
  QList<SessionMessage> out;
  out.reserve(array.size());
  for (const QJsonValue& e : array) {
    if (!e.isObject()) continue;
    if (auto m = decodeObject(e.toObject())) out << std::move(*m);
  }
  return out;
}

// An account copy, as read through the document store, in Qt's form.
QJsonValue toQt(const Json& j) {
  if (j.is_string()) return QString::fromStdString(j.get<std::string>());
  if (j.is_boolean()) return j.get<bool>();
  if (j.is_number_integer()) return qint64(j.get<long long>());
  if (j.is_number()) return j.get<double>();
  if (j.is_array()) {
    QJsonArray a;
    for (const Json& e : j) a.append(toQt(e));
    return a;
  }
  if (j.is_object()) {
    QJsonObject o;
    for (auto it = j.begin(); it != j.end(); ++it) o.insert(QString::fromStdString(it.key()), toQt(it.value()));
    return o;
  }
  return QJsonValue::Null;
}

}  // namespace

Json ChatHistoryStore::encodeMessage(const SessionMessage& m) {
  Json j = Json::object();
  j["role"] = roleName(m.role).toStdString();
  j["content"] = historyCut(m.content, kContentLimit).toStdString();
  j["timestamp"] = stampText(m.timestamp).toStdString();
  if (m.toolName) j["toolName"] = m.toolName->toStdString();
  if (!m.questionChoices.isEmpty()) {
    Json c = Json::array();
    for (const QString& s : m.questionChoices) c.push_back(s.toStdString());
    j["questionChoices"] = std::move(c);
  }
  if (m.questionAnswer) j["questionAnswer"] = m.questionAnswer->toStdString();
  if (!m.sources.isEmpty()) {
    Json s = Json::array();
    for (const SessionSource& src : m.sources)
      s.push_back(Json{{"title", src.title.toStdString()}, {"url", src.url.toStdString()}});
    j["sources"] = std::move(s);
  }
  if (m.confidence) j["confidence"] = confidenceName(*m.confidence).toStdString();
  if (m.answerMode) j["answerMode"] = m.answerMode->toStdString();
  if (m.modeNote) j["modeNote"] = m.modeNote->toStdString();
  if (!m.id.isEmpty()) j["id"] = m.id.toStdString();
  return j;
}

std::optional<SessionMessage> ChatHistoryStore::decodeMessage(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  return decodeObject(toQt(j).toObject());
}

QList<SessionMessage> ChatHistoryStore::decodeMessages(const Json& array) {
  if (!array.is_array()) return {};
  return decodeArray(toQt(array).toArray());
}

QCoro::Task<void> ChatHistoryStore::save(ChatSession session, QList<SessionMessage> messages, QList<ChatSession> list) {
  Json encoded = Json::array();
  for (const SessionMessage& m : messages) encoded.push_back(encodeMessage(m));
  // Device: the chat's own file, then the list.
  try {
    if (!QDir().mkpath(folder_)) throw std::runtime_error("cannot make " + folder_.toStdString());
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
    if (prefs.contains(legacy)) prefs.remove(legacy);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Chat history: device save failed (" + QString::fromUtf8(e.what()) + ")";
  }
  // Account: the last 200 messages, not awaited.
  if (cloud_) {
    Json kept = Json::array();
    const size_t from = encoded.size() > size_t(kAccountMessages) ? encoded.size() - kAccountMessages : 0;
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
  doc["updatedAt"] = DocumentStore::serverTimestamp();
  doc["messages"] = std::move(messages);
  try {
    co_await withTimeLimit(
        cloud_->setDocument(collection() + QLatin1Char('/') + session.id, std::move(doc), false), kWriteLimit,
        [] { return timeout("no answer within 10 s"); }, timers());
  } catch (...) {
    qDebug().noquote() << "Chat history: account save failed (" + currentErrorText() + ")";
  }
}

std::optional<QList<SessionMessage>> ChatHistoryStore::readDeviceCopy(const QString& sessionId) const {
  auto parse = [](const QByteArray& bytes) -> std::optional<QJsonArray> {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    return doc.array();
  };
  QFile file(sessionFile(sessionId));
  if (file.exists()) {
    if (file.size() > kFileLimit) {
      qDebug().noquote() << "Chat history: " + sessionId + " is too large to read (" + QString::number(file.size()) +
                                " bytes)";
    } else if (file.open(QIODevice::ReadOnly)) {
      if (const auto a = parse(file.readAll())) return decodeArray(*a);
      qDebug().noquote() << "Chat history: the device copy of " + sessionId + " is damaged";
    }
  }
  // A chat kept by an earlier version, whole in the preferences.
  if (const auto stored = Preferences::instance().getString(sessionKey(uid_, sessionId)))
    if (const auto a = parse(stored->toUtf8())) return decodeArray(*a);
  return std::nullopt;
}

QCoro::Task<std::optional<QList<SessionMessage>>> ChatHistoryStore::loadMessages(QString sessionId) {
  if (auto device = readDeviceCopy(sessionId)) co_return device;
  std::optional<Json> stored;
  if (cloud_) {
    try {
      const std::optional<Json> doc = co_await withTimeLimit(
          cloud_->getDocument(collection() + QLatin1Char('/') + sessionId), kReadLimit,
          [] { return timeout("no answer within 8 s"); }, timers());
      if (doc && doc->is_object()) {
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
  for (const QString& t : *texts) {
    const std::optional<Json> j = json::parse(t.toStdString());
    if (!j) continue;
    if (auto s = ChatSession::fromJson(*j)) out << *s;
  }
  return out;
}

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
  if (docs.empty()) co_return local;
  QList<ChatSession> out;
  QSet<QString> seen;
  for (const StoredDocument& d : docs) {
    ChatSession s;
    s.id = d.id;
    const auto created = d.data.find("createdAt");
    s.createdAt = created != d.data.end() ? DocumentStore::timestampOf(*created).toLocalTime() : QDateTime();
    if (!s.createdAt.isValid()) s.createdAt = QDateTime::currentDateTime();
    if (const auto p = d.data.find("preview"); p != d.data.end()) s.preview = historyTextForm(*p);
    if (const auto c = d.data.find("messageCount"); c != d.data.end() && c->is_number())
      s.messageCount = c->is_number_integer() ? c->get<int>() : int(c->get<double>());
    seen.insert(s.id);
    out << s;
  }
  for (const ChatSession& s : local)
    if (!seen.contains(s.id)) out << s;
  if (out.size() > kListLimit) out.resize(kListLimit);
  co_return out;
}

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
  const qsizetype start = std::clamp<qsizetype>(at - 150, 0, text.size() - kLength);
  return QStringLiteral("…") + text.mid(start, kLength) + QStringLiteral("…");
}

QCoro::Task<QList<Json>> ChatHistoryStore::search(QString query) {
  QList<Json> hits;
  const QStringList words = searchWords(query);
  if (words.isEmpty() || !cloud_) co_return hits;
  Query q;
  q.collectionPath = collection();
  q.order(QStringLiteral("updatedAt"), true);
  q.limit = kSearchChats;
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
        if (t.isValid()) hit["date"] = t.toLocalTime().toString(Qt::ISODate).left(10).toStdString();
      }
      const auto role = m.find("role");
      hit["from"] = role != m.end() && role->is_string() && role->get<std::string>() == "user" ? "user" : "Vessio";
      hit["text"] = excerpt(content, words).toStdString();
      hits << std::move(hit);
      if (hits.size() >= kSearchHits) co_return hits;
    }
  }
  co_return hits;
}
