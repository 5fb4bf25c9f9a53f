#include "core/config/app_http.h"
#include "core/config/external_links.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/url_launcher.h"
#include "core/cloud/cloud_start.h"
#include "fakes/data_layer_env.h"
#include "support/event_loop.h"
#include "support/stand_in_server.h"
#include "support/loopback_cloud.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <future>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Reads a request and closes the connection without a word.
struct DroppingServer {
  QTcpServer server;
  DroppingServer() {
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
      while (QTcpSocket* s = server.nextPendingConnection())
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
          s->readAll();
          s->abort();
        });
    });
    server.listen(QHostAddress::LocalHost, 0);
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x?token=secret").arg(server.serverPort())); }
};

AppHttpError::Kind failureOf(AppHttpRequest r, DataLayerEnv& env, std::chrono::milliseconds advance = 0ms) {
  auto run = loop::start(AppHttp::send(std::move(r), env.clock));
  if (advance > 0ms) env.clock.advance(advance);
  try {
    run->get();
  } catch (const AppHttpError& e) {
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains("secret")) << e.what();  // never the query
    return e.kind();
  }
  ADD_FAILURE() << "the call answered";
  return AppHttpError::Kind::refused;
}

class Launcher final : public UrlLauncher {
 public:
  QList<QUrl> opened;
  bool open(const QUrl& url) override {
    opened << url;
    return true;
  }
};

}  // namespace

TEST(AppHttpAddresses, HttpsAnywherePlainHttpOnlyToLoopbackInEmulatorMode) {
  emulatorMode(false);
  EXPECT_TRUE(AppHttp::allows(QUrl("https://kestrove.example/downloads/windows.json")));
  EXPECT_FALSE(AppHttp::allows(QUrl("http://127.0.0.1:5001/x")));
  emulatorMode(true);
  EXPECT_TRUE(AppHttp::allows(QUrl("http://127.0.0.1:5001/x")));
  EXPECT_TRUE(AppHttp::allows(QUrl("http://[::1]:5001/x")));
  for (const char* refused : {"http://localhost:5001/x", "http://127.0.0.1.example/x", "http://10.0.0.2/x",
                              "ftp://127.0.0.1/x", "file:///etc/passwd", "https://user:pw@kestrove.example/"})
    EXPECT_FALSE(AppHttp::allows(QUrl(refused))) << refused;
  CloudStart::resetForTesting();
}

TEST(AppHttpAddresses, LinksOpenOnlyForWebAndMailAddresses) {
  DataLayerEnv env;
  auto launcher = std::make_shared<Launcher>();
  PluginRegistry::instance().add<UrlLauncher>("url_launcher", launcher);
  emulatorMode(false);
  EXPECT_TRUE(ExternalLinks::open(QUrl("https://kestrove.example/download.html")));
  EXPECT_TRUE(ExternalLinks::open(QUrl("mailto:support@kestrove.example")));
  for (const char* refused :
       {"http://127.0.0.1:8080/", "http://kestrove.example/", "file:///C:/Windows/system32/calc.exe",
        "javascript:alert(1)", "kestrove-admin://wipe", "mailto:"})
    EXPECT_FALSE(ExternalLinks::open(QUrl(refused))) << refused;
  emulatorMode(true);
  EXPECT_TRUE(ExternalLinks::open(QUrl("http://127.0.0.1:8080/")));
  EXPECT_EQ(launcher->opened.size(), 3);
  PluginRegistry::instance().clear();
  EXPECT_FALSE(ExternalLinks::open(QUrl("https://kestrove.example/")));  // no launcher: not opened
  CloudStart::resetForTesting();
}

