/*
 * Checks the cloud HTTP transport from the outside: which servers it agrees to talk to, what it
 * refuses before sending, what it lets into the log, and how it reads damaged answers. The tests
 * drive HttpTransport::sendOnce() against small local servers and await its HttpResponse, where a
 * refusal shows as a failure kind with an error text. The log test instead runs a whole client
 * through fault-injecting proxies and then searches the captured messages. CloudConfig,
 * CloudClient and FirebaseEndpoints are held to the same rule that emulator origins stay on
 * loopback.
 */
#include "cloud_env.h"
#include "core/config/firebase_endpoints.h"
#include "core/utils/json.h"
#include "support/stand_in_server.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace {

// Qt's message handler is a plain function with no room for state, so the lines live in a static
// that both the handler and the test reach.
QStringList& captured() {
  static QStringList lines;
  return lines;
}
// The message type is ignored, so debug lines are searched as well as warnings. Nothing is passed
// on to the previous handler.
void capture(QtMsgType, const QMessageLogContext&, const QString& msg) { captured() << msg; }

}  // namespace

TEST(CloudTransport, SelfSignedServerIsRefused) {
  if (QStandardPaths::findExecutable("openssl").isEmpty()) GTEST_SKIP() << "openssl is not installed";
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "Qt has no TLS backend here";
  QTemporaryDir dir;
  QProcess openssl;
  // The certificate names the very address dialled, so a host mismatch cannot be what gets it
  // refused; what remains is that nobody trusted signed it. -nodes leaves the key unencrypted, so
  // QSslKey reads it without a passphrase.
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir.filePath("key.pem"), "-out",
                            dir.filePath("cert.pem"), "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                            "subjectAltName=IP:127.0.0.1"});
  ASSERT_TRUE(openssl.waitForFinished(30000));
  ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
  QFile certFile(dir.filePath("cert.pem")), keyFile(dir.filePath("key.pem"));
  ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
  tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
  QSslServer server;
  server.setSslConfiguration(tls);
  int handshakes = 0;
  // Counting handshakes tells a refused certificate from a connection that never reached TLS.
  QObject::connect(&server, &QSslServer::startedEncryptionHandshake, [&](QSslSocket*) { ++handshakes; });
  // Port 0 lets the system pick a free port, so the URL below can only be built after listen().
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

  RunnerTimers timers;
  HttpTransport http(timers, false, 1);
  HttpRequest req;
  req.url = QUrl(QStringLiteral("https://127.0.0.1:%1/v1/anything").arg(server.serverPort()));
  req.timeout = std::chrono::seconds(20);
  const HttpResponse r = await(http.sendOnce(req));
  EXPECT_EQ(r.failure, HttpResponse::Failure::tls) << r.error.toStdString();
  EXPECT_GE(handshakes, 1);  // it really spoke TLS to the server and refused it
}

TEST(CloudTransport, PlainHttpOnlyToLoopbackInEmulatorMode) {
  RunnerTimers timers;
  // The two transports differ only in the emulator flag: without it, even loopback is refused in
  // plain http.
  HttpTransport strict(timers, false, 1), emulator(timers, true, 1);
  HttpRequest req;
  req.url = QUrl("http://127.0.0.1:9/x");
  EXPECT_EQ(await(strict.sendOnce(req)).failure, HttpResponse::Failure::other);
  // Refused before anything is sent: no other address is ever reached in plain http.
  for (const char* url :
       {"http://10.0.0.1:9/x", "http://127.0.0.1.example:9/x", "http://localhost:9/x", "ftp://127.0.0.1/x"}) {
    // In turn: another machine, a name that merely begins like the loopback address, a loopback
    // name instead of the literal address, and a scheme other than http on the right address.
    req.url = QUrl(url);
    const HttpResponse r = await(emulator.sendOnce(req));
    EXPECT_EQ(r.failure, HttpResponse::Failure::other) << url;
    // The failure kind alone does not say why; the prefix ties it to the transport's own refusal.
    EXPECT_TRUE(r.error.startsWith("refused")) << url;
  }
}

