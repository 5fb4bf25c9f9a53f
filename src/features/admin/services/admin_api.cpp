/*
 * Sends the console's calls to the admin cloud functions and turns their answers into values or an
 * AdminApiError. Each call passes through send(), which first obtains the signed-in headers and
 * then posts, and through bodyOrThrow(), which lets a status of 200 through and throws on any
 * other. After that post() parses a JSON object, while listUsers() decodes its much larger body on
 * the thread pool. accountAction() is built on post() and reduces the answer to failure lines.
 */
#include "features/admin/services/admin_api.h"

#include "core/cloud/firebase_ready.h"
#include "core/config/app_http.h"
#include "core/platform/cloud_session.h"
#include "core/runtime/off_thread.h"
#include "core/utils/json.h"
#include "features/admin/users/admin_user_summary.h"

namespace {

const QString kNotSignedIn = QStringLiteral("Not signed in.");

}  // namespace

// No session, no user, a CloudAuthError and an empty token all end in the same message, so callers
// handle one case. Other exceptions pass through unchanged.
QCoro::Task<FirebaseEndpoints::Headers> adminSignedInHeaders() {
  CloudSession* session = FirebaseReady::session();
  if (!session || !FirebaseReady::currentUser()) throw AdminApiError(kNotSignedIn);
  QString token;
  try {
    auto reading = session->idToken(false);
    token = (co_await reading).token;
  } catch (const CloudAuthError&) {
    throw AdminApiError(kNotSignedIn);
  }
  if (token.isEmpty()) throw AdminApiError(kNotSignedIn);
  co_return FirebaseEndpoints::authenticatedHeaders(token);
}

// Built on first use and shared by all callers, which works because the class has no data members.
const AdminApi& AdminApi::instance() {
  static const AdminApi api;
  return api;
}

namespace {

// The answer of one call: its body on status 200, else the server's message.
QByteArray bodyOrThrow(const AppHttpAnswer& reply) {
  // Other 2xx codes count as failures too: a 204 without a message in its body becomes "The server
  // answered 204."
  if (reply.status == 200) return reply.body;
  if (const auto message = FirebaseEndpoints::errorMessageFrom(QString::fromUtf8(reply.body)))
    throw AdminApiError(*message);
  throw AdminApiError(QStringLiteral("The server answered %1.").arg(reply.status));
}

Json objectOf(const QByteArray& body, const QString& name) {
  // The view borrows the bytes of body without copying them, so body has to live until the parse
  // is done. Valid JSON with an array or a plain value at the top is refused as well.
  auto parsed = json::parse(std::string_view(body.constData(), size_t(body.size())));
  if (!parsed || !parsed->is_object())
    throw AdminApiError(name + QStringLiteral(" answered with a body that is not a JSON object."));
  return std::move(*parsed);
}

// The text and body come by value because a coroutine can outlive its caller's temporaries. A
// missing sign-in throws before anything is posted.
QCoro::Task<AppHttpAnswer> send(QString name, QByteArray body, std::chrono::milliseconds timeout, qint64 maxBytes) {
  auto headers = adminSignedInHeaders();
  const FirebaseEndpoints::Headers h = co_await headers;
  auto call = AppHttp::postFunction(name, h, std::move(body), timeout, maxBytes);
  co_return co_await call;
}

}  // namespace

QCoro::Task<Json> AdminApi::post(QString name, Json body, std::chrono::milliseconds timeout, qint64 maxBytes) const {
  auto call = send(name, QByteArray::fromStdString(body.dump()), timeout, maxBytes);
  const AppHttpAnswer reply = co_await call;
  co_return objectOf(bodyOrThrow(reply), name);
}

// Goes past post() to hand the raw bytes to the decoder, and raises the size limit from post()'s
// default of 256 KB to 64 MB.
QCoro::Task<std::vector<AdminUserSummary>> AdminApi::listUsers() const {
  auto call = send(QStringLiteral("adminListUsers"), QByteArrayLiteral("{}"), kDefaultTimeout, kDirectoryBytes);
  const AppHttpAnswer reply = co_await call;
  QByteArray body = bodyOrThrow(reply);
  // Some 20 MB for fifty thousand accounts: read on the thread pool, not the UI thread.
  auto decoding = offThread([body = std::move(body)] { return decodeUserDirectory(body); });
  UserDirectory directory = co_await decoding;
  // The decoder reports a bad body as text in the result; it becomes an exception here, after the
  // await.
  if (!directory.error.isEmpty()) throw AdminApiError(directory.error);
  co_return std::move(directory.users);
}

// A missing or null "results" means no failures, but a value of another type throws, so a
// malformed answer does not pass as success.
QStringList accountActionFailures(const Json& answer) {
  QStringList lines;
  const Json* results = json::find(answer, "results");
  if (!results || results->is_null()) return lines;
  if (!results->is_array())
    throw AdminApiError(QStringLiteral("adminAccountAction answered without a list of results."));
  for (const Json& r : *results) {
    if (!r.is_object())
      throw AdminApiError(QStringLiteral("adminAccountAction answered with a result that is not an object."));
    const Json* ok = json::find(r, "ok");
    // Only a boolean true is success. A missing "ok", the number 1 or the text "true" gives a
    // failure line, such as "u1: failed" when there is no error text.
    if (ok && ok->is_boolean() && ok->get<bool>()) continue;
    lines << json::textOr(r, "uid") + QStringLiteral(": ") + json::text(r, "error").value_or(QStringLiteral("failed"));
  }
  return lines;
}

// For the uids "a", "" and "b" the request names "a" and "b", and the result ends with one "(no
// user ID): not sent" line. If all are blank it throws without sending.
QCoro::Task<QStringList> AdminApi::accountAction(AccountAction action, QStringList uids, QString language) const {
  // An account the directory listed without an identifier cannot be acted on: sending "" would
  // name nobody (the server refuses it), so it is left out and said so.
  QStringList named;
  for (const QString& uid : uids)
    if (!uid.trimmed().isEmpty()) named << uid;
  if (named.isEmpty()) throw AdminApiError(QStringLiteral("These accounts have no user ID."));
  Json body = Json::object();
  body["action"] = idOf(action).toStdString();
  Json list = Json::array();
  for (const QString& uid : named) list.push_back(uid.toStdString());
  body["uids"] = std::move(list);
  body["lang"] = language.toStdString();
  const auto timeout = action == AccountAction::deleteAccount ? std::chrono::milliseconds(kDeleteTimeout)
                                                              : std::chrono::milliseconds(kDefaultTimeout);
  auto call = post(QStringLiteral("adminAccountAction"), std::move(body), timeout);
  const Json answer = co_await call;
  QStringList lines = accountActionFailures(answer);
  for (const QString& uid : uids)
    if (uid.trimmed().isEmpty()) lines << QStringLiteral("(no user ID): not sent");
  co_return lines;
}
