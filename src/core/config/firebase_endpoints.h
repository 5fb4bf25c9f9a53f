#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

// Where the app's cloud functions live, the headers every call carries, and the
// texts shown for failed calls. No network here: callers post with their own
// client and time-out.
class FirebaseEndpoints {
 public:
  using QueryParameters = QList<std::pair<QString, QString>>;
  using Headers = QList<std::pair<QString, QString>>;  // in sending order

  struct Config {
    QString projectId;                               // from the cloud client's options at start
    QString region = QStringLiteral("us-central1");  // the project's functions region
    // The functions emulator (http://127.0.0.1:<port>) in emulator mode; empty otherwise.
    QUrl emulatorOrigin{};
    bool operator==(const Config&) const = default;
  };

  // The user-facing texts of gatewayErrorMessage; the message catalogue installs
  // its own source, English is the default.
  struct GatewayErrorTexts {
    QString sessionExpired;                    // 401
    QString verificationFailed;                // 403
    QString notDeployed;                       // 404
    QString busy;                              // 429
    std::function<QString(int)> serviceError;  // any other status without a usable message
    static GatewayErrorTexts english();
  };

  // Set when the cloud client has started. A project id or region that is not a
  // plain DNS label (lower-case letters, digits, "-"), or an emulator origin that is
  // not http on 127.0.0.1 or ::1, is refused and leaves the endpoints unconfigured.
  static bool setConfig(const Config& config);
  static Config config();
  static bool isConfigured();

  // https://<region>-<project>.cloudfunctions.net/<name>?<query>, or in emulator mode
  // <emulator origin>/<project>/<region>/<name>?<query>. An empty QUrl
  // when unconfigured or when the name is not a function name (letters, digits,
  // "_" and "-"), so a name passed in by a caller can never reach another path.
  // Query keys and values are fully percent-encoded ("+", "&", "=" included).
  static QUrl function(const QString& name, const QueryParameters& queryParameters = {});

  // "Authorization: Bearer <token>" first, then the client headers. Characters
  // that cannot appear in a token (controls, spaces, non-ASCII) are dropped, so
  // a header can never be split.
  static Headers authenticatedHeaders(const QString& idToken);
  // "X-Kestrove-Client: windows" and "Content-Type: application/json".
  static Headers appCheckHeaders();

  // The message in an error body {"error": "..."} or {"error": {"message": "..."}},
  // trimmed; none for anything else, including a body that is not JSON.
  static std::optional<QString> errorMessageFrom(const QString& body);

  // The text to show for a failed AI gateway call. A message that names a model
  // provider never reaches the user.
  static QString gatewayErrorMessage(int status, const std::optional<QString>& message);
  // Installs where the texts come from; an empty function restores English.
  static void setGatewayTextSource(std::function<GatewayErrorTexts()> source);
};