TEST(CloudTransport, EmulatorModeIsRefusedOffLoopback) {
  CloudOptions o;
  o.apiKey = "k";
  o.appId = "a";
  o.projectId = "demo-x";
  // Works on a copy of the base options, so no case inherits the emulators of the one before.
  auto with = [&](const QString& host) {
    CloudOptions c = o;
    c.emulators = CloudEmulators::onHost(host, 9099, 8080, 9199, 5001);
    return c;
  };
  EXPECT_TRUE(CloudConfig::from(with("127.0.0.1")));
  EXPECT_TRUE(CloudConfig::from(with("::1")));
  for (const char* host : {"10.0.0.1", "127.0.0.1.example", "localhost", "0.0.0.0", "127.0.0.2"}) {
    QString why;
    EXPECT_FALSE(CloudConfig::from(with(host), &why)) << host;
    EXPECT_TRUE(why.contains("127.0.0.1")) << why.toStdString();
  }
  // One origin off loopback is enough to refuse.
  CloudOptions mixed = with("127.0.0.1");
  mixed.emulators->storage = QUrl("http://10.0.0.1:9199");
  EXPECT_FALSE(CloudConfig::from(mixed));
  // The client refuses to start on such options.
  FakeClock clock;
  RunnerTimers timers;
  // The environment holds plain pointers, so the clock and timers are declared before the client
  // and outlive it.
  CloudClient::Environment env{&clock, &clock, &timers, nullptr, {}};
  CloudClient client(env);
  EXPECT_THROW(await(client.initializeDefaultApp(with("10.0.0.1"))), std::runtime_error);
  EXPECT_FALSE(client.hasDefaultApp());
  // The functions' address follows emulator mode, and only on loopback.
  EXPECT_FALSE(FirebaseEndpoints::setConfig({"demo-x", "us-central1", QUrl("http://10.0.0.1:5001")}));
  ASSERT_TRUE(FirebaseEndpoints::setConfig({"demo-x", "us-central1", QUrl("http://127.0.0.1:5001")}));
  EXPECT_EQ(FirebaseEndpoints::function("appStats").toString(), "http://127.0.0.1:5001/demo-x/us-central1/appStats");
  // The configuration is static and shared by the process. Giving only the project drops the
  // emulator origin set above, and the region falls back to us-central1, which moves from the path
  // into the host name.
  FirebaseEndpoints::setConfig({"demo-x"});
  EXPECT_EQ(FirebaseEndpoints::function("appStats").toString(),
            "https://us-central1-demo-x.cloudfunctions.net/appStats");
}

