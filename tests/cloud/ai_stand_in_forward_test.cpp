// The AI stand-in at the functions origin: it answers the AI functions itself and passes
// every other path on to the real functions emulator, token and body as they came.

#include "cloud_env.h"
#include "support/ai_stand_in.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

struct Answer {
  int status = 0;
  QJsonObject body;
};

Answer post(QNetworkAccessManager& net, const QString& url, const QByteArray& body, const QString& token = {}) {
  QNetworkRequest r{QUrl(url)};
  r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  if (!token.isEmpty()) r.setRawHeader("Authorization", "Bearer " + token.toLatin1());
  QNetworkReply* reply = net.post(r, body);
  EXPECT_TRUE(spinUntil([&] { return reply->isFinished(); }, 90));
  Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
           QJsonDocument::fromJson(reply->readAll()).object()};
  reply->deleteLater();
  return a;
}

}  // namespace

TEST(AiStandIn, ForwardsPathsWithoutARuleToTheFunctionsEmulator) {
  REQUIRE_EMULATORS();
  CloudTestEnv env;
  QTemporaryDir dir;
  TestClient c(env, dir.path());
  const QString uid = c.signUp();
  const QString token = await(c.client->auth()->idToken()).token;

  AiStandIn stand;
  stand.projectId = EmulatorPorts::get().projectId;
  stand.forwardTo(env.functions.origin(), EmulatorPorts::get().key);
  stand.serveChatLinks();
  QNetworkAccessManager net;

  // The emulator's own callable, reached through the stand-in, sees the caller.
  const Answer echo = post(net, stand.origin() + stand.functionPath("echo"), R"({"data":{"x":1}})", token);
  EXPECT_EQ(echo.status, 200);
  EXPECT_EQ(echo.body.value("result").toObject().value("uid").toString(), uid);
  EXPECT_EQ(echo.body.value("result").toObject().value("data").toObject().value("x").toInt(), 1);
  // Its refusals come back as the emulator gave them.
  EXPECT_EQ(post(net, stand.origin() + stand.functionPath("whoami"), R"({"data":null})").status, 401);

  // An AI function is the stand-in's: the emulator has none.
  const Answer link = post(net, stand.origin() + stand.functionPath("aichatLink"),
                           R"({"action":"set","sessionId":"s1","chatId":"c1"})", token);
  EXPECT_EQ(link.status, 200);
  EXPECT_TRUE(stand.links.value(uid).contains("s1"));

  ASSERT_EQ(stand.requests.size(), 3);
  EXPECT_TRUE(stand.requests[0].forwarded);
  EXPECT_TRUE(stand.requests[1].forwarded);
  EXPECT_FALSE(stand.requests[2].forwarded);
}

TEST(AiStandIn, AnUnreachableEmulatorAnswers502) {
  AiStandIn stand;
  stand.forwardTo(QStringLiteral("http://127.0.0.1:9"));  // nothing listens on the discard port
  QNetworkAccessManager net;
  EXPECT_EQ(post(net, stand.origin() + stand.functionPath("echo"), "{}").status, 502);
  stand.stop();
  EXPECT_EQ(stand.openConnections(), 0);
}