// The sealed local backend's key goes with every call to one of its origins and with no
// other: a server on another loopback port never sees it.
TEST(AppHttpCalls, TheBackendsKeyGoesToItsOwnOriginsOnly) {
  DataLayerEnv env;
  StandInServer backend, other;
  for (StandInServer* s : {&backend, &other})
    s->handler = [](const StandInServer::Request&) -> StandInServer::Reply { return {200, "text/plain", "ok", {}}; };
  CloudOptions o;
  o.projectId = "demo-kestrove";
  o.emulators = CloudEmulators::onHost("127.0.0.1", 9, 9, 9, backend.port());
  o.emulators->key = QByteArray(64, 'c');
  CloudStart::setOptions(o);
  for (StandInServer* s : {&backend, &other}) {
    AppHttpRequest r;
    r.url = QUrl(s->origin() + "/fn");
    EXPECT_EQ(loop::run(AppHttp::send(r, env.clock)).status, 200);
    ASSERT_EQ(s->requests.size(), 1);
  }
  EXPECT_EQ(backend.requests[0].headers.value("x-kestrove-backend-key"), QByteArray(64, 'c'));
  EXPECT_FALSE(other.requests[0].headers.contains("x-kestrove-backend-key"));
  CloudStart::resetForTesting();
}

TEST(AppHttpCalls, StatusesPassAndEveryFailureIsBounded) {
  DataLayerEnv env;
  emulatorMode(true);
  StandInServer server;
  server.handler = [](const StandInServer::Request& r) -> StandInServer::Reply {
    if (r.path == "/big") return {200, "application/json", QByteArray(70000, 'x'), {}};
    if (r.path == "/moved") return {302, "text/plain", "", {{"Location", "https://elsewhere.example/"}}};
    return {503, "application/json", "{\"error\":\"busy\"}", {}};
  };
  AppHttpRequest r;
  r.method = "POST";
  r.url = QUrl(server.origin() + "/fn");
  r.body = "{}";
  r.headers = {{"X-Kestrove-Client", "windows"}};
  const AppHttpAnswer busy = loop::run(AppHttp::send(r, env.clock));
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.body, "{\"error\":\"busy\"}");
  EXPECT_EQ(server.requests.last().headers.value("x-kestrove-client"), "windows");
  r.url = QUrl(server.origin() + "/moved");
  EXPECT_EQ(loop::run(AppHttp::send(r, env.clock)).status, 302);  // not followed
  EXPECT_EQ(server.requests.size(), 2);

  r.url = QUrl(server.origin() + "/big");
  r.maxBytes = 64 * 1024;
  EXPECT_EQ(failureOf(r, env), AppHttpError::Kind::tooLarge);
  DroppingServer dropping;
  r.url = dropping.url();
  EXPECT_EQ(failureOf(r, env), AppHttpError::Kind::network);
  SilentServer silent;
  r.url = QUrl(silent.origin() + "/x?token=secret");
  r.timeout = 15s;
  EXPECT_EQ(failureOf(r, env, 15s), AppHttpError::Kind::timeout);
  r.url = QUrl("http://kestrove.example/x?token=secret");
  EXPECT_EQ(failureOf(r, env), AppHttpError::Kind::refused);
  // A call's connection counts as open from its making to its end, whichever way it ended
  // (what a test's teardown waits on before it takes a fake away).
  EXPECT_EQ(AppHttp::openConnections(), 0);
  r.url = QUrl(silent.origin() + "/x");
  auto waiting = loop::start(AppHttp::send(r, env.clock));
  EXPECT_EQ(AppHttp::openConnections(), 1);
  env.clock.advance(15s);
  EXPECT_THROW(waiting->get(), AppHttpError);
  EXPECT_EQ(AppHttp::openConnections(), 0);
  CloudStart::resetForTesting();
}

namespace {

// Sends a huge answer from a thread of its own, as fast as the client takes it, once told
// to; a send that stays blocked half a second means the client has stopped reading.
struct HoseServer {
  int listener = -1;
  int port = 0;
  std::atomic<bool> asked{false};
  std::promise<void> go;
  std::future<qint64> sent;
  std::thread thread;

