/*
 * Builds function addresses, request headers and error texts from one process-wide configuration
 * and one text source, both kept in function-local statics behind the same mutex. setConfig() must
 * have accepted a configuration before function() gives an address. Readers copy the shared state
 * under the lock and work on the copy. What errorMessageFrom() finds in a failed call's body has
 * the form gatewayErrorMessage() takes beside the status.
 */
#include "core/config/firebase_endpoints.h"

#include "core/platform/cloud_emulators.h"
#include "core/utils/json.h"

#include <QDebug>
#include <QRegularExpression>
#include <mutex>

namespace {

// Guards both configRef() and textSourceRef(). It is not recursive, so code holding it must not
// call config() or setGatewayTextSource().
std::mutex& lock() {
  static std::mutex m;
  return m;
}

FirebaseEndpoints::Config& configRef() {
  static FirebaseEndpoints::Config c;
  return c;
}

std::function<FirebaseEndpoints::GatewayErrorTexts()>& textSourceRef() {
  static std::function<FirebaseEndpoints::GatewayErrorTexts()> f;
  return f;
}

// Compares code units with ASCII ranges, so upper-case and accented letters fail. 63 characters is
// the DNS limit for one label.
bool isDnsLabel(const QString& s) {
  if (s.isEmpty() || s.size() > 63 || s.startsWith(u'-') || s.endsWith(u'-')) return false;
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-')) return false;
  }
  return true;
}

bool isFunctionName(const QString& s) {
  if (s.isEmpty() || s.size() > 128) return false;
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'))
      return false;
  }
  return true;
}

