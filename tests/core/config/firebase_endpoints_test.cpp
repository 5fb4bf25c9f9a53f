/*
 * Checks how function addresses, request headers and user-facing error texts are built from a
 * project, a region and an optional source of translated texts. The configuration and the text
 * source are static state shared by the whole process, so the fixture sets a known project before
 * each of its tests and clears both afterwards. The header and error-body cases use plain TEST
 * because they need no project.
 */
#include "core/config/firebase_endpoints.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace {

class FirebaseEndpointsTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so no test runs on against a
  // project that was refused.
  void SetUp() override {
    ASSERT_TRUE(FirebaseEndpoints::setConfig({QStringLiteral("kestrove-app"), QStringLiteral("europe-west1")}));
  }
  // Without this, the translated or empty text source set by one test would still answer in the
  // next.
  void TearDown() override {
    FirebaseEndpoints::setConfig({});
    FirebaseEndpoints::setGatewayTextSource({});
  }
};

// The host is made of region, project and the fixed domain, and the function name is the whole
// path.
TEST_F(FirebaseEndpointsTest, FunctionAddressOnTheRegionalHost) {
  const QUrl url = FirebaseEndpoints::function(QStringLiteral("appStats"));
  EXPECT_EQ(url.toString(), QStringLiteral("https://europe-west1-kestrove-app.cloudfunctions.net/appStats"));
  EXPECT_FALSE(url.hasQuery());
}

// The value "a+b&c=d #1" holds the characters that would otherwise end a parameter, split name
// from value or start a fragment.
TEST_F(FirebaseEndpointsTest, QueryParametersAreKeptAndEncoded) {
  const QUrl url = FirebaseEndpoints::function(QStringLiteral("aichatLink"),
                                               {{QStringLiteral("chat"), QStringLiteral("a+b&c=d #1")},
                                                {QStringLiteral("lang"), QStringLiteral("\u0639\u0631")}});
  ASSERT_TRUE(url.isValid());
  EXPECT_EQ(url.path(), QStringLiteral("/aichatLink"));
  const QUrlQuery q(url);
  // Full decoding is asked for because the default may leave some characters as percent sequences,
  // which would not equal the plain text passed in.
  EXPECT_EQ(q.queryItemValue(QStringLiteral("chat"), QUrl::FullyDecoded), QStringLiteral("a+b&c=d #1"));
  EXPECT_EQ(q.queryItemValue(QStringLiteral("lang"), QUrl::FullyDecoded), QStringLiteral("\u0639\u0631"));
  // An unescaped "&" would have cut the chat value in two and given a third item.
  EXPECT_EQ(q.queryItems().size(), 2);
  // "+" must travel encoded: servers read a bare "+" as a space.
  EXPECT_TRUE(url.toString(QUrl::FullyEncoded).contains(QStringLiteral("a%2Bb%26c%3Dd%20%231")));
}

// The name goes straight into the path, so a slash, "?" or "#" would change which address is
// called. Letters outside ASCII are refused as well; the last check shows that digits, "_" and "-"
// pass.
TEST_F(FirebaseEndpointsTest, NamesThatAreNotFunctionNamesGiveNoAddress) {
  for (const QString& bad : {QString(), QStringLiteral("../admin"), QStringLiteral("a/b"), QStringLiteral("x?y=1"),
                             QStringLiteral("f#g"), QStringLiteral("name with space"), QStringLiteral("\u00E9t\u00E9")})
    EXPECT_TRUE(FirebaseEndpoints::function(bad).isEmpty()) << bad.toStdString();
  EXPECT_FALSE(FirebaseEndpoints::function(QStringLiteral("files_request-Upload2")).isEmpty());
}

TEST_F(FirebaseEndpointsTest, UnconfiguredOrBadProjectGivesNoAddress) {
  FirebaseEndpoints::setConfig({});
  EXPECT_FALSE(FirebaseEndpoints::isConfigured());
  EXPECT_TRUE(FirebaseEndpoints::function(QStringLiteral("appStats")).isEmpty());
  EXPECT_FALSE(FirebaseEndpoints::setConfig({QStringLiteral("evil.com/x"), QStringLiteral("us-central1")}));
  // An "@" in the region would turn what stands before it into user information and leave
  // "x-ok-project.cloudfunctions.net" as the host.
  EXPECT_FALSE(FirebaseEndpoints::setConfig({QStringLiteral("ok-project"), QStringLiteral("Us@x")}));
  EXPECT_FALSE(FirebaseEndpoints::isConfigured());
  // With the region left out, us-central1 is used.
  EXPECT_TRUE(FirebaseEndpoints::setConfig({QStringLiteral("ok-project")}));
  EXPECT_EQ(FirebaseEndpoints::function(QStringLiteral("f")).host(),
            QStringLiteral("us-central1-ok-project.cloudfunctions.net"));
}