  HoseServer(bool announced, qint64 size) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    std::promise<qint64> result;
    sent = result.get_future();
    thread = std::thread([this, announced, size, result = std::move(result), started = go.get_future()]() mutable {
      const int c = ::accept(listener, nullptr, nullptr);
      char request[4096];
      (void)::recv(c, request, sizeof request, 0);
      asked = true;
      started.wait();
      const timeval limit{0, 500000};
      ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      const std::string head = announced ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n"
                                         : std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
      (void)::send(c, head.data(), head.size(), MSG_NOSIGNAL);
      const std::string piece =
          announced ? std::string(1 << 16, 'x') : "10000\r\n" + std::string(1 << 16, 'x') + "\r\n";
      qint64 out = 0;
      while (out < size) {
        const ssize_t n = ::send(c, piece.data(), piece.size(), MSG_NOSIGNAL);
        if (n <= 0) break;  // held back, or the client went
        out += n;
      }
      result.set_value(out);
      ::close(c);
    });
  }
  ~HoseServer() {
    thread.join();
    ::close(listener);
  }
};

struct StreamRead {
  int status = 0;
  QByteArray body;
  std::optional<AppHttpError::Kind> failure;
};
QCoro::Task<StreamRead> readStream(AppHttpRequest r, Timers& timers, AppHttpStream::Limits limits = {}) {
  StreamRead out;
  try {
    auto opening = AppHttpStream::open(std::move(r), limits, timers);
    auto stream = co_await opening;
    out.status = stream->status();
    auto all = stream->readAll(1 << 20);
    out.body = co_await all;
  } catch (const AppHttpError& e) {
    out.failure = e.kind();
  }
  co_return out;
}

}  // namespace

// An answer past the cap is not read on: the client holds the server back at about the cap
// (and what the kernel buffers), even while the app's thread is busy elsewhere, and the call
// fails as too large. Announced or not, 64 MB never land in memory.
TEST(AppHttpCalls, AnAnswerPastTheCapIsNotReadOn) {
  DataLayerEnv env;
  emulatorMode(true);
  for (const bool announced : {false, true}) {
    SCOPED_TRACE(announced ? "with its length" : "chunked");
    const qint64 size = 64ll << 20;
    HoseServer server(announced, size);
    AppHttpRequest r;
    r.url = QUrl(QStringLiteral("http://127.0.0.1:%1/big").arg(server.port));
    r.maxBytes = 256 * 1024;
    auto call = loop::start(AppHttp::send(r, env.clock));
    ASSERT_TRUE(loop::until([&] { return server.asked.load(); }));
    // The app's thread stays away while the server sends: only Qt's own reader runs.
    server.go.set_value();
    const qint64 sent = server.sent.get();
    EXPECT_LT(sent, 16ll << 20);
    try {
      call->get();
      ADD_FAILURE() << "the call answered";
    } catch (const AppHttpError& e) {
      EXPECT_EQ(e.kind(), AppHttpError::Kind::tooLarge);
    }
  }
  CloudStart::resetForTesting();
}

