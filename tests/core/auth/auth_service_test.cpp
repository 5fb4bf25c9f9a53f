/*
 * Checks sign-in, account e-mails and the admin flag against a fake cloud session, with a local
 * server answering for the cloud functions and a clock moved by hand. Token claims and message
 * tables are tested first as plain functions, then the service through the Auth fixture, where a
 * call goes to the function first and falls back to the fake client on failure. The Admin fixture
 * instead forwards the session's token events to the app's streams, which drive the flag. Function
 * addresses, cloud options and the admin flag are process-wide, so the fixtures reset them after
 * each test.
 */
#include "core/auth/admin_access.h"
#include "core/auth/auth_service.h"
#include "core/auth/token_claims.h"
#include "core/config/firebase_endpoints.h"
#include "core/l10n/app_strings.h"
#include "core/cloud/cloud_start.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "l10n/cloud_client_texts.h"
#include "support/event_loop.h"
#include "support/stand_in_server.h"
#include "support/loopback_cloud.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace std::chrono_literals;

namespace {

// Encodes the way a token's parts are written: the URL alphabet and no trailing "=", so the
// decoder under test has to cope with the absent padding.
QString b64(const QByteArray& s) {
  return QString::fromLatin1(s.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
// Leaves the decoded claims unset, which forces the reader to take them from the token's own text.
IdTokenResult raw(const QString& token) {
  IdTokenResult r;
  r.token = token;
  return r;
}
// The opposite of raw(): the token text stays empty, so whatever a test reads can only have come
// from the decoded claims or the provider field.
IdTokenResult withClaims(const char* json, const QString& provider = {}) {
  IdTokenResult r;
  r.claims = Json::parse(json);
  r.signInProvider = provider;
  return r;
}

// The sign-in service against the fake client, with the cloud functions on a local
// stand-in that answers what each test says.
class Auth : public ::testing::Test {
 protected:
  void SetUp() override {
    useFunctionsStandIn(functions);
    cloud = env.signIn("u1");
    cloud.session->user->providerIds = {"password"};
    // Looks the answer up when the request arrives, by the last part of the path, so a test may
    // change status or bodies between two calls. A function with no entry answers 200 with "{}".
    functions.handler = [this](const StandInServer::Request& r) -> StandInServer::Reply {
      const QString name = r.path.section('/', -1);
      return {status.value(name, 200), "application/json", bodies.value(name, "{}"), {}};
    };
  }
  void TearDown() override {
    FirebaseEndpoints::setConfig({});
    CloudStart::resetForTesting();
  }
  // The fake session serves both as the session and as the sign-in client. Each call builds a new
  // service, so state seen across two calls lies outside it. The temporary lives until the end of
  // the statement, which is enough inside loop::run but not for a call that is started and awaited
  // later.
  AuthService service() { return AuthService(cloud.session.get(), cloud.session.get(), env.clock); }

  DataLayerEnv env;
  DataLayerEnv::Cloud cloud;
  StandInServer functions;
  // Keyed by function name, such as "sendAccountEmail", and not by the full path.
  QMap<QString, int> status;
  QMap<QString, QByteArray> bodies;
};

// Sign-in calls that never answer.
class SilentAuth final : public CloudAuth {
 public:
  // Nothing completes this, so a call that awaits it stays suspended and only a time limit can end
  // it.
  OneShot never;
  QCoro::Task<CloudUser> signUp(QString, QString) override {
    co_await never;
    co_return CloudUser{};
  }
  QCoro::Task<CloudUser> signInWithPassword(QString, QString) override {
    co_await never;
    co_return CloudUser{};
  }
  // Unlike the two e-mail calls above, this one returns at once with an empty user, so it cannot
  // be used to test a time limit.
  QCoro::Task<CloudUser> signInWithGoogle(QString, QString) override { co_return CloudUser{}; }
  QCoro::Task<void> signOut() override { co_return; }
  void setLanguageCode(QString) override {}
  QCoro::Task<void> sendEmailVerification(std::optional<ActionCodeSettings>) override { co_return; }
  QCoro::Task<void> sendSignInLink(QString, ActionCodeSettings) override { co_return; }
  QCoro::Task<void> sendPasswordReset(QString, std::optional<ActionCodeSettings>) override { co_return; }
  QCoro::Task<void> updateProfile(std::optional<QString>, std::optional<QString>) override { co_return; }
  QCoro::Task<void> updatePassword(QString) override { co_return; }
  QCoro::Task<void> deleteAccount() override { co_return; }
};

// Runs the task to its end and turns a CloudAuthError into its code. An empty string means that
// the call succeeded; an exception of another type passes through and fails the test.
template <typename T>
QString codeOf(QCoro::Task<T> task) {
  try {
    loop::run(std::move(task));
  } catch (const CloudAuthError& e) {
    return e.code();
  }
  return {};
}

}  // namespace

TEST(TokenClaims, DecodedClaimsFirstThenTheRawTokensMiddlePart) {
  const QString payload = b64(R"({"admin":true,"firebase":{"sign_in_provider":"google.com"}})");
  struct Case {
    IdTokenResult token;
    const char* expected;
  };
  // Only a token of exactly three parts whose middle one decodes to a JSON object gives claims.
  // Each other shape gives an empty object instead of an exception, so callers can look up a claim
  // without checking first.
  const Case cases[] = {
      {withClaims(R"({"emailConfirmed":true})"), R"({"emailConfirmed":true})"},
      {raw("h." + payload + ".s"), R"({"admin":true,"firebase":{"sign_in_provider":"google.com"}})"},
      {raw("h." + b64("{\"a\":1}") + ".s"), R"({"a":1})"},  // "=" restored by the decoder
      {raw("h." + payload), "{}"},                          // two parts
      {raw("h." + payload + ".s.t"), "{}"},                 // four parts
      {raw("h.!!!.s"), "{}"},                               // not base64url
      {raw("h." + b64("[1,2]") + ".s"), "{}"},              // not an object
      {raw("h." + b64("\xff\xfe{") + ".s"), "{}"},          // not UTF-8 JSON
      {raw(""), "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(tokenClaims(c.token), Json::parse(c.expected)) << c.token.token.toStdString();
  // With no provider field set, the name is taken from firebase.sign_in_provider inside the token;
  // the next line shows the field itself being used when it is filled.
  EXPECT_EQ(tokenSignInProvider(raw("h." + payload + ".s")), QString("google.com"));
  EXPECT_EQ(tokenSignInProvider(withClaims("{}", "password")), QString("password"));
  // Here "firebase" is a string where an object is expected; the nested lookup has to give no
  // provider rather than throw.
  EXPECT_FALSE(tokenSignInProvider(withClaims(R"({"firebase":"google.com"})")));
}

TEST(TokenClaims, RandomTokensNeverThrow) {
  auto* random = QRandomGenerator::global();
  for (int round = 0; round < 3000; ++round) {
    // Lengths run from 0 to 59, so empty input is among those tried.
    QByteArray bytes(random->bounded(60), Qt::Uninitialized);
    for (auto& c : bytes) c = char(random->bounded(256));
    QString token = QString::fromLatin1(bytes);
    // Odd rounds wrap the bytes as the middle part of a well-formed token, so they get past the
    // splitting and base64 steps and reach the JSON parser. Even rounds try the bytes as the whole
    // token.
    if (round % 2) token = "x." + b64(bytes) + ".y";
    const Json claims = tokenClaims(raw(token));
    // There is no try block: an exception would leave the loop and fail the test, and this line
    // adds that the result is an object even for nonsense.
    EXPECT_TRUE(claims.is_object());
  }
}

TEST(AuthMessages, ConfirmationByClaimsAndBothMessageTables) {
  // The app's own emailConfirmed claim is enough with any provider tried here. email_verified
  // counts for a password sign-in but not for a Google one, as the third check shows.
  EXPECT_TRUE(AuthService::hasConfirmedEmail(withClaims(R"({"emailConfirmed":true})", "google.com")));
  EXPECT_TRUE(AuthService::hasConfirmedEmail(withClaims(R"({"email_verified":true})", "password")));
  EXPECT_FALSE(AuthService::hasConfirmedEmail(withClaims(R"({"email_verified":true})", "google.com")));
  // The text "true" is not the boolean true, so a claim of the wrong type confirms nothing.
  EXPECT_FALSE(
      AuthService::hasConfirmedEmail(withClaims(R"({"emailConfirmed":"true","email_verified":false})", "password")));

  const AppLocalizations& en = AppStrings::english();
  const std::pair<const char*, const char*> auth[] = {
      {"network-request-failed", "No connection. Check your internet and try again."},
      {"too-many-requests", "Too many attempts. Please wait a few minutes and try again."},
      {"invalid-credential", "Wrong email or password."},
      {"invalid-login-credentials", "Wrong email or password."},
      {"wrong-password", "Wrong email or password."},
      {"user-not-found", "Wrong email or password."},
      {"user-disabled", "This account has been disabled. Use Contact us for help."},
      {"invalid-email", "Enter a valid email address."},
      {"missing-email", "Enter a valid email address."},
      {"weak-password", "Choose a stronger password."},
      {"operation-not-allowed", "Something went wrong. Please try again."},
  };
  // Runs before any cloud options are set below, because the text for network-request-failed
  // depends on the backend in use.
  for (const auto& [code, text] : auth) EXPECT_EQ(authErrorMessageForCode(en, code), text) << code;
  // On the local backend a failed connection most often means it is still starting.
  CloudOptions local;
  local.apiKey = local.appId = "local-backend";
  local.projectId = "demo-kestrove";
  local.emulators = CloudEmulators::onHost("127.0.0.1", 9101, 9102, 9103, 9104);
  CloudStart::setOptions(local);
  // The same code as in the table above now gives another text, since the options name a local
  // backend. The reset that follows restores the ordinary wording for the checks after it.
  EXPECT_EQ(authErrorMessageForCode(en, "network-request-failed"), cloudClientTexts(en).localBackendNotAnswering());
  EXPECT_TRUE(cloudClientTexts(en).localBackendNotAnswering().contains("half a minute"));
  CloudStart::resetForTesting();
  // The exception's type decides, not its text: a runtime_error that happens to say
  // "weak-password" gets the general message, while a CloudAuthError with that code gets the
  // specific one.
  EXPECT_EQ(authErrorMessage(en, std::make_exception_ptr(std::runtime_error("weak-password"))),
            "Something went wrong. Please try again.");
  EXPECT_EQ(authErrorMessage(en, std::make_exception_ptr(CloudAuthError("weak-password", "x"))),
            "Choose a stronger password.");

  const std::pair<const char*, const char*> google[] = {
      {"network-request-failed", "No connection to Google. Check your internet and try again."},
      {"account-exists-with-different-credential",
       "This email already has a Kestrove account. Log in with your email and password, then you can use Google next "
       "time."},
      {"user-disabled", "This account has been disabled. Use Contact us for help."},
      {"too-many-requests", "Too many attempts. Wait a minute and try again."},
      {"internal-error", "Google sign-in did not finish. Try again, or log in with your email and password."},
  };
  for (const auto& [code, text] : google) EXPECT_EQ(googleSignInErrorMessageForCode(code), text) << code;
  EXPECT_TRUE(googleSignInErrorMessageForCode("unauthorized-domain").endsWith("Open the app there and try again."));
  // An error that is no CloudAuthError is treated like an empty code, so both must lead to the
  // same fallback text.
  EXPECT_EQ(googleSignInErrorMessage(std::make_exception_ptr(std::runtime_error("flow failed"))),
            googleSignInErrorMessageForCode(""));
}

TEST_F(Auth, SignUpWithAnAddressInUseSignsInOnlyWithItsPassword) {
  loop::run(service().signUpWithEmail("hand@rig.com", "secret-1"));
  loop::run(cloud.session->signOut());
  // The address is already in use, but the password is the right one, so signing up becomes
  // signing in. The capital H does not make a second account, and the returned address is the
  // stored one.
  const CloudUser again = loop::run(service().signUpWithEmail("Hand@rig.com", "secret-1"));
  EXPECT_EQ(again.email, "hand@rig.com");
  EXPECT_TRUE(cloud.session->user);
  // With a wrong password the caller gets the sign-up's own error, not the one from the sign-in
  // attempted after it.
  EXPECT_EQ(codeOf(service().signUpWithEmail("hand@rig.com", "wrong-pass")), "email-already-in-use");
  // A failure other than an address in use reaches the caller with its code unchanged.
  cloud.session->failWith = "weak-password";
  EXPECT_EQ(codeOf(service().signUpWithEmail("new@rig.com", "x")), "weak-password");
}

TEST_F(Auth, EverySignInCallIsCutAt20Seconds) {
  SilentAuth silent;
  // A named service, because the started call goes on using it after the statement that starts it.
  AuthService s(cloud.session.get(), &silent, env.clock);
  auto run = loop::start(s.signInWithEmail("a@b.c", "secret-1"));
  // The limit is measured on the fake clock, so no real time passes: at 19 seconds the call still
  // waits, and one more second makes the 20 that end it.
  env.clock.advance(19s);
  EXPECT_FALSE(run->done());
  env.clock.advance(1s);
  try {
    run->get();
    ADD_FAILURE() << "no time-out";
  } catch (const CloudAuthError& e) {
    // A time-out carries the same code as a lost connection, so the message tables need no entry
    // of their own for it.
    EXPECT_EQ(e.code(), "network-request-failed");
  }
}

TEST_F(Auth, AccountEmailsGoThroughTheFunctionFirst) {
  // Sent by the function: the client sends nothing itself.
  loop::run(service().sendVerificationEmail("ar"));
  EXPECT_TRUE(cloud.session->sentEmails.isEmpty());
  ASSERT_EQ(functions.requests.size(), 1);
  EXPECT_EQ(Json::parse(functions.requests[0].body.toStdString()), Json::parse(R"({"kind":"verify","lang":"ar"})"));
  // The verification request names no address in its body; the bearer token is what tells the
  // function whose account it concerns.
  EXPECT_TRUE(functions.requests[0].headers.value("authorization").startsWith("Bearer fake-token-u1"));
  // 500: the client's own e-mail in that language, with the continue address.
  status["sendAccountEmail"] = 500;
  loop::run(service().sendVerificationEmail("fr"));
  // Exactly one entry after two calls: the first went through the function alone, and only the 500
  // made the client send.
  EXPECT_EQ(cloud.session->sentEmails, QStringList({"verify u1@example.com"}));
  EXPECT_EQ(cloud.session->languageCode, "fr");
  // 429: a rate limit, and no e-mail at all.
  status["sendAccountEmail"] = 429;
  EXPECT_EQ(codeOf(service().sendVerificationEmail("en")), "too-many-requests");
  // Still one. Falling back after a 429 would send the e-mail that the limit has just refused.
  EXPECT_EQ(cloud.session->sentEmails.size(), 1);
  // A reset goes without a token and with the address.
  status["sendAccountEmail"] = 200;
  loop::run(service().sendPasswordResetEmail("Who@Rig.com", "es"));
  // Someone who forgot the password is not signed in, so the body has to carry the address, passed
  // on with its letters as typed.
  EXPECT_FALSE(functions.requests.last().headers.contains("authorization"));
  EXPECT_EQ(Json::parse(functions.requests.last().body.toStdString())["email"], "Who@Rig.com");
  // The client's own reset for an address without an account succeeds silently.
  status["sendAccountEmail"] = 503;
  // The 503 makes the service fall back to the client. There is no assertion because loop::run
  // would rethrow an error, and that alone would fail the test.
  loop::run(service().sendPasswordResetEmail("nobody@rig.com", "es"));
}

TEST_F(Auth, TheLastSentTimeIgnoresLetterCase) {
  env.clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC));
  cloud.session->user->email = "Driller@Rig.com";
  // Nothing has been sent yet, so there is no time to report. The lookup is static and finds what
  // a service object, gone by then, has recorded.
  EXPECT_FALSE(AuthService::lastConfirmationEmailSentAt("driller@rig.com"));
  loop::run(service().sendVerificationEmail("en"));
  EXPECT_TRUE(AuthService::lastConfirmationEmailSentAt("DRILLER@rig.com"));
  EXPECT_FALSE(AuthService::lastConfirmationEmailSentAt("other@rig.com"));
  EXPECT_EQ(env.prefs.getString(AuthService::kSentToKey), QString("driller@rig.com"));
}

TEST_F(Auth, OwnershipConfirmationRefreshesTheTokenOnlyWhenConfirmed) {
  bodies["confirmEmailOwnership"] = R"({"confirmed": false})";
  EXPECT_FALSE(loop::run(service().confirmEmailOwnership()));
  // A refresh fetches a token with the new claim, so it would be pointless while the answer is
  // still no.
  EXPECT_EQ(cloud.session->refreshes, 0);
  EXPECT_EQ(functions.requests.last().body, "{}");
  bodies["confirmEmailOwnership"] = R"({"confirmed": true})";
  EXPECT_TRUE(loop::run(service().confirmEmailOwnership()));
  EXPECT_EQ(cloud.session->refreshes, 1);
  // Anything but an object with a boolean true counts as not confirmed: text that is no JSON, an
  // array, and the word "true" as a string.
  for (const char* odd : {"not json", "[true]", R"({"confirmed":"true"})"}) {
    bodies["confirmEmailOwnership"] = odd;
    EXPECT_FALSE(loop::run(service().confirmEmailOwnership())) << odd;
  }
  // The body says confirmed but the status is 500; the status is decisive, so the body is not
  // believed.
  status["confirmEmailOwnership"] = 500;
  bodies["confirmEmailOwnership"] = R"({"confirmed": true})";
  EXPECT_FALSE(loop::run(service().confirmEmailOwnership()));
  // Still the single refresh from the confirmed answer: neither the odd bodies nor the failed call
  // added one.
  EXPECT_EQ(cloud.session->refreshes, 1);
}

TEST_F(Auth, AFunctionThatNeverAnswersFallsBackAfter20Seconds) {
  SilentServer silent;
  // The address is replaced both in the endpoint configuration and in the cloud options, so that
  // the two agree on the silent server. The options must already hold emulators, as the line that
  // changes their address dereferences them.
  FirebaseEndpoints::setConfig({"demo-kestrove", "us-central1", QUrl(silent.origin())});
  CloudOptions o = CloudStart::options();
  o.emulators->functions = QUrl(silent.origin());
  CloudStart::setOptions(o);
  // The service outlives the call: the call waits on it after this statement ends.
  AuthService auth = service();
  auto run = loop::startVoid(auth.sendVerificationEmail("en"));
  // The clock may move only once the request is really under way. Advanced earlier, the 20 seconds
  // could pass before the call had begun to wait for its answer.
  ASSERT_TRUE(loop::until([&] { return silent.accepted > 0; }));
  env.clock.advance(20s);
  run->get();
  // A time-out is handled like the 500 answer: the client sends its own e-mail, and the caller
  // sees no error.
  EXPECT_EQ(cloud.session->sentEmails, QStringList({"verify u1@example.com"}));
}

TEST_F(Auth, AContinueAddressTheServerRefusesIsDroppedOnce) {
  int calls = 0;
  std::vector<std::optional<ActionCodeSettings>> seen;
  // Fails whenever it is given an address and succeeds without one. The lambda and the locals it
  // refers to must outlive the coroutine, which holds because loop::run finishes it within this
  // test.
  AuthService::ContinueOperation op = [&](std::optional<ActionCodeSettings> s) -> QCoro::Task<void> {
    ++calls;
    seen.push_back(s);
    if (s) throw CloudAuthError("unauthorized-continue-uri", "not allowed");
    co_return;
  };
  loop::run(service().withContinueUrl(op));
  // Two calls, the first with settings and the second without. The refusal itself does not reach
  // the caller, since loop::run would have thrown it here.
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(seen[0]);
  EXPECT_FALSE(seen[1]);
}

// ---- the admin claim ----

namespace {
class Admin : public ::testing::Test {
 protected:
  // The flag is static, so it is cleared before the sign-in as well as after the test; a value
  // from an earlier test could otherwise pass for a result.
  void SetUp() override {
    AdminAccess::resetForTesting();
    cloud = env.signIn("staff");
    cloud.session->user->emailVerified = true;
    // The session's events reach the app's streams, as the start bridges them.
    cloud.session->setUserListener([](CloudUserEvent kind, const std::optional<CloudUser>& user) {
      // Only token events are passed on. An event of another kind from the session does not reach
      // the app's streams in these tests.
      if (kind == CloudUserEvent::idToken) emit CloudUserEvents::events().idTokenChanged(user);
    });
  }
  void TearDown() override { AdminAccess::resetForTesting(); }
  DataLayerEnv env;
  DataLayerEnv::Cloud cloud;
};

}  // namespace

TEST_F(Admin, OnlyABooleanTrueClaimOfAVerifiedAccountCounts) {
  struct Case {
    const char* claims;
    bool verified;
    // Expected flag. The first two rows carry the same claim and differ only in the verified
    // address, so the claim alone is not enough.
    bool admin;
  };
  const Case cases[] = {
      {R"({"admin":true})", true, true},
      {R"({"admin":true})", false, false},
      {R"({"admin":"true"})", true, false},
      {R"({"admin":1})", true, false},
      {R"({})", true, false},
  };
  for (const Case& c : cases) {
    cloud.session->claims = Json::parse(c.claims);
    // Set before the user is handed to refresh, which judges the verified state from the user and
    // the claim from the session's token.
    cloud.session->user->emailVerified = c.verified;
    loop::run(AdminAccess::refresh(cloud.session->user));
    EXPECT_EQ(AdminAccess::isAdmin().value(), c.admin) << c.claims << " verified " << c.verified;
  }
  loop::run(AdminAccess::refresh(std::nullopt));
  EXPECT_FALSE(AdminAccess::isAdmin().value());
}

TEST_F(Admin, FollowsTokenEventsOnceAndSignOutHasTheLastWord) {
  cloud.session->claims = Json::parse(R"({"admin":true})");
  AdminAccess::start();
  AdminAccess::start();  // subscribes once
  int refreshes = 0;
  // Counts change signals of the flag, not token reads; one sign-in has to give exactly one
  // although start() was called twice.
  QObject::connect(&AdminAccess::isAdmin(), &ChangeNotifier::changed, [&] { ++refreshes; });
  cloud.session->signInAs(cloud.session->user);
  loop::until([] { return AdminAccess::isAdmin().value(); });
  // The flag changes only after an asynchronous token read. The result of loop::until is not used,
  // so this line is what fails if the wait ends without the change.
  EXPECT_TRUE(AdminAccess::isAdmin().value());
  EXPECT_EQ(refreshes, 1);
  cloud.session->signInAs(std::nullopt);
  loop::until([] { return !AdminAccess::isAdmin().value(); });
  EXPECT_FALSE(AdminAccess::isAdmin().value());
}

TEST_F(Admin, ATokenReadThatEndsAfterASignOutDoesNotMakeAnAdmin) {
  // The staff token's read is held; meanwhile the account signs out.
  struct SlowSession final : CloudSession {
    FakeCloudSession* inner;
    OneShot release;
    std::optional<CloudUser> currentUser() const override { return inner->currentUser(); }
    QCoro::Task<IdTokenResult> idToken(bool force) override {
      // Holds the token read until the test completes release, and only then asks the inner
      // session, so the test decides which of two refreshes ends last.
      co_await release;
      auto t = inner->idToken(force);
      IdTokenResult r = co_await t;
      co_return r;
    }
    QCoro::Task<void> reload() override { co_return; }
    void setUserListener(UserListener) override {}
  };
  auto slow = std::make_shared<SlowSession>();
  slow->inner = cloud.session.get();
  // refresh receives a user but no session, so the slow one is put in the registry under "auth" to
  // be found there.
  PluginRegistry::instance().add<CloudSession>("auth", slow);
  cloud.session->claims = Json::parse(R"({"admin":true})");
  // A copy, so the held refresh keeps working for the staff account whatever happens to the
  // session's user.
  const CloudUser staff = *cloud.session->user;
  auto read = loop::startVoid(AdminAccess::refresh(staff));
  loop::run(AdminAccess::refresh(std::nullopt));  // the sign-out event, later but done first
  // The held read lands after the sign-out's event: the later event has decided.
  slow->release.complete();
  // Lets the held read run to its end, or rethrows its error. Its token still says admin, so the
  // false below can only come from the sign-out having been the later event.
  read->get();
  EXPECT_FALSE(AdminAccess::isAdmin().value());
}
