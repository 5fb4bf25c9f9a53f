/*
 * Sends a callable-function request and turns the answer into a JSON result or a
 * CloudFunctionError. The session supplies the ID token, the transport carries the POST, and the
 * answer is parsed before its status is judged, so an error object in the body wins over a bare
 * HTTP code. A 401 for a signed-in user leads to one more pass that asks the session for a token
 * again.
 */
#include "plugins/cloud/functions_client.h"

#include "core/utils/json.h"

#include <QRegularExpression>

QCoro::Task<Json> FunctionsClient::call(QString name, Json data, std::chrono::milliseconds timeout) {
  static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
  if (!valid.match(name).hasMatch()) throw CloudFunctionError("invalid-argument", "not a function name");
  for (int attempt = 0; attempt < 2; ++attempt) {
    HttpRequest req;
    req.method = "POST";
    req.url = config_.functionUrl(name);
    req.headers = {{"Content-Type", "application/json"}};
    if (session_.currentUser()) {
      QString token, why = QStringLiteral("no token");
      try {
        // False on the first pass and true on the second, which is reached after the token just
        // sent drew a 401.
        const IdTokenResult t = co_await session_.idToken(attempt > 0);
        token = t.token;
      } catch (const CloudAuthError& e) {
        if (e.code() == "network-request-failed") throw CloudFunctionError("unavailable", "no connection");
        why = e.code();
      }
      // Signed in without a usable token: the call is not sent as an anonymous one.
      if (token.isEmpty())
        throw CloudFunctionError("unauthenticated", "signed in without a usable token (" + why + "): sign in again");
      req.headers.append({"Authorization", "Bearer " + token.toUtf8()});
    }
    req.body = QByteArray::fromStdString(Json{{"data", data}}.dump());
    req.timeout = timeout;
    // 16 << 20 is 16,777,216 bytes; a longer answer comes back as tooLarge and is thrown as
    // "resource-exhausted" below.
    req.maxResponseBytes = 16 << 20;
    const HttpResponse r = co_await http_.send(std::move(req));
    // A 401 on the second pass is read like an ordinary answer, so a refused token cannot loop.
    if (r.status == 401 && attempt == 0 && session_.currentUser()) continue;
    if (!r.answered()) {
      if (r.failure == HttpResponse::Failure::timeout)
        throw CloudFunctionError("deadline-exceeded", "no answer in time");
      if (r.failure == HttpResponse::Failure::tooLarge) throw CloudFunctionError("resource-exhausted", r.error);
      throw CloudFunctionError("unavailable", r.error);
    }
    // Through the depth-limited parser: an answer that is malformed or nested too deeply
    // is refused here, before anything copies it.
    const std::optional<Json> parsed =
        json::parse(std::string_view(r.body.constData(), static_cast<size_t>(r.body.size())));
    // A failed parse becomes a discarded value, which is no object: the error branch is skipped
    // and the status gets judged first. A 502 with an HTML page is thus reported as "status 502",
    // not as bad JSON.
    const Json body = parsed.value_or(Json(Json::value_t::discarded));
    if (body.is_object() && body.contains("error") && body["error"].is_object()) {
      const Json& e = body["error"];
      // The status name takes the form of the other codes: "PERMISSION_DENIED" becomes
      // "permission-denied".
      QString code = e.contains("status") && e["status"].is_string()
                         ? QString::fromStdString(e["status"].get<std::string>()).toLower().replace(u'_', u'-')
                         : QStringLiteral("internal");
      const QString message = e.contains("message") && e["message"].is_string()
                                  ? QString::fromStdString(e["message"].get<std::string>()).left(300)
                                  : QString();
      throw CloudFunctionError(code, message, e.contains("details") ? e["details"] : Json(nullptr));
    }
    if (r.status < 200 || r.status >= 300)
      throw CloudFunctionError(r.status == 404 ? "not-found" : "internal", QStringLiteral("status %1").arg(r.status));
    if (!parsed)
      throw CloudFunctionError("internal", "the answer is not JSON the client reads (malformed or nested too deeply)");
    if (!body.is_object() || !body.contains("result"))
      throw CloudFunctionError("internal", "the answer holds no result");
    Json result = body["result"];
    co_return result;
  }
  throw CloudFunctionError("unauthenticated", "the sign-in was refused");
}