// A stream reads the answer as the server framed it, and a body cut short of its framing,
// chunked or not, is a dropped connection, never a body that ended.
TEST(AppHttpStreams, AnswersAreReadAsFramedAndACutBodyIsADrop) {
  DataLayerEnv env;
  emulatorMode(true);
  const QByteArray big(70 * 1024, 'h');
  struct Case {
    const char* what;
    QByteArray answer;
    int status;
    QByteArray body;
    std::optional<AppHttpError::Kind> failure;
  };
  const Case cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 200, "ok", {}},
      {"chunked with an extension and a trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;x=y\r\nok\r\n3\r\n!!!\r\n0\r\nTrailer: v\r\n\r\n",
       200,
       "ok!!!",
       {}},
      {"until the close", "HTTP/1.0 200 OK\r\n\r\nabc", 200, "abc", {}},
      {"an interim answer first",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 1\r\n\r\n!",
       201,
       "!",
       {}},
      {"no body for 204", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", 204, "", {}},
      {"a chunked body cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", 0, "",
       AppHttpError::Kind::network},
      {"a body shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhel", 0, "",
       AppHttpError::Kind::network},
      {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n", 0, "",
       AppHttpError::Kind::network},
      {"a head that is no answer", "SSH-2.0-OpenSSH\r\n\r\n", 0, "", AppHttpError::Kind::network},
      {"a head past 64 KiB", "HTTP/1.1 200 OK\r\nX-Big: " + big + "\r\n\r\n", 0, "", AppHttpError::Kind::network},
      // Each of these fails at once: the clock never moves here, so no limit ends them.
      {"a first line past 64 KiB that never ends", "HTTP/1.1 200 " + big, 0, "", AppHttpError::Kind::network},
      {"a head cut in a line", "HTTP/1.1 200 OK\r\nX-Rig: Dee", 0, "", AppHttpError::Kind::network},
      {"a chunk size line past 1 KiB",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray(1030, '0') + "5\r\nhello\r\n0\r\n\r\n", 0,
       "", AppHttpError::Kind::network},
      {"a chunked body cut in a size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n5", 0,
       "", AppHttpError::Kind::network},
      // A length is plain decimal digits and a chunk size plain hex digits: what a reader
      // before or behind this one could take for another number is no answer.
      {"a length with a sign", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nhello", 0, "",
       AppHttpError::Kind::network},
      {"a length in hex", "HTTP/1.1 200 OK\r\nContent-Length: 0x5\r\n\r\nhello", 0, "", AppHttpError::Kind::network},
      {"a length with a blank inside", "HTTP/1.1 200 OK\r\nContent-Length: 5 5\r\n\r\nhello", 0, "",
       AppHttpError::Kind::network},
      {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello", 0, "",
       AppHttpError::Kind::network},
      {"a chunk size with 0x", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n", 0, "",
       AppHttpError::Kind::network},
      {"a chunk size with a sign", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n+5\r\nhello\r\n0\r\n\r\n", 0,
       "", AppHttpError::Kind::network},
      {"a chunk size after a blank", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n 5\r\nhello\r\n0\r\n\r\n", 0,
       "", AppHttpError::Kind::network},
      {"a chunk size with a blank before its extension",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5 ;x\r\nhello\r\n0\r\n\r\n",
       200,
       "hello",
       {}},
      // Interim answers count toward the head's bound, and trailers have one of their own.
      {"interim answers past 64 KiB",
       [] {
         QByteArray a;
         while (a.size() <= 64 * 1024) a += "HTTP/1.1 100 Continue\r\n\r\n";
         return a + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
       }(),
       0, "", AppHttpError::Kind::network},
      {"trailers past 64 KiB",
       [] {
         QByteArray a = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n";
         while (a.size() <= 70 * 1024) a += "X-Pad: " + QByteArray(500, 'p') + "\r\n";
         return a + "\r\n";
       }(),
       0, "", AppHttpError::Kind::network},
      {"a coding other than chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
       0, "", AppHttpError::Kind::network},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawAnswerServer server;
    server.answer = c.answer;
    AppHttpRequest r;
    r.url = server.url();
    const StreamRead read = loop::run(readStream(r, env.clock));
    EXPECT_EQ(read.failure, c.failure);
    if (c.failure) continue;
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.body, c.body);
  }
  // A header that would end the line and start another is refused before anything goes out.
  RawAnswerServer server;
  AppHttpRequest r;
  r.url = server.url();
  r.headers = {{"Authorization", "Bearer t\r\nX-Admin: 1"}};
  EXPECT_EQ(loop::run(readStream(r, env.clock)).failure, AppHttpError::Kind::refused);
  CloudStart::resetForTesting();
}

