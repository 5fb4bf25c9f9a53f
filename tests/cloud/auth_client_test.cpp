#include "cloud_env.h"
#include "core/utils/json.h"
#include "fakes/file_secure_storage.h"
#include "plugins/cloud/auth_client.h"

#include <QTemporaryDir>

namespace {

struct AuthFixture : ::testing::Test {
  void SetUp() override { REQUIRE_EMULATORS(); }
  CloudTestEnv env;
  QTemporaryDir dir;
  FileSecureStorage keychain{dir.filePath("keychain.json")};
  std::unique_ptr<AuthClient> make() {
    return std::make_unique<AuthClient>(env.config(), *env.http, env.clock, env.clock, &keychain);
  }
};

}  // namespace

TEST(AuthErrors, ServerMessagesMapToClientCodes) {
  struct Case {
    int status;
    const char* body;
    HttpResponse::Failure failure;
    const char* code;
  };
  using F = HttpResponse::Failure;
  const Case cases[] = {
      {400, R"({"error":{"message":"EMAIL_EXISTS"}})", F::none, "email-already-in-use"},
      {400, R"({"error":{"message":"EMAIL_NOT_FOUND"}})", F::none, "user-not-found"},
      {400, R"({"error":{"message":"INVALID_PASSWORD"}})", F::none, "wrong-password"},
      {400, R"({"error":{"message":"INVALID_LOGIN_CREDENTIALS"}})", F::none, "invalid-credential"},
      {400, R"({"error":{"message":"USER_DISABLED"}})", F::none, "user-disabled"},
      {400, R"({"error":{"message":"INVALID_EMAIL"}})", F::none, "invalid-email"},
      {400, R"({"error":{"message":"MISSING_EMAIL"}})", F::none, "missing-email"},
      {400, R"({"error":{"message":"WEAK_PASSWORD : Password should be at least 6 characters"}})", F::none,
       "weak-password"},
      {400, R"({"error":{"message":"TOO_MANY_ATTEMPTS_TRY_LATER"}})", F::none, "too-many-requests"},
      {400, R"({"error":{"message":"TOKEN_EXPIRED"}})", F::none, "user-token-expired"},
      {400, R"({"error":{"message":"CREDENTIAL_TOO_OLD_LOGIN_AGAIN"}})", F::none, "requires-recent-login"},
      {400, R"({"error":{"message":"UNAUTHORIZED_DOMAIN"}})", F::none, "unauthorized-continue-uri"},
      {429, "", F::none, "too-many-requests"},
      {503, "<html>", F::none, "network-request-failed"},
      {400, "not json", F::none, "internal-error"},
      {0, "", F::dropped, "network-request-failed"},
      {0, "", F::timeout, "network-request-failed"},
  };
  for (const auto& c : cases) {
    HttpResponse r;
    r.status = c.status;
    r.body = c.body;
    r.failure = c.failure;
    EXPECT_EQ(AuthClient::errorFrom(r).code(), QString(c.code)) << c.body;
  }
}

