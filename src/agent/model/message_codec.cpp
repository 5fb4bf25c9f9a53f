#include "agent/model/message_codec.h"

#include "core/utils/uuid.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace messagecodec {

namespace {

// The first `n` UTF-16 units, never ending inside a surrogate pair.
QString historyCut(const QString& s, int n) {
  if (s.size() <= n) return s;
  QString out = s.left(n);
  if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
  return out;
}

QString confidenceName(AnswerConfidence c) {
  switch (c) {
    case AnswerConfidence::sourced: return QStringLiteral("sourced");
    case AnswerConfidence::established: return QStringLiteral("established");
    case AnswerConfidence::includesEstimates: return QStringLiteral("includesEstimates");
  }
  return {};
}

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

std::optional<AgentMessage> decodeObject(const QJsonObject& j) {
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
  AgentMessage m{AgentMessage::Unstamped{}};
  const QString r = j.value(QLatin1StringView("role")).toString();
  m.role = r == QLatin1String("user")   ? MessageRole::user
           : r == QLatin1String("tool") ? MessageRole::tool
                                        : MessageRole::assistant;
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
        m.sources << AnswerSource{textFormOf(o.value(QLatin1StringView("title"))),
                                  textFormOf(o.value(QLatin1StringView("url")))};
      }
  }
  const QString conf = j.value(QLatin1StringView("confidence")).toString();
  if (conf == QLatin1String("sourced")) m.confidence = AnswerConfidence::sourced;
  else if (conf == QLatin1String("established")) m.confidence = AnswerConfidence::established;
  else if (conf == QLatin1String("includes_estimates") || conf == QLatin1String("includesEstimates"))
    m.confidence = AnswerConfidence::includesEstimates;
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

}  // namespace

QList<AgentMessage> decodeAll(const QJsonArray& array) {
  QList<AgentMessage> out;
  out.reserve(array.size());
  for (const QJsonValue& e : array) {
    if (!e.isObject()) continue;
    if (auto m = decodeObject(e.toObject())) out << std::move(*m);
  }
  return out;
}

namespace {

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

Json encode(const AgentMessage& m) {
  Json j = Json::object();
  j["role"] = messageRoleName(m.role).toStdString();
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
    for (const AnswerSource& src : m.sources)
      s.push_back(Json{{"title", src.title.toStdString()}, {"url", src.url.toStdString()}});
    j["sources"] = std::move(s);
  }
  if (m.confidence) j["confidence"] = confidenceName(*m.confidence).toStdString();
  if (m.answerMode) j["answerMode"] = m.answerMode->toStdString();
  if (m.modeNote) j["modeNote"] = m.modeNote->toStdString();
  if (!m.id.isEmpty()) j["id"] = m.id.toStdString();
  return j;
}

std::optional<AgentMessage> decode(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  return decodeObject(toQt(j).toObject());
}

QList<AgentMessage> decodeAll(const Json& array) {
  if (!array.is_array()) return {};
  return decodeAll(toQt(array).toArray());
}

}  // namespace messagecodec