// Over TLS a stream talks only to a server whose certificate the machine trusts for the
// host it asked for.
TEST(AppHttpStreams, OverTlsOnlyATrustedServerAnswers) {
  if (QStandardPaths::findExecutable("openssl").isEmpty()) GTEST_SKIP() << "openssl is not installed";
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "Qt has no TLS backend here";
  DataLayerEnv env;
  QTemporaryDir dir;
  QProcess openssl;
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir.filePath("key.pem"), "-out",
                            dir.filePath("cert.pem"), "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                            "subjectAltName=IP:127.0.0.1"});
  ASSERT_TRUE(openssl.waitForFinished(30000));
  ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
  QFile certFile(dir.filePath("cert.pem")), keyFile(dir.filePath("key.pem"));
  ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
  const QSslCertificate cert(certFile.readAll());
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(cert);
  tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
  QSslServer server;
  server.setSslConfiguration(tls);
  QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server] {
    while (QTcpSocket* s = server.nextPendingConnection()) {
      QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
        if (!s->readAll().contains("\r\n\r\n")) return;
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nContent-Length: 12\r\n\r\ndata: hi\n\n\n\n");
        s->disconnectFromHost();
      });
    }
  });
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  AppHttpRequest r;
  r.method = "POST";
  r.body = "{}";
  r.url = QUrl(QStringLiteral("https://127.0.0.1:%1/stream").arg(server.serverPort()));
  EXPECT_EQ(loop::run(readStream(r, env.clock)).failure, AppHttpError::Kind::network);

  // The same server once the machine trusts its certificate.
  const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
  QSslConfiguration trusting = before;
  trusting.addCaCertificate(cert);
  QSslConfiguration::setDefaultConfiguration(trusting);
  const StreamRead read = loop::run(readStream(r, env.clock));
  QSslConfiguration::setDefaultConfiguration(before);
  EXPECT_FALSE(read.failure.has_value());
  EXPECT_EQ(read.status, 200);
  EXPECT_EQ(read.body, "data: hi\n\n\n\n");
}

namespace {

// Holds each connection open and writes to it only when the test says, so that a test can
// move the fake clock between a server's bytes.
struct TricklingServer {
  QTcpServer server;
  QPointer<QTcpSocket> client;
  bool asked = false;
  TricklingServer() {
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) {
        client = s;
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          if (s->readAll().contains("\r\n\r\n")) asked = true;
        });
      }
    });
    server.listen(QHostAddress::LocalHost, 0);
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/s").arg(server.serverPort())); }
  // Writes and lets the client read it.
  void send(const QByteArray& bytes) {
    if (!client) return;
    client->write(bytes);
    loop::until([&] { return !client || client->bytesToWrite() == 0; }, 5);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};

}  // namespace

// With a silence limit and no head limit, interim answers, a head that trickles in and
// trailers for ever still end the call: they are no progress, and they count against a head
// limit that is the silence limit. A body that keeps coming is progress and goes on.
TEST(AppHttpStreams, InterimAnswersSlowHeadsAndEndlessTrailersEndOnTheSilenceLimit) {
  DataLayerEnv env;
  emulatorMode(true);
  const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* what;
    QByteArray first;   // at once
    QByteArray repeat;  // once a second of the fake clock, for a minute
    std::optional<AppHttpError::Kind> failure;
  };
  const Case cases[] = {
      {"interim answers", "", "HTTP/1.1 100 Continue\r\n\r\n", AppHttpError::Kind::timeout},
      {"a head a byte a second", "HTTP/1.1 200 OK\r\nX-Slow: ", "x", AppHttpError::Kind::timeout},
      {"trailer lines", chunkedHead + "2\r\nok\r\n0\r\n", "X-More: 1\r\n", AppHttpError::Kind::timeout},
      {"a body that keeps coming", chunkedHead, "1\r\nx\r\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TricklingServer server;
    AppHttpRequest r;
    r.url = server.url();
    auto read = loop::start(readStream(r, env.clock, AppHttpStream::Limits{std::nullopt, 5s}));
    ASSERT_TRUE(loop::until([&] { return server.asked; }));
    server.send(c.first);
    for (int second = 0; second < 60 && !read->done(); ++second) {
      env.clock.advance(1s);
      server.send(c.repeat);
    }
    if (c.failure) {
      ASSERT_TRUE(read->done()) << "still reading after a minute";
      EXPECT_EQ(read->get().failure, c.failure);
    } else {
      EXPECT_FALSE(read->done());
      if (server.client) server.client->write("0\r\n\r\n");
      const StreamRead done = read->get();
      EXPECT_FALSE(done.failure.has_value());
      EXPECT_EQ(done.body.size(), 60);
    }
  }
  CloudStart::resetForTesting();
}
