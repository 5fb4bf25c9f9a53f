#include "core/auth/google_desktop_sign_in.h"
#include "core/config/app_http.h"
#include "core/platform/plugin_registry.h"
#include "core/cloud/cloud_start.h"
#include "fakes/data_layer_env.h"
#include "support/event_loop.h"
#include "support/google_stand_in.h"
#include "support/loopback_cloud.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTcpSocket>

using namespace std::chrono_literals;

namespace {

// The desktop flow against Google's two endpoints on 127.0.0.1 and a test browser.
class GoogleSignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    useLoopbackCloud();
    AppSettings::setForTesting(google.settings());
    browser = std::make_shared<TestBrowser>();
    PluginRegistry::instance().add<UrlLauncher>("url_launcher", browser);
  }
  void TearDown() override {
    AppSettings::setForTesting(std::nullopt);
    CloudStart::resetForTesting();
  }

  // Runs the flow to its end: the tokens, or the failure's reason ("" when it answered).
  struct Outcome {
    std::optional<GoogleDesktopTokens> tokens;
    QString failure;
  };
  Outcome signIn() {
    Outcome o;
    try {
      o.tokens = loop::run(GoogleDesktopSignIn::run(env.clock));
    } catch (const GoogleDesktopSignInException& e) {
      o.failure = e.reason();
    }
    return o;
  }
  quint16 redirectPort() const {
    return static_cast<quint16>(QUrl(google.lastConsentQuery.value("redirect_uri")).port());
  }
  static bool refuses(quint16 port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    loop::until(
        [&] { return s.state() == QAbstractSocket::ConnectedState || s.state() == QAbstractSocket::UnconnectedState; },
        5);
    return s.state() != QAbstractSocket::ConnectedState;
  }

  DataLayerEnv env;
  GoogleStandIn google;
  std::shared_ptr<TestBrowser> browser;
};

}  // namespace

