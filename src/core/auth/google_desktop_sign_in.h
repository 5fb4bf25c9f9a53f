#pragma once

#include "core/config/app_settings.h"
#include "core/runtime/clock.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>

class QTcpSocket;

// Google's tokens from the desktop sign-in.
struct GoogleDesktopTokens {
  QString idToken;
  std::optional<QString> accessToken;
  bool operator==(const GoogleDesktopTokens&) const = default;
};

// A failed desktop sign-in; what() is "Google desktop sign-in failed: " + the reason.
class GoogleDesktopSignInException : public std::runtime_error {
 public:
  explicit GoogleDesktopSignInException(const QString& reason)
      : std::runtime_error(("Google desktop sign-in failed: " + reason).toStdString()), reason_(reason) {}
  const QString& reason() const { return reason_; }

 private:
  QString reason_;
};

// The one-shot HTTP listener of the sign-in on 127.0.0.1 (never another interface),
// on a port the system picks. It answers 404 to every request whose query has neither
// "code" nor "error" (a browser's icon request) and goes on waiting; one that has either
// but not the state sent gets the "did not finish" page and the waiting goes on; the
// first with the state gets the answer page and ends the listening, so a second code
// finds the port closed. What a browser can send is bounded: the request head (16 KiB), the
// connections open at once, and the time a connection may stay silent; bytes that are
// not HTTP get 400. Everything is closed when the listener goes, however the run ended.
class LoopbackAnswer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxHead = 16 * 1024;
  static constexpr int kMaxConnections = 16;
  static constexpr std::chrono::seconds kIdle{10};

  // Only an answer with `expectedState` is taken; "signed in" only for a code among those.
  LoopbackAnswer(QString expectedState, Timers& timers);
  ~LoopbackAnswer() override;

  bool listen();  // false when no port could be had
  quint16 port() const { return server_.serverPort(); }
  bool isListening() const { return server_.isListening(); }
  // The query of the first request with "code" or "error", once it came.
  const std::optional<QMap<QString, QString>>& answer() const { return answer_; }
  // Stops at once: the port is closed and every open connection dropped.
  void close();

  // Waits for the answer; none when the listener was closed before one came.
  struct Awaiter {
    LoopbackAnswer& listener;
    bool await_ready() const noexcept { return listener.answer_.has_value() || listener.closed_; }
    void await_suspend(std::coroutine_handle<> h) { listener.waiter_ = h; }
    std::optional<QMap<QString, QString>> await_resume() const { return listener.answer_; }
  };
  Awaiter wait() { return Awaiter{*this}; }

  // The query parameters of a request target ("/?code=x&state=y"), first value of each
  // key, at most 32 keys. Never throws.
  static QMap<QString, QString> queryOf(const QByteArray& target);

 private:
  void _accept();
  void _read(QTcpSocket* socket);
  void _respond(QTcpSocket* socket, int status, const QByteArray& reason, const QByteArray& type,
                const QByteArray& body);
  void _drop(QTcpSocket* socket);
  void _finish();
  QString expectedState_;
  Timers& timers_;
  QTcpServer server_;
  QSet<QTcpSocket*> sockets_;
  QMap<QTcpSocket*, TimerId> idle_;
  std::optional<QMap<QString, QString>> answer_;
  bool closed_ = false;
  std::coroutine_handle<> waiter_;
};

// The OAuth 2.0 code flow for installed apps (RFC 8252) with PKCE S256 (RFC 7636): the
// consent page opens in the user's browser, the answer comes back to LoopbackAnswer,
// and the code is exchanged for Google's tokens. Code, verifier, secret and tokens are
// never logged.
class GoogleDesktopSignIn {
 public:
  static constexpr std::chrono::seconds kAnswerWait{300};
  static constexpr std::chrono::seconds kExchangeWait{30};
  static constexpr int kVerifierLength = 64;
  static constexpr int kStateLength = 24;
  static constexpr int kReasonChars = 200;  // a server's text in a reason is cut to this

  // None when the user refused consent or no answer came in time; throws
  // GoogleDesktopSignInException (or AppHttpError) when the flow failed.
  static QCoro::Task<std::optional<GoogleDesktopTokens>> run(Timers& timers = Timers::instance());

  static QString codeChallenge(const QString& verifier);
  // `length` characters drawn uniformly from the 66 unreserved characters of RFC 3986
  // with the system's secure generator.
  static QString randomText(int length);
  // The consent page's address with its eight parameters in order.
  static QUrl authorizationUrl(const AppSettings& settings, const QString& redirectUri, const QString& challenge,
                               const QString& state);
  // The page answered to the browser: "signed in" or "did not finish", in English and Arabic.
  static QByteArray page(bool ok);
  // A server's text made safe for a reason: control characters dropped, cut short.
  static QString cleanReason(const QString& text);
};