// The search is unanchored, so "gpt" inside a longer word is enough to match.
const QRegularExpression& providerName() {
  static const QRegularExpression re(QStringLiteral("claude|anthropic|gemini|google|openai|gpt"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// Takes a null pointer so that a json::find() result can be passed straight in; a non-string or a
// text of blanks gives none.
std::optional<QString> nonBlank(const Json* v) {
  if (!v || !v->is_string()) return std::nullopt;
  const QString t = json::toQ(v->get<std::string>()).trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

}  // namespace

FirebaseEndpoints::GatewayErrorTexts FirebaseEndpoints::GatewayErrorTexts::english() {
  return {
      QStringLiteral("Your sign-in has expired. Please sign in again to continue."),
      QStringLiteral("Kestrove AI access verification failed for this app build. Install the latest verified build "
                     "or contact Kestrove support."),
      QStringLiteral("The Kestrove AI service is not deployed for this app build. Install the latest version or "
                     "contact Kestrove support."),
      QStringLiteral("Many requests at once. Vessio will continue in a moment."),
      [](int status) { return QStringLiteral("The AI service returned an error (%1).").arg(status); },
  };
}

bool FirebaseEndpoints::setConfig(const Config& config) {
  const bool ok = isDnsLabel(config.projectId) && isDnsLabel(config.region) &&
                  (config.emulatorOrigin.isEmpty() || CloudEmulators::isLoopbackOrigin(config.emulatorOrigin));
  if (!ok) qWarning() << "Cloud functions: refused project" << config.projectId << "in region" << config.region;
  std::lock_guard g(lock());
  // A refusal also discards a configuration accepted earlier: the default Config has an empty
  // projectId, which is what isConfigured() and function() test.
  configRef() = ok ? config : Config{};
  return ok;
}

FirebaseEndpoints::Config FirebaseEndpoints::config() {
  std::lock_guard g(lock());
  return configRef();
}

bool FirebaseEndpoints::isConfigured() { return !config().projectId.isEmpty(); }

QUrl FirebaseEndpoints::function(const QString& name, const QueryParameters& queryParameters) {
  // One copy serves the whole address, so a setConfig() on another thread cannot mix its region
  // with this project.
  const Config c = config();
  if (c.projectId.isEmpty()) {
    qWarning() << "Cloud functions: no project configured for" << name;
    return {};
  }
  if (!isFunctionName(name)) {
    qWarning() << "Cloud functions: refused function name" << name;
    return {};
  }
  QUrl url;
  if (!c.emulatorOrigin.isEmpty()) {
    url = c.emulatorOrigin;
    // With project "demo", the default region and name "ask", the path is "/demo/us-central1/ask".
    url.setPath(u'/' + c.projectId + u'/' + c.region + u'/' + name);
  } else {
    url.setScheme(QStringLiteral("https"));
    // The same values give the host "us-central1-demo.cloudfunctions.net", with only the name left
    // for the path.
    url.setHost(c.region + u'-' + c.projectId + QStringLiteral(".cloudfunctions.net"));
    url.setPath(u'/' + name);
  }
  if (!queryParameters.isEmpty()) {
    QByteArray query;
    for (const auto& [key, value] : queryParameters) {
      if (!query.isEmpty()) query += '&';
      // Key "q" with value "a+b&c" becomes "q=a%2Bb%26c". The result is pure ASCII, so the
      // fromLatin1() below loses nothing.
      query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
  }
  return url;
}

FirebaseEndpoints::Headers FirebaseEndpoints::authenticatedHeaders(const QString& idToken) {
  QString token;
  token.reserve(idToken.size());
  // Keeps 0x21 to 0x7E, so "ab", a line break and "c" become "abc". An empty token still yields a
  // "Bearer " header.
  for (QChar c : idToken)
    if (c.unicode() > 0x20 && c.unicode() < 0x7F) token.append(c);
  Headers h{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}};
  h += appCheckHeaders();
  return h;
}

FirebaseEndpoints::Headers FirebaseEndpoints::appCheckHeaders() {
  return {{QStringLiteral("X-Kestrove-Client"), QStringLiteral("windows")},
          {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

std::optional<QString> FirebaseEndpoints::errorMessageFrom(const QString& body) {
  const auto doc = json::parse(body);
  if (!doc || !doc->is_object()) return std::nullopt;
  const Json* error = json::find(*doc, "error");
  // The string form is tried first; a blank string is no object either, so it ends as none. A
  // "message" outside "error" is not looked at.
  if (auto t = nonBlank(error)) return t;
  if (error && error->is_object()) return nonBlank(json::find(*error, "message"));
  return std::nullopt;
}

// 401, 403, 404 and 429 have fixed texts and ignore `message`. Any other status shows the message
// if usable, else the service text: 500 without one gives "The AI service returned an error
// (500)." in English.
QString FirebaseEndpoints::gatewayErrorMessage(int status, const std::optional<QString>& message) {
  GatewayErrorTexts texts;
  {
    std::function<GatewayErrorTexts()> source;
    {
      std::lock_guard g(lock());
      // Copied under the lock but called after its release, so a source that calls back into this
      // class does not deadlock.
      source = textSourceRef();
    }
    texts = source ? source() : GatewayErrorTexts::english();
  }
  // Fetched even when a source is installed, because the fallback works text by text: a source
  // that leaves only `busy` empty gets English for that one.
  const GatewayErrorTexts english = GatewayErrorTexts::english();
  const auto pick = [](const QString& t, const QString& fallback) { return t.isEmpty() ? fallback : t; };

  std::optional<QString> usable = message;
  // The whole message is dropped, not just the name in it.
  if (usable && providerName().match(*usable).hasMatch()) usable.reset();

  switch (status) {
    case 401: return pick(texts.sessionExpired, english.sessionExpired);
    case 403: return pick(texts.verificationFailed, english.verificationFailed);
    case 404: return pick(texts.notDeployed, english.notDeployed);
    case 429: return pick(texts.busy, english.busy);
    default: break;
  }
  if (usable) {
    const QString t = usable->trimmed();
    if (!t.isEmpty()) return t;
  }
  // Calling an empty std::function would throw, hence the test.
  return texts.serviceError ? texts.serviceError(status) : english.serviceError(status);
}

void FirebaseEndpoints::setGatewayTextSource(std::function<GatewayErrorTexts()> source) {
  std::lock_guard g(lock());
  textSourceRef() = std::move(source);
}