TEST(GoogleSignInPieces, ChallengeIsTheRfc7636VectorAndRandomTextsUseTheUnreservedSet) {
  EXPECT_EQ(GoogleDesktopSignIn::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const QString verifier = GoogleDesktopSignIn::randomText(64);
  EXPECT_EQ(verifier.size(), 64);
  EXPECT_EQ(GoogleDesktopSignIn::codeChallenge(verifier).size(), 43);
  const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  QSet<QChar> seen;
  for (int i = 0; i < 200; ++i)
    for (QChar c : GoogleDesktopSignIn::randomText(24)) {
      EXPECT_TRUE(alphabet.contains(c)) << QString(c).toStdString();
      seen.insert(c);
    }
  EXPECT_EQ(seen.size(), 66);  // 4800 draws reach every character
  EXPECT_NE(GoogleDesktopSignIn::randomText(24), GoogleDesktopSignIn::randomText(24));
}

TEST(GoogleSignInPieces, PagesSayWhatHappenedInEnglishAndArabic) {
  const QString ok = QString::fromUtf8(GoogleDesktopSignIn::page(true));
  const QString notOk = QString::fromUtf8(GoogleDesktopSignIn::page(false));
  EXPECT_TRUE(ok.contains("You are signed in. You can close this tab and go back to Kestrove."));
  EXPECT_TRUE(ok.contains(QString::fromUtf8("تم تسجيل الدخول")));
  EXPECT_TRUE(notOk.contains("Sign-in did not finish. Close this tab and try again in Kestrove."));
  EXPECT_TRUE(notOk.contains("dir=\"rtl\""));
  EXPECT_TRUE(ok.contains("#0d2f55"));
  EXPECT_EQ(GoogleDesktopSignIn::cleanReason("bad\r\nSet-Cookie: x\x01"), "badSet-Cookie: x");
  EXPECT_EQ(GoogleDesktopSignIn::cleanReason(QString(500, 'e')).size(), GoogleDesktopSignIn::kReasonChars + 1);
}

TEST(GoogleSignInPieces, QueryParsingNeverFailsOnRandomTargets) {
  auto* random = QRandomGenerator::global();
  const QByteArray pieces[] = {"?", "&", "=", "%", "%2", "%zz", "code", "error", "state", "#", "+", "\xff", "\x00"};
  for (int round = 0; round < 3000; ++round) {
    QByteArray target = "/";
    const int n = random->bounded(40);
    for (int i = 0; i < n; ++i) {
      if (random->bounded(3) == 0) target += char(random->bounded(256));
      else target += pieces[random->bounded(int(std::size(pieces)))];
    }
    const auto q = LoopbackAnswer::queryOf(target);
    EXPECT_LE(q.size(), 32);
  }
  const auto q = LoopbackAnswer::queryOf("/?code=4%2Fabc&state=s1&code=second&error&=x#frag&code=z");
  EXPECT_EQ(q.value("code"), "4/abc");  // the first value counts
  EXPECT_EQ(q.value("state"), "s1");
  EXPECT_TRUE(q.contains("error"));
  EXPECT_EQ(q.size(), 3);
}

TEST_F(GoogleSignIn, TheWholeFlowGivesGooglesTokensAndLogsNoSecret) {
  LogCapture log;
  const Outcome o = signIn();
  ASSERT_TRUE(o.failure.isEmpty()) << o.failure.toStdString();
  ASSERT_TRUE(o.tokens);
  EXPECT_TRUE(google.problems.isEmpty()) << google.problems.join("; ").toStdString();
  EXPECT_EQ(google.consentKeys, QStringList({"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                             "code_challenge_method", "state", "prompt"}));
  EXPECT_EQ(google.lastConsentQuery.value("code_challenge").size(), 43);
  EXPECT_TRUE(o.tokens->idToken.contains("google-user-1"));
  EXPECT_EQ(o.tokens->accessToken, QString("ya29.test"));
  // The browser's icon request was not the answer; the page told the truth. The sign-in
  // ends once the code is in, so the browser may still be reading the page.
  ASSERT_TRUE(loop::until([&] { return browser->finished; }, 20));
  EXPECT_EQ(browser->iconStatus, 404);
  EXPECT_EQ(browser->pageStatus, 200);
  EXPECT_TRUE(browser->page.contains("You are signed in"));
  EXPECT_TRUE(refuses(redirectPort()));
  const QString all = log.lines().join("\n");
  for (const QString& secret : {google.clientSecret, google.lastCode, QString("ya29.test"), o.tokens->idToken})
    EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
}

TEST_F(GoogleSignIn, ConsentAnswersOtherThanAGrantedCode) {
  struct Case {
    GoogleStandIn::Consent consent;
    bool refusedIsNull;
    QString failure;
    bool ignored = false;  // not this sign-in's answer: the listening goes on
  };
  const Case cases[] = {
      {GoogleStandIn::Consent::deny, true, ""},
      {GoogleStandIn::Consent::otherError, false, "invalid_scopeSet-Cookie: x"},  // control characters dropped
      {GoogleStandIn::Consent::wrongState, false, "", true},
      {GoogleStandIn::Consent::noState, false, "", true},
  };
  for (const Case& c : cases) {
    google.consent = c.consent;
    google.exchanges = 0;
    browser->finished = false;
    if (c.ignored) {
      // An answer without the state sent ends nothing: the sign-in waits for its own
      // answer (here none comes, so it ends empty at the time limit).
      auto run = loop::start(GoogleDesktopSignIn::run(env.clock));
      ASSERT_TRUE(loop::until([&] { return browser->finished; }, 5));
      EXPECT_TRUE(browser->page.contains("Sign-in did not finish")) << int(c.consent);
      QCoreApplication::processEvents();
      EXPECT_FALSE(run->done());
      EXPECT_FALSE(refuses(redirectPort()));
      env.clock.advance(GoogleDesktopSignIn::kAnswerWait);
      EXPECT_FALSE(run->get());
      EXPECT_EQ(google.exchanges, 0);
      EXPECT_TRUE(refuses(redirectPort()));
      continue;
    }
    const Outcome o = signIn();
    EXPECT_FALSE(o.tokens);
    EXPECT_EQ(o.failure, c.failure);
    loop::until([&] { return browser->finished; }, 5);
    // The page never says "signed in" for an answer the app does not take.
    EXPECT_TRUE(browser->page.contains("Sign-in did not finish")) << int(c.consent);
    EXPECT_EQ(google.exchanges, 0);
    EXPECT_TRUE(refuses(redirectPort()));
  }
}

TEST_F(GoogleSignIn, TokenAnswersThatCannotBeUsed) {
  google.omitIdToken = true;
  EXPECT_EQ(signIn().failure, "no ID token in the answer");
  google.omitIdToken = false;
  google.omitAccessToken = true;
  const Outcome noAccess = signIn();
  ASSERT_TRUE(noAccess.tokens);
  EXPECT_FALSE(noAccess.tokens->accessToken);
  google.omitAccessToken = false;
  google.tokenStatus = 500;
  EXPECT_EQ(signIn().failure, "token exchange 500: {\"error\":\"server_error\"}");
}

TEST_F(GoogleSignIn, ABrowserThatDoesNotOpenFailsAndReleasesThePort) {
  browser->opens = false;
  EXPECT_EQ(signIn().failure, "the browser did not open");
  EXPECT_TRUE(refuses(redirectPort()));
}

TEST_F(GoogleSignIn, NoAnswerIn300SecondsIsNullAndThePortRefuses) {
  browser->followRedirect = false;  // the user never finishes in the browser
  auto run = loop::start(GoogleDesktopSignIn::run(env.clock));
  ASSERT_TRUE(loop::until([&] { return browser->finished; }));
  const quint16 port = redirectPort();
  EXPECT_FALSE(refuses(port));
  env.clock.advance(299s);
  QCoreApplication::processEvents();
  EXPECT_FALSE(run->done());
  env.clock.advance(1s);
  EXPECT_FALSE(run->get());
  EXPECT_TRUE(refuses(port));
}

TEST_F(GoogleSignIn, TheListenerBoundsWhatABrowserOrAnyoneElseSends) {
  LoopbackAnswer listener("s1", env.clock);
  ASSERT_TRUE(listener.listen());
  auto exchange = [&](const QByteArray& bytes) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, listener.port());
    if (!s.waitForConnected(2000)) return QByteArray("refused");
    s.write(bytes);
    QByteArray got;
    loop::until(
        [&] {
          got += s.readAll();
          return s.state() == QAbstractSocket::UnconnectedState;
        },
        10);
    return got;
  };
  EXPECT_TRUE(exchange("GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 404"));
  EXPECT_TRUE(exchange("\x16\x03\x01 not http at all\r\n\r\n").startsWith("HTTP/1.1 400"));
  // A request line of 1 MB: cut off after 16 KiB, with a 431 when the client still reads.
  const QByteArray huge = exchange("GET /?" + QByteArray(1 << 20, 'a') + " HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(huge.isEmpty() || huge.startsWith("HTTP/1.1 431")) << huge.left(40).toStdString();
  // A flood: no more than the limit is held open at once.
  std::vector<std::unique_ptr<QTcpSocket>> flood;
  for (int i = 0; i < 40; ++i) {
    flood.push_back(std::make_unique<QTcpSocket>());
    flood.back()->connectToHost(QHostAddress::LocalHost, listener.port());
  }
  loop::until(
      [&] {
        int settled = 0;
        for (auto& s : flood)
          settled += s->state() == QAbstractSocket::ConnectedState || s->state() == QAbstractSocket::UnconnectedState;
        return settled == 40;
      },
      5);
  QCoreApplication::processEvents();
  // Silent connections are let go after 10 seconds.
  env.clock.advance(LoopbackAnswer::kIdle);
  EXPECT_TRUE(loop::until(
      [&] {
        for (auto& s : flood)
          if (s->state() != QAbstractSocket::UnconnectedState) return false;
        return true;
      },
      5));
  EXPECT_FALSE(listener.answer());
  // The first code ends the listening; a second finds the port closed.
  EXPECT_TRUE(exchange("GET /?code=c1&state=s1 HTTP/1.1\r\n\r\n").contains("You are signed in"));
  ASSERT_TRUE(listener.answer());
  EXPECT_EQ(listener.answer()->value("code"), "c1");
  EXPECT_EQ(exchange("GET /?code=c2&state=s1 HTTP/1.1\r\n\r\n"), "refused");
}

// Only an answer with the state the sign-in sent ends it: a code or an error from
// anyone else on the machine (a local process, a stale tab) gets the "did not finish"
// page and the listener goes on waiting for the real one.
TEST_F(GoogleSignIn, AnswersWithoutTheStateSentEndNothing) {
  LoopbackAnswer listener("s1", env.clock);
  ASSERT_TRUE(listener.listen());
  auto exchange = [&](const QByteArray& target) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, listener.port());
    if (!s.waitForConnected(2000)) return QByteArray("refused");
    s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray got;
    loop::until(
        [&] {
          got += s.readAll();
          return s.state() == QAbstractSocket::UnconnectedState;
        },
        10);
    return got;
  };
  for (const QByteArray& forged :
       {QByteArray("/?error=access_denied"), QByteArray("/?error=access_denied&state=s2"),
        QByteArray("/?error=invalid_request&state="), QByteArray("/?code=c0&state=S1"), QByteArray("/?code=c0")}) {
    const QByteArray page = exchange(forged);
    EXPECT_TRUE(page.startsWith("HTTP/1.1 400")) << forged.toStdString();
    EXPECT_TRUE(page.contains("Sign-in did not finish")) << forged.toStdString();
    EXPECT_FALSE(listener.answer()) << forged.toStdString();
  }
  EXPECT_TRUE(exchange("/?code=c1&state=s1").contains("You are signed in"));
  ASSERT_TRUE(listener.answer());
  EXPECT_EQ(listener.answer()->value("code"), "c1");
}
