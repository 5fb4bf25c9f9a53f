/*
 * Talks to the aiFiles cloud function to upload, download and clean up files, and adds up the
 * token counts that a model stream reports. The three file operations go through call(), which
 * signs the request and turns a refused or unreadable reply into none. Ids of uploaded files
 * gather in one set, which download shrinks and cleanup empties. StreamUsage stands apart from
 * this: it is fed one stream event at a time and keeps running totals.
 */
#include "core/ai/ai_files_client.h"

#include "core/ai/ai_session.h"
#include "core/config/app_http.h"
#include "core/config/firebase_endpoints.h"
#include "core/utils/json.h"

#include <QDebug>
#include <QRegularExpression>
#include <cmath>

// Never deleted, so the client stays valid while other static objects are torn down at exit.
AiFilesClient& AiFilesClient::instance() {
  static AiFilesClient* c = new AiFilesClient;
  return *c;
}

// Keeps the part after the last slash or backslash and drops control and invisible format
// characters: "C:\docs\a.pdf" gives "a.pdf". What leaves no usable name, such as "docs/" or "..",
// becomes "file".
QString AiFilesClient::plainName(const QString& name) {
  QString last = name.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
  QString out;
  for (const QChar c : last)
    if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format) out += c;
  out = out.trimmed();
  if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..")) return QStringLiteral("file");
  return out;
}

// None covers nobody signed in, a status other than 200, a failed request and a reply that is no
// JSON object; the log tells the last three apart, by action and without the body.
QCoro::Task<std::optional<Json>> AiFilesClient::call(Json body) {
  const QString action = json::textOr(body, "action");
  auto reading = ai_session::idToken();
  const std::optional<QString> token = co_await reading;
  if (!token) co_return std::nullopt;
  try {
    AppHttpRequest r;
    r.method = "POST";
    r.url = FirebaseEndpoints::function(QStringLiteral("aiFiles"));
    if (r.url.isEmpty())
      throw AppHttpError(AppHttpError::Kind::refused, QStringLiteral("the cloud functions are not configured"));
    r.headers = FirebaseEndpoints::authenticatedHeaders(*token);
    r.body = QByteArray::fromStdString(body.dump());
    r.timeout = kTimeout;
    r.maxBytes = 40 << 20;  // a 20 MiB file as Base64, with room
    auto sending = AppHttp::send(std::move(r), timers());
    const AppHttpAnswer answer = co_await sending;
    if (answer.status != 200) {
      qDebug().noquote() << QStringLiteral("aiFiles %1: %2").arg(action).arg(answer.status);
      co_return std::nullopt;
    }
    auto doc = json::parse(std::string_view(answer.body.constData(), size_t(answer.body.size())));
    if (!doc || !doc->is_object()) throw std::runtime_error("the reply is not a JSON object");
    co_return std::move(*doc);
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("aiFiles %1 failed: %2").arg(action, QString::fromUtf8(e.what()));
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<QString>> AiFilesClient::upload(QString name, QString base64) {
  // Four Base64 characters carry three bytes, so the size is known without decoding. Padding
  // counts as data, which puts the estimate up to two bytes too high: "QQ==" counts as 3 but holds
  // 1.
  if (qint64(base64.size()) * 3 / 4 > kMaxDecodedBytes) co_return std::nullopt;
  auto calling = call(Json{{"action", "upload"},
                           {"name", json::toStd(name)},
                           {"mimeType", "application/pdf"},
                           {"base64", json::toStd(base64)}});
  const std::optional<Json> reply = co_await calling;
  const Json* id = reply ? json::find(*reply, "fileId") : nullptr;
  if (!id || !id->is_string()) co_return std::nullopt;
  const QString fileId = QString::fromStdString(id->get<std::string>());
  uploaded_.insert(fileId);
  co_return fileId;
}

QCoro::Task<std::optional<AiFilesClient::File>> AiFilesClient::download(QString fileId) {
  auto calling = call(Json{{"action", "download"}, {"fileId", json::toStd(fileId)}});
  const std::optional<Json> reply = co_await calling;
  const Json* data = reply ? json::find(*reply, "base64") : nullptr;
  if (!data || !data->is_string()) co_return std::nullopt;
  // Once its data has come back, the file is no longer named in a later cleanup.
  uploaded_.remove(fileId);
  auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(data->get<std::string>()),
                                                QByteArray::AbortOnBase64DecodingErrors);
  // Decoding stops at the first bad character, so a damaged reply gives none instead of a file
  // with bytes missing.
  if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) co_return std::nullopt;
  File f;
  f.bytes = std::move(decoded.decoded);
  const Json* name = json::find(*reply, "name");
  f.name = name && name->is_string() ? plainName(QString::fromStdString(name->get<std::string>()))
                                     : plainName(fileId + QStringLiteral(".bin"));
  const Json* mime = json::find(*reply, "mimeType");
  f.mimeType = mime && mime->is_string() ? QString::fromStdString(mime->get<std::string>())
                                         : QStringLiteral("application/octet-stream");
  co_return f;
}

QCoro::Task<void> AiFilesClient::cleanup() {
  // The set is emptied before the request is sent, so an id added while the reply is awaited stays
  // for the next cleanup. With no ids the request goes out without "fileIds".
  const QSet<QString> ids = std::exchange(uploaded_, {});
  Json body{{"action", "cleanup"}};
  if (!ids.isEmpty()) {
    Json list = Json::array();
    for (const QString& id : ids) list.push_back(json::toStd(id));
    body["fileIds"] = list;
  }
  auto calling = call(std::move(body));
  co_await calling;
}

// Reads a count so that odd input cannot spoil the totals: a missing member, a text, NaN or a
// negative number gives 0, and 12.9 gives 12.
qint64 StreamUsage::number(const Json& object, const char* key) {
  const Json* v = object.is_object() ? json::find(object, key) : nullptr;
  if (!v || !v->is_number()) return 0;
  const double d = v->get<double>();
  if (std::isnan(d) || d <= 0) return 0;
  constexpr double kMax = 9007199254740992.0;  // 2^53
  // The limit is tested before the conversion, because converting a double too large for qint64 is
  // undefined; infinity ends up at 2^53 as well.
  return d >= kMax ? qint64(kMax) : qint64(std::trunc(d));
}

// The three counts are separate shares of the input, so they are added: 100 plain, 50 read and 25
// created raise the input by 175, with the cached shares also kept on their own.
void StreamUsage::addInput(const Json& usage) {
  const qint64 plain = number(usage, "input_tokens");
  const qint64 read = number(usage, "cache_read_input_tokens");
  const qint64 created = number(usage, "cache_creation_input_tokens");
  cacheRead += read;
  cacheCreation += created;
  const qint64 sum = plain + read + created;
  input += sum;
  if (sum > 0) inputSeen = true;
}

void StreamUsage::addEvent(const Json& event) {
  const QString type = json::textOr(event, "type");
  if (type == QLatin1String("message_start")) {
    const Json* message = json::object(event, "message");
    if (const Json* usage = message ? json::object(*message, "usage") : nullptr) addInput(*usage);
  } else if (type == QLatin1String("message_delta")) {
    if (const Json* usage = json::object(event, "usage")) {
      output += number(*usage, "output_tokens");
      // Input repeated at the end of a message is taken only if none above zero was seen before;
      // otherwise 175 from the start event would become 350.
      if (!inputSeen) addInput(*usage);
    }
  }
}