TEST(AuthErrors, ClaimsDecodeFromTheTokensMiddlePart) {
  // {"user_id":"u1","firebase":{"sign_in_provider":"password"}}
  const QString payload =
      QString::fromLatin1(QByteArray(R"({"user_id":"u1","firebase":{"sign_in_provider":"password"}})")
                              .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  EXPECT_EQ(AuthClient::decodeClaims("e30." + payload + ".")["user_id"], "u1");
  EXPECT_EQ(AuthClient::decodeClaims("two.parts"), Json::object());
  EXPECT_EQ(AuthClient::decodeClaims("a.!!!.c"), Json::object());
}

TEST_F(AuthFixture, SignUpSignInAndStaySignedInAcrossRestarts) {
  const QString email = CloudTestEnv::uniqueEmail();
  auto auth = make();
  std::vector<std::pair<CloudUserEvent, std::optional<CloudUser>>> events;
  auth->setUserListener([&](CloudUserEvent k, const std::optional<CloudUser>& u) { events.push_back({k, u}); });
  const CloudUser made = await(auth->signUp(email, "secret-pass-1"));
  EXPECT_EQ(made.email, email.toLower());
  EXPECT_TRUE(made.providerIds.contains("password"));
  ASSERT_EQ(events.size(), 3u);  // sign-in state, user, token
  EXPECT_EQ(events[0].first, CloudUserEvent::authState);
  EXPECT_EQ(events[0].second->uid, made.uid);

  // The same address again: taken; a wrong password: refused.
  EXPECT_EQ(failureCode<CloudAuthError>(auth->signUp(email, "secret-pass-1")), "email-already-in-use");
  const QString wrong = failureCode<CloudAuthError>(auth->signInWithPassword(email, "nope-nope"));
  EXPECT_TRUE(wrong == "wrong-password" || wrong == "invalid-credential") << wrong.toStdString();

  // Only the account id and the refresh token are kept, never the password.
  const QByteArray kept = keychain.rawFile();
  EXPECT_TRUE(kept.contains(made.uid.toUtf8()));
  EXPECT_FALSE(kept.contains("secret-pass-1"));
  EXPECT_FALSE(kept.contains(email.toUtf8()));

  // A new client on the same keychain signs the account back in.
  auto again = make();
  await(again->restore());
  ASSERT_TRUE(again->currentUser());
  EXPECT_EQ(again->currentUser()->uid, made.uid);
  EXPECT_EQ(again->currentUser()->email, email.toLower());
  EXPECT_FALSE(await(again->idToken()).token.isEmpty());

  await(again->signOut());
  EXPECT_FALSE(again->currentUser());
  auto third = make();
  await(third->restore());
  EXPECT_FALSE(third->currentUser());
}

TEST_F(AuthFixture, TokenIsRefreshedBeforeItExpiresOnTheClock) {
  auto auth = make();
  await(auth->signUp(CloudTestEnv::uniqueEmail(), "secret-pass-1"));
  const IdTokenResult first = await(auth->idToken());
  EXPECT_EQ(first.signInProvider, "password");
  EXPECT_EQ(first.claims.get()["user_id"], auth->currentUser()->uid.toStdString());
  int tokenEvents = 0;
  auth->setUserListener(
      [&](CloudUserEvent k, const std::optional<CloudUser>&) { tokenEvents += k == CloudUserEvent::idToken; });
  const int refreshesBefore = env.auth.seen.filter("/token").size();
  // Held while well before expiry: no refresh.
  env.clock.advance(std::chrono::minutes(30));
  EXPECT_EQ(await(auth->idToken()).token, first.token);
  EXPECT_EQ(env.auth.seen.filter("/token").size(), refreshesBefore);
  // Five minutes before expiry the timer refreshes on its own.
  env.clock.advance(std::chrono::minutes(26));
  spinUntil([&] { return env.auth.seen.filter("/token").size() > refreshesBefore && tokenEvents > 0; });
  EXPECT_EQ(env.auth.seen.filter("/token").size(), refreshesBefore + 1);
  const IdTokenResult second = await(auth->idToken());
  EXPECT_GT(second.expirationTime, first.expirationTime);
  EXPECT_GE(tokenEvents, 1);
}

TEST_F(AuthFixture, GoogleSignInThroughTheIdpStandIn) {
  auto auth = make();
  const QString sub = CloudTestEnv::unique("g");
  const QString idToken = QString::fromStdString(
      Json{{"sub", sub.toStdString()}, {"email", (sub + "@gmail.com").toStdString()}, {"email_verified", true}}.dump());
  const CloudUser u = await(auth->signInWithGoogle(idToken, {}));
  EXPECT_TRUE(u.providerIds.contains("google.com"));
  EXPECT_EQ(await(auth->idToken()).signInProvider, "google.com");
  // A Google account on an address that already signs in with a password.
  const QString email = CloudTestEnv::uniqueEmail();
  await(auth->signUp(email, "secret-pass-1"));
  const QString other = QString::fromStdString(Json{
      {"sub", CloudTestEnv::unique("g").toStdString()},
      {"email", email.toStdString()},
      {"email_verified", true}}.dump());
  const QString code = failureCode<CloudAuthError>(auth->signInWithGoogle(other, {}));
  EXPECT_TRUE(code == "account-exists-with-different-credential" || code.isEmpty()) << code.toStdString();
}

TEST_F(AuthFixture, ProfileChangesAndAccountDeletion) {
  auto auth = make();
  const QString email = CloudTestEnv::uniqueEmail();
  await(auth->signUp(email, "secret-pass-1"));
  await(auth->updateProfile(QString("Rig Hand"), std::nullopt));
  await(auth->reload());
  EXPECT_EQ(auth->currentUser()->displayName, "Rig Hand");
  await(auth->sendEmailVerification(std::nullopt));
  await(auth->sendPasswordReset(email, ActionCodeSettings{"https://example.com/", false}));
  await(auth->deleteAccount());
  EXPECT_FALSE(auth->currentUser());
  const QString gone = failureCode<CloudAuthError>(auth->signInWithPassword(email, "secret-pass-1"));
  EXPECT_TRUE(gone == "user-not-found" || gone == "invalid-credential") << gone.toStdString();
}