TEST(FirebaseEndpoints, Headers) {
  using H = FirebaseEndpoints::Headers;
  const H client{{QStringLiteral("X-Kestrove-Client"), QStringLiteral("windows")},
                 {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
  EXPECT_EQ(FirebaseEndpoints::appCheckHeaders(), client);
  // The lists are compared in order, so Authorization has to come first and the two client headers
  // after it.
  H auth{{QStringLiteral("Authorization"), QStringLiteral("Bearer eyJ.abc-_.sig")}};
  auth += client;
  EXPECT_EQ(FirebaseEndpoints::authenticatedHeaders(QStringLiteral("eyJ.abc-_.sig")), auth);
  // a token can never split the header
  EXPECT_EQ(FirebaseEndpoints::authenticatedHeaders(QStringLiteral("abc\r\nX-Evil: 1")).first().second,
            QStringLiteral("Bearer abcX-Evil:1"));
}

// The message may be the "error" text itself or the "message" inside an "error" object. It is
// trimmed, and one that is blank after trimming counts as none.
TEST(FirebaseEndpoints, ErrorMessageFrom) {
  const struct {
    const char* body;
    const char* message;  // nullptr: none
  } cases[] = {
      {R"({"error":"  Quota exceeded \n"})", "Quota exceeded"},
      {R"({"error":{"message":" Not allowed ","status":"PERMISSION_DENIED"}})", "Not allowed"},
      {R"({"error":"   "})", nullptr},
      {R"({"error":{"message":"  "}})", nullptr},
      {R"({"error":{"code":5}})", nullptr},
      {R"({"error":42})", nullptr},
      {R"({"message":"x"})", nullptr},
      {"<html><body>502 Bad Gateway</body></html>", nullptr},
      {R"(["error","x"])", nullptr},
      {"", nullptr},
      {R"({"error":"unterminated)", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = FirebaseEndpoints::errorMessageFrom(QString::fromUtf8(c.body));
    // A null message needs its own branch: QString::fromUtf8(nullptr) gives an empty string, which
    // does not equal an empty optional.
    if (!c.message) EXPECT_FALSE(got.has_value()) << c.body;
    else EXPECT_EQ(got, QString::fromUtf8(c.message)) << c.body;
  }
}

// For 401 and 429 the fixed text wins even when the server sent a message. For 500 the trimmed
// server message is shown, unless it is blank or names a model or its maker; then the general text
// with the status number takes its place.
TEST_F(FirebaseEndpointsTest, GatewayErrorMessage) {
  const auto msg = [](int status, std::optional<QString> m) {
    return FirebaseEndpoints::gatewayErrorMessage(status, m);
  };
  EXPECT_EQ(msg(401, QStringLiteral("token bad")),
            QStringLiteral("Your sign-in has expired. Please sign in again to continue."));
  EXPECT_EQ(msg(403, std::nullopt),
            QStringLiteral("Kestrove AI access verification failed for this app build. Install the latest verified "
                           "build or contact Kestrove support."));
  EXPECT_EQ(msg(404, std::nullopt),
            QStringLiteral("The Kestrove AI service is not deployed for this app build. Install the latest version or "
                           "contact Kestrove support."));
  EXPECT_EQ(msg(429, QStringLiteral("slow down")),
            QStringLiteral("Many requests at once. Vessio will continue in a moment."));
  EXPECT_EQ(msg(500, QStringLiteral("  Upstream timed out  ")), QStringLiteral("Upstream timed out"));
  EXPECT_EQ(msg(500, std::nullopt), QStringLiteral("The AI service returned an error (500)."));
  EXPECT_EQ(msg(502, QStringLiteral("   ")), QStringLiteral("The AI service returned an error (502)."));
  for (const QString& leak :
       {QStringLiteral("Anthropic overloaded"), QStringLiteral("GEMINI quota"), QStringLiteral("OpenAI: rate"),
        QStringLiteral("model gpt-4o failed"), QStringLiteral("claude-3 busy"), QStringLiteral("Google API error")})
    EXPECT_EQ(msg(500, leak), QStringLiteral("The AI service returned an error (500).")) << leak.toStdString();
}

TEST_F(FirebaseEndpointsTest, GatewayTextsComeFromTheInstalledSource) {
  // Starting from the English set leaves the other texts filled, so just the two replaced here
  // differ.
  FirebaseEndpoints::setGatewayTextSource([] {
    auto t = FirebaseEndpoints::GatewayErrorTexts::english();
    t.busy = QStringLiteral("Beaucoup de demandes.");
    t.serviceError = [](int s) { return QStringLiteral("Erreur (%1).").arg(s); };
    return t;
  });
  EXPECT_EQ(FirebaseEndpoints::gatewayErrorMessage(429, std::nullopt), QStringLiteral("Beaucoup de demandes."));
  EXPECT_EQ(FirebaseEndpoints::gatewayErrorMessage(503, std::nullopt), QStringLiteral("Erreur (503)."));
  // Nothing is filled in this set, neither the plain texts nor the serviceError callable. The
  // English wording has to step in for both, which the 401 and 500 checks cover.
  FirebaseEndpoints::setGatewayTextSource([] { return FirebaseEndpoints::GatewayErrorTexts{}; });  // an empty source
  EXPECT_EQ(FirebaseEndpoints::gatewayErrorMessage(401, std::nullopt),
            QStringLiteral("Your sign-in has expired. Please sign in again to continue."));
  EXPECT_EQ(FirebaseEndpoints::gatewayErrorMessage(500, std::nullopt),
            QStringLiteral("The AI service returned an error (500)."));
}

}  // namespace
