#include "core/config/app_http.h"
#include "core/config/external_links.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/url_launcher.h"
#include "core/cloud/cloud_start.h"
#include "fakes/data_layer_env.h"
#include "support/event_loop.h"
#include "support/stand_in_server.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

using namespace std::chrono_literals;

namespace {

void emulatorMode(bool on) {
  CloudOptions o;
  o.projectId = "demo-kestrove";
  if (on) o.emulators = CloudEmulators::onHost("127.0.0.1", 9, 9, 9, 9);
  CloudStart::setOptions(o);
}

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
  CloudStart::resetForTesting();
}
