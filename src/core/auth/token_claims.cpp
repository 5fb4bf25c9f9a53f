#include "core/auth/token_claims.h"

#include "core/utils/json.h"

#include <QByteArray>

Json tokenClaims(const IdTokenResult& result) {
  if (result.claims.get().is_object() && !result.claims.get().empty()) return result.claims.get();
  const QStringList parts = result.token.split(u'.');
  if (parts.size() != 3) return Json::object();
  const auto decoded = QByteArray::fromBase64Encoding(
      parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return Json::object();
  // Invalid UTF-8 or text that is not JSON fails the parse.
  const auto claims = json::parse(std::string_view(decoded.decoded.constData(), decoded.decoded.size()));
  if (!claims || !claims->is_object()) return Json::object();
  return *claims;
}

std::optional<QString> tokenSignInProvider(const IdTokenResult& result) {
  if (!result.signInProvider.isEmpty()) return result.signInProvider;
  const Json claims = tokenClaims(result);
  const Json* firebase = json::object(claims, "firebase");
  if (!firebase) return std::nullopt;
  return json::text(*firebase, "sign_in_provider");
}

bool claimIsTrue(const Json& claims, const char* name) {
  const Json* v = json::find(claims, name);
  return v && v->is_boolean() && v->get<bool>();
}