TEST(CloudTransport, SecretsNeverReachTheLog) {
  REQUIRE_EMULATORS();
  captured().clear();
  // Installed before the environment is built and restored after the block below ends, so messages
  // from start-up and teardown are searched too.
  const QtMessageHandler previous = qInstallMessageHandler(&capture);
  QStringList secrets;
  {
    CloudTestEnv env;
    QTemporaryDir dir;
    TestClient c(env, dir.path());
    const QString password = "pw-" + CloudTestEnv::unique("s");
    const QString email = CloudTestEnv::uniqueEmail();
    secrets << password << "test-api-key";
    // Added only when set: an empty string is contained in every line and would fail the search at
    // the end.
    if (!EmulatorPorts::get().key.isEmpty()) secrets << QString::fromLatin1(EmulatorPorts::get().key);
    await(c.auth().signUp(email, password));
    // Retries and failures are logged: make some happen on every kind of call.
    env.auth.add({"/token", FaultProxy::Fault::unavailable, 1});
    // The faults are queued before the token, write and read calls below, so that those calls run
    // into them.
    env.firestore.add({"", FaultProxy::Fault::tooManyRequests, 2, "GET"});
    env.firestore.add({":commit", FaultProxy::Fault::unauthorized, 1});
    secrets << await(c.auth().idToken(true)).token;
    const QString uid = c.auth().currentUser()->uid;
    await(c.store().setDocument("users/" + uid + "/x/y", {{"a", 1}}, false));
    await(c.store().getDocument("users/" + uid + "/x/y"));
    // A write under another user's path gives a failure that comes from the access rules and not
    // from an injected fault.
    EXPECT_EQ(failureCode<DocumentStoreError>(c.store().setDocument("users/other/x/y", {{"a", 1}}, false)),
              "permission-denied");
    await(c.auth().sendPasswordReset(email, std::nullopt));
    // The wrong password contains the right one, so logging either of them is caught by the same
    // search.
    EXPECT_EQ(failureCode<CloudAuthError>(c.auth().signInWithPassword(email, "wrong-" + password)).isEmpty(), false);
    secrets << await(c.auth().idToken()).token;
    // The refresh token is taken from the keychain's stored file. If it were missing, value()
    // would give an empty string, which the assertion at the end rejects.
    const Json kept = Json::parse(c.keychain->rawFile().toStdString());
    secrets << QString::fromStdString(kept.value(AuthClient::kRefreshKey, ""));
    const QString google = QString::fromStdString(Json{
        {"sub", CloudTestEnv::unique("g").toStdString()},
        {"email",
         CloudTestEnv::uniqueEmail().toStdString()}}.dump());
    await(c.auth().signInWithGoogle(google, "google-access-" + CloudTestEnv::unique("t")));
    // The access token's random tail is not kept, so its fixed prefix is searched for instead.
    secrets << google << "google-access-";
    // The password-reset code the emulator made for the address.
    HttpRequest codes;
    codes.url = QUrl(env.auth.origin() + "/emulator/v1/projects/" + EmulatorPorts::get().projectId + "/oobCodes");
    const HttpResponse listed = await(env.http->sendOnce(codes));
    // Parsing with exceptions off turns a body that is not JSON into a discarded value, which
    // is_object() rejects.
    const Json oob = Json::parse(listed.body.toStdString(), nullptr, false);
    if (oob.is_object() && oob.contains("oobCodes"))
      for (const auto& code : oob["oobCodes"])
        if (code.value("email", "") == email.toLower().toStdString())
          secrets << QString::fromStdString(code.value("oobCode", ""));
  }
  // Restored before the search, so nothing logged from here on can grow the list while it is being
  // walked.
  qInstallMessageHandler(previous);
  EXPECT_GT(captured().size(), 0);  // there was something to search
  for (const QString& secret : secrets) {
    ASSERT_FALSE(secret.isEmpty());
    for (const QString& line : captured()) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
  }
  // Searches for the query parameter's name, which catches a key in a logged URL whatever its
  // value.
  for (const QString& line : captured()) EXPECT_FALSE(line.contains("key=")) << line.toStdString();
}

namespace {

// Answers 200 to every request on 127.0.0.1 and keeps each request's head.
struct HeadServer {
  QTcpServer server;
  QList<QByteArray> heads;
  // The handlers capture this, so the object must stay where it was built. Listening without a
  // port lets the system choose one, which origin() reads back.
  HeadServer() {
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* c = server.nextPendingConnection()) {
        // A head may arrive in several reads, so each connection gathers its bytes in its own
        // buffer, which lives as long as the handler holding it.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(c, &QTcpSocket::readyRead, c, [this, c, buffer] {
          *buffer += c->readAll();
          // For "GET / HTTP/1.1\r\nA: b\r\n\r\n" the blank line is found at 20, so the kept head
          // ends with "a: b" and has no closing line break. Lower-casing lets tests compare header
          // names, whose case carries no meaning.
          const qsizetype end = buffer->indexOf("\r\n\r\n");
          if (end < 0) return;
          heads << buffer->left(end).toLower();
          c->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          // Closes only after the answer written above has gone out.
          c->disconnectFromHost();
        });
        QObject::connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
      }
    });
  }
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
};

}  // namespace

// The transport sends a sealed backend's key to that backend's origins and to no other
// address, another loopback port included.
TEST(CloudTransport, TheBackendsKeyGoesToItsOwnOriginsOnly) {
  RunnerTimers timers;
  HttpTransport http(timers, true, 1);
  HeadServer backend, other;
  CloudEmulators sealed = CloudEmulators::onHost("127.0.0.1", 9, backend.server.serverPort(), 9, 9);
  // Set before the backend is put into keyedBackends, which takes a copy; a later change here
  // would not reach the transport.
  sealed.key = QByteArray(64, 'd');
  http.keyedBackends = {sealed};
  for (HeadServer* s : {&backend, &other}) {
    HttpRequest r;
    r.url = QUrl(s->origin() + "/v1/x");
    EXPECT_EQ(await(http.sendOnce(r)).status, 200);
    ASSERT_EQ(s->heads.size(), 1);
  }
  // The leading line break pins the match to the start of a header line. The check on the other
  // server looks for the name alone, so an empty header would fail it too.
  EXPECT_TRUE(backend.heads[0].contains("\r\nx-kestrove-backend-key: " + QByteArray(64, 'd')));
  EXPECT_FALSE(other.heads[0].contains("x-kestrove-backend-key"));
}

namespace {

// Adds whole pieces until the size is reached, so the result can run over by less than one piece:
// the 25-byte interim answer repeated to 1048576 bytes gives 41944 pieces, 1048600 bytes. The
// piece must not be empty, or the loop never ends.
QByteArray repeated(const QByteArray& piece, qsizetype bytes) {
  QByteArray out;
  while (out.size() < bytes) out += piece;
  return out;
}

}  // namespace

// What libcurl hands the head callback (heads, interim answers, trailers) is bounded, and an
// answer whose length does not read, or that has no status line, is refused saying so.
TEST(CloudTransport, HeadsTrailersAndLengthsThatDoNotReadAreRefusedWithTheirReason) {
  RunnerTimers timers;
  HttpTransport http(timers, true, 1);
  using F = HttpResponse::Failure;
  // Stops after the last chunk's size line, without the blank line that ends the message, so a
  // case can append trailers. The padded case never adds that blank line, so only the bound can
  // end it.
  const QByteArray chunkedOk = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n";
  struct Case {
    const char* what;
    QByteArray answer;
    F failure;
    const char* error;  // the start of the error; the body when it answers
  };
  // Repeating one length is harmless because the values agree; 5 and 3 disagree whether they come
  // in two headers or in one. The overflowing length has 23 digits, while a signed 64-bit number
  // holds at most 19.
  const Case cases[] = {
      {"a trailer", chunkedOk + "X-Checksum: 1\r\n\r\n", F::none, "ok"},
      {"the same length twice", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello", F::none,
       "hello"},
      {"trailer lines past the bound", chunkedOk + repeated("X-Pad: " + QByteArray(1000, 'p') + "\r\n", 2 << 20),
       F::tooLarge, "the answer's head and trailers passed"},
      {"interim answers past the bound", repeated("HTTP/1.1 100 Continue\r\n\r\n", 1 << 20), F::tooLarge,
       "the answer's head and trailers passed"},
      {"two lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 3\r\n\r\nhello", F::other,
       "the answer gives two different lengths"},
      {"two lengths in one header", "HTTP/1.1 200 OK\r\nContent-Length: 5, 3\r\n\r\nhello", F::other,
       "the answer gives two different lengths"},
      {"a length that overflows", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nhello", F::other,
       "the answer's length does not read"},
      {"no status line", "hello there\r\n\r\n", F::other, "the answer has no HTTP status line"},
  };
  // One transport serves every case, so a refused answer must not spoil the request after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawAnswerServer server;
    server.answer = c.answer;
    HttpRequest r;
    r.url = server.url();
    r.timeout = std::chrono::seconds(20);
    const HttpResponse answer = await(http.sendOnce(r));
    EXPECT_EQ(answer.failure, c.failure) << answer.error.toStdString();
    if (c.failure == F::none) {
      EXPECT_EQ(answer.status, 200);
      EXPECT_EQ(answer.body, QByteArray(c.error));
    } else {
      // Only the start is compared, which leaves the rest of the message free to carry details.
      EXPECT_TRUE(answer.error.startsWith(QString::fromLatin1(c.error))) << answer.error.toStdString();
    }
  }
}
