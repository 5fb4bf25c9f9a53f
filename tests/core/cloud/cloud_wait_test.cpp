// Every wait on the cloud client is bounded and explained: the wait view, the page wrapper,
// the account gate's dialog, the local backend's state file and the user's Retry.

#include "core/auth/account_gate.h"
#include "core/auth/app_owner.h"
#include "core/platform/plugin_registry.h"
#include "core/runtime/fake_clock.h"
#include "core/cloud/cloud_start.h"
#include "core/cloud/cloud_wait_view.h"
#include "core/cloud/firebase_ready.h"
#include "core/cloud/wait_for_firebase.h"
#include "fakes/dialog_host.h"
#include "fakes/memory_preferences.h"
#include "fakes/screen_shots.h"
#include "l10n/cloud_client_texts.h"
#include "core/l10n/localization_scope.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// A cloud core whose start fails until succeed is set. The attempt is counted before the throw, so
// calls includes the failures, while made turns true only after a start that worked.
class FailingCore : public CloudCore {
 public:
  int calls = 0;
  bool succeed = false;
  bool made = false;
  bool hasDefaultApp() const override { return made; }
  QCoro::Task<void> initializeDefaultApp(const CloudOptions&) override {
    ++calls;
    if (!succeed) throw std::runtime_error("connection refused");
    made = true;
    co_return;
  }
};

// Enough to count as configured. With these options the wait view waits before it explains, while
// an empty CloudOptions{} makes it explain at once.
CloudOptions projectOptions() {
  CloudOptions o;
  o.apiKey = "key";
  o.appId = "app";
  o.projectId = "rig-project";
  return o;
}

// Readiness, the cloud start, the plugin registry, the owner and the environment variable outlive
// a single test, so they are put back before each one. The preferences and the clock are members,
// and gtest builds a new fixture for each test, so stored values and pending timers do not carry
// over.
class CloudWait : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs.install();
    clock.install();
    FirebaseReady::resetForTesting();
    CloudStart::resetForTesting();
    PluginRegistry::instance().clear();
    AppOwner::set(AppOwner::kGuest);
    qunsetenv("KESTROVE_LOCAL_BACKEND");
  }
  void TearDown() override {
    // The variable goes first and the reset follows, the same order as in the tests that set it,
    // so that the start is not left with a state file from this test.
    qunsetenv("KESTROVE_LOCAL_BACKEND");
    CloudStart::resetForTesting();
    FirebaseReady::resetForTesting();
    PluginRegistry::instance().clear();
  }
  static QPushButton* button(QWidget* in, const char* name) { return in->findChild<QPushButton*>(name); }
  // Dereferences the label it finds, so callers first assert isExplaining().
  static QString reason(QWidget* in) { return in->findChild<QLabel*>("cloud-wait-reason")->text(); }

  MemoryPreferences prefs;
  FakeClock clock;
};

TEST_F(CloudWait, ABuildWithoutOptionsIsExplainedAtOnceAndRetryAsksAgain) {
  CloudStart::setOptions(CloudOptions{});
  CloudWaitView view(CloudWaitView::Frame::page);
  // Only posted events run here and the clock stands still, so the explanation does not depend on
  // any time having passed.
  QCoreApplication::processEvents();
  ASSERT_TRUE(view.isExplaining());
  const AppLocalizations& l = l10n::stringsFor(&view);
  EXPECT_EQ(reason(&view), cloudClientTexts(l).cloudNotConfigured());
  EXPECT_EQ(view.reasonText(), cloudClientTexts(l).cloudNotConfigured());
  ASSERT_TRUE(button(&view, "cloud-wait-retry"));
  ASSERT_TRUE(button(&view, "cloud-wait-back"));
  // The page has an app bar to leave it.
  EXPECT_TRUE(view.findChild<QWidget*>("appBar"));
  button(&view, "cloud-wait-retry")->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(view.isExplaining());  // nothing changed: still no options
}

TEST_F(CloudWait, AFailingStartIsExplainedAfterTenSecondsWithItsErrorAndRetryTriesAtOnce) {
  CloudStart::setOptions(projectOptions());
  FailingCore core;
  CloudStart::setCore(&core);
  // The start runs detached on the fake clock. Its first attempt needs no clock step: it has
  // already failed before the view below is made, and the view still waits its full time.
  startDetached(CloudStart::startFirebaseBeside({}, clock), QStringLiteral("test"));
  QCoreApplication::processEvents();
  ASSERT_EQ(core.calls, 1);
  EXPECT_EQ(CloudStart::problem(), CloudProblem::failed);

  CloudWaitView view(CloudWaitView::Frame::dialog);
  clock.advance(1900ms);  // before the first retry (2 s)
  EXPECT_FALSE(view.isExplaining());
  clock.advance(8000ms);  // 9.9 s in: still only waiting; the client retried at 2 s and 7 s
  EXPECT_EQ(core.calls, 3);
  EXPECT_FALSE(view.isExplaining());
  // 1900 + 8000 + 100 ms is exactly ten seconds since the view was made, the moment it changes
  // from waiting to explaining. The attempts so far came at 0 s, 2 s and 7 s, with pauses of 2 and
  // then 5 seconds.
  clock.advance(100ms);
  ASSERT_TRUE(view.isExplaining());
  EXPECT_EQ(view.reasonText(), cloudClientTexts(l10n::stringsFor(&view)).cloudFailed("connection refused"));

  // Retry ends the client's pause (10 s after the third failure) at once.
  core.succeed = true;
  bool ready = false;
  // Connected before the click, because the signal may come while the click or the events after it
  // are handled, and a later connection would miss it.
  QObject::connect(&view, &CloudWaitView::ready, [&] { ready = true; });
  button(&view, "cloud-wait-retry")->click();
  QCoreApplication::processEvents();
  // The clock has not moved since 10 s and the next attempt was due at 17 s, so the fourth call
  // can only come from the button.
  EXPECT_EQ(core.calls, 4);
  EXPECT_TRUE(FirebaseReady::isReady());
  EXPECT_TRUE(ready);
}

TEST_F(CloudWait, ThePageWrapperShowsThePageOnceReadyAlsoAfterTheExplanation) {
  CloudStart::setOptions(projectOptions());
  int built = 0;
  // The builder runs when readiness comes, not when the wrapper is made: built stays 0 through the
  // whole explanation and is 1 after markReady().
  WaitForFirebase page([&] {
    ++built;
    auto* w = new QWidget;
    w->setObjectName("the-page");
    return w;
  });
  auto* wait = page.findChild<CloudWaitView*>();
  ASSERT_TRUE(wait);
  clock.advance(FirebaseReady::kExplainAfter);
  EXPECT_TRUE(wait->isExplaining());
  // Options are set but no start was run, so there is no error to quote and the view says that the
  // cloud does not answer.
  EXPECT_EQ(wait->reasonText(), cloudClientTexts(l10n::stringsFor(wait)).cloudNotAnswering());
  EXPECT_EQ(built, 0);
  FirebaseReady::markReady();
  QCoreApplication::processEvents();
  EXPECT_EQ(built, 1);
  EXPECT_EQ(page.page()->objectName(), "the-page");
}

TEST_F(CloudWait, BackAndEscapeLeaveTheWaitingPage) {
  CloudStart::setOptions(projectOptions());
  DialogHost host;
  auto* waiting = new WaitForFirebase([] { return new QWidget; });
  startDetached(host.nav()->push(std::make_unique<Route>(RouteSettings{"/login", {}}, waiting)),
                QStringLiteral("test"));
  QCoreApplication::processEvents();
  // The host's own page and the waiting one on top of it; leaving must bring the depth back to 1.
  ASSERT_EQ(host.nav()->depth(), 2);
  auto* view = waiting->findChild<CloudWaitView*>();
  ASSERT_TRUE(view);
  // Escape while it still waits: the view holds the focus, so the key reaches it.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(host.nav()->depth(), 1);

  // The second visit leaves from the explanation instead: the clock runs to the limit first, and
  // the way out is then the button, not the key.
  auto* again = new WaitForFirebase([] { return new QWidget; });
  startDetached(host.nav()->push(std::make_unique<Route>(RouteSettings{"/login", {}}, again)), QStringLiteral("test"));
  QCoreApplication::processEvents();
  clock.advance(FirebaseReady::kExplainAfter);
  QPushButton* back = again->findChild<QPushButton*>("cloud-wait-back");
  ASSERT_TRUE(back);
  DialogHost::click(back);
  QCoreApplication::processEvents();
  EXPECT_EQ(host.nav()->depth(), 1);
}

TEST_F(CloudWait, AGuestsSaveWithoutACloudIsExplainedAndBackAnswersFalse) {
  CloudStart::setOptions(CloudOptions{});
  DialogHost host;
  // Written only when require() has finished: empty means the gate still waits, false means it has
  // answered no.
  std::optional<bool> answer;
  startDetached(
      [](QPointer<QWidget> page, std::optional<bool>* out) -> QCoro::Task<void> {
        auto asked = AccountGate::require(page, GuestReason::Save);
        *out = co_await asked;
      }(host.page(), &answer),
      QStringLiteral("test"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(answer);
  EXPECT_FALSE(host.find<CloudWaitDialog>("cloud-wait-dialog"));  // the short quiet wait first
  clock.advance(AccountGate::kQuietWait);
  QCoreApplication::processEvents();
  auto* dialog = host.find<CloudWaitDialog>("cloud-wait-dialog");
  ASSERT_TRUE(dialog);
  // With no options there is nothing to wait for, so the dialog explains itself as soon as it
  // opens, after the quiet wait alone.
  EXPECT_TRUE(dialog->view()->isExplaining());
  EXPECT_EQ(dialog->view()->reasonText(), cloudClientTexts(l10n::stringsFor(dialog)).cloudNotConfigured());
  DialogHost::click(dialog->findChild<QPushButton*>("cloud-wait-back"));
  QCoreApplication::processEvents();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer);
}

TEST_F(CloudWait, TheGateGoesOnWhenTheCloudComesWhileItsDialogIsUp) {
  CloudStart::setOptions(projectOptions());
  DialogHost host;
  AccountGate::setSheetPresenter([](QWidget*, GuestReason) -> QCoro::Task<std::optional<GuestChoice>> {
    co_return std::nullopt;  // the guest says "not now"
  });
  std::optional<bool> answer;
  // An account, not a guest. The presenter above returns no choice, so the true answer at the end
  // does not come from a choice made in the sheet.
  AppOwner::set("u1");
  startDetached(
      [](QPointer<QWidget> page, std::optional<bool>* out) -> QCoro::Task<void> {
        auto asked = AccountGate::require(page, GuestReason::Save);
        *out = co_await asked;
      }(host.page(), &answer),
      QStringLiteral("test"));
  clock.advance(AccountGate::kQuietWait);
  QCoreApplication::processEvents();
  ASSERT_TRUE(host.find<CloudWaitDialog>("cloud-wait-dialog"));
  FirebaseReady::markReady();
  QCoreApplication::processEvents();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(*answer);  // an account goes on with its save
  // The presenter is set on the gate itself, which the fixture does not reset, so it has to be
  // removed here or later tests would still get it.
  AccountGate::setSheetPresenter(nullptr);
  AppOwner::set(AppOwner::kGuest);
}

TEST_F(CloudWait, WithinAnswersByTheLimitAndReadinessAfterItChangesNothing) {
  std::optional<bool> first, second;
  startDetached(
      [](std::optional<bool>* out, Timers* t) -> QCoro::Task<void> {
        auto w = FirebaseReady::within(5s, *t);
        *out = co_await w;
      }(&first, &clock),
      QStringLiteral("test"));
  // The limit itself counts as too late: at exactly 5 s the wait ends with false.
  clock.advance(5s);
  ASSERT_TRUE(first);
  EXPECT_FALSE(*first);
  startDetached(
      [](std::optional<bool>* out, Timers* t) -> QCoro::Task<void> {
        auto w = FirebaseReady::within(5s, *t);
        *out = co_await w;
      }(&second, &clock),
      QStringLiteral("test"));
  FirebaseReady::markReady();  // wakes the second; the first is long gone
  ASSERT_TRUE(second);
  EXPECT_TRUE(*second);
  // The first timer has fired, and the second must be cancelled when readiness wins; otherwise it
  // would still be pending here with its five seconds to run.
  EXPECT_EQ(clock.pendingTimers(), 0);
}

// One state file and what the start should make of it. For a usable case problemContains is not
// looked at; for the others it is a piece of the text expected in localProblem.
struct StateCase {
  const char* name;
  const char* state;  // nullptr: no file at all
  bool usable;
  const char* problemContains;
  const char* key = nullptr;  // the key file beside the state, if any
  // By default only the owner can read the key, the permission a sealed backend needs; a case
  // overrides it to show the refusal.
  QFile::Permissions keyPermissions = QFile::ReadOwner | QFile::WriteOwner;
};

// Joins the parameter to the existing fixture, so each case also gets the resets of CloudWait.
class LocalBackendState : public CloudWait, public ::testing::WithParamInterface<StateCase> {};

// The state of the run script's backend decides whether the app uses it: only one that says
// it is ready, and sealed with a key only this user can read, or explicitly not sealed. A
// state that names ports without saying so (as one written before the ports were held did)
// is not used; another user may hold them.
TEST_P(LocalBackendState, TheRunScriptsStateDecidesTheBackend) {
  const StateCase& c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath("state.json");
  // Without a state no file is written, yet the variable below still names the path, so the start
  // meets a missing file.
  if (c.state) {
    // Declared inside the block so that its destructor closes the file, and the text is on disk
    // before the start reads it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.state);
  }
  if (c.key) {
    QFile k(dir.filePath("key"));
    ASSERT_TRUE(k.open(QIODevice::WriteOnly));
    k.write(c.key);
    k.close();
    ASSERT_TRUE(k.setPermissions(c.keyPermissions));
  }
  qputenv("KESTROVE_LOCAL_BACKEND", path.toLocal8Bit());
  // SetUp already reset the start, but without the variable; this second reset comes after the
  // variable is set, so the state is read from the file of this case.
  CloudStart::resetForTesting();
  const CloudBackend b = CloudStart::backend();
  if (c.usable) {
    EXPECT_EQ(b.kind, CloudBackend::Kind::local);
    ASSERT_TRUE(CloudStart::options().emulators);
    EXPECT_EQ(CloudStart::options().emulators->auth.toString(), "http://127.0.0.1:9101");
    EXPECT_EQ(CloudStart::options().emulators->functions.toString(), "http://127.0.0.1:9104");
    // The key file ends with a line break that must not become part of the key. The case that is
    // not sealed has no key file and expects an empty key.
    EXPECT_EQ(CloudStart::options().emulators->key, QByteArray(c.key ? c.key : "").trimmed());
    EXPECT_EQ(CloudStart::options().projectId, "demo-kestrove");
    EXPECT_TRUE(CloudStart::options().isSet());
  } else {
    EXPECT_EQ(b.kind, CloudBackend::Kind::none);
    EXPECT_FALSE(CloudStart::options().isSet());
    EXPECT_TRUE(b.localProblem.contains(QString::fromLatin1(c.problemContains))) << b.localProblem.toStdString();
    EXPECT_EQ(CloudStart::problem(), CloudProblem::localBackendDown);
  }
}

// The fields shared by the cases, without braces or a comma at the end. Neighbouring string
// literals are joined at compile time, so each case adds the opening brace and its own tail, which
// starts with a comma if it adds fields: "{" + ports + ,"status":"ready"} is the state of noSeal.
#define KESTROVE_PORTS \
  R"("projectId":"demo-kestrove","bucket":"demo-kestrove.appspot.com","auth":9101,"firestore":9102,"storage":9103,"functions":9104)"
// 64 hexadecimal digits and a line break.
constexpr char kKey[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n";

// The refused cases stand beside usable ones that differ little: keyOthersRead is the sealed case
// plus one read permission for others, and noSeal is notSealed without its last field. The name of
// a case becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalBackendState,
    ::testing::Values(
        StateCase{"sealed", "{" KESTROVE_PORTS R"(,"status":"ready","sealed":true})", true, "", kKey},
        StateCase{"notSealed", "{" KESTROVE_PORTS R"(,"status":"ready","sealed":false})", true, ""},
        StateCase{"portsWithoutStatus", "{" KESTROVE_PORTS "}", false, "does not say it is ready"},
        StateCase{"failed", "{" KESTROVE_PORTS R"(,"status":"failed","sealed":true})", false,
                  "does not say it is ready", kKey},
        StateCase{"noSeal", "{" KESTROVE_PORTS R"(,"status":"ready"})", false, "whether it is sealed"},
        StateCase{"sealedWithoutKey", "{" KESTROVE_PORTS R"(,"status":"ready","sealed":true})", false, "its key"},
        StateCase{"keyOthersRead", "{" KESTROVE_PORTS R"(,"status":"ready","sealed":true})", false, "its key", kKey,
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther},
        StateCase{"keyNotAKey", "{" KESTROVE_PORTS R"(,"status":"ready","sealed":true})", false, "its key",
                  "not a key\n"},
        StateCase{"unavailable", R"({"unavailable": "node (20 or newer) is not installed"})", false,
                  "node (20 or newer)"},
        StateCase{"missing", nullptr, false, "missing"}, StateCase{"garbage", "{not json", false, "does not read"},
        StateCase{"realProject",
                  R"({"projectId":"rig-prod","auth":9101,"firestore":9102,"storage":9103,"functions":9104,)"
                  R"("status":"ready","sealed":false})",
                  false, "no local demo project"},
        StateCase{"noPorts", R"({"projectId":"demo-kestrove","status":"ready","sealed":false})", false,
                  "no local demo project"}),
    [](const ::testing::TestParamInfo<StateCase>& i) { return std::string(i.param.name); });

// A backend that holds its ports and is still starting is the local one, not yet usable: the
// start reads its state again at each attempt, every two seconds, and uses it once it says
// ready; meanwhile the page says it is starting, not that it is down.
TEST_F(CloudWait, AStartingLocalBackendIsReadAgainUntilItIsReady) {
  QTemporaryDir dir;
  const QString path = dir.filePath("state.json");
  // Replaces the whole file and closes it on return, so the next attempt reads either the old
  // state or the new one. An ASSERT in here leaves only the lambda, not the test.
  auto write = [&](const char* text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  };
  write("{" KESTROVE_PORTS R"(,"status":"starting","sealed":false})");
  qputenv("KESTROVE_LOCAL_BACKEND", path.toLocal8Bit());
  CloudStart::resetForTesting();
  FailingCore core;
  // The core would succeed at the first call, so a count of 0 below shows that the start itself
  // held back.
  core.succeed = true;
  CloudStart::setCore(&core);
  // A starting backend is already recognised as the local one, but it gives no options yet, so
  // nothing can connect to its ports too early.
  EXPECT_EQ(CloudStart::backend().kind, CloudBackend::Kind::local);
  EXPECT_TRUE(CloudStart::backend().localStarting);
  EXPECT_FALSE(CloudStart::options().isSet());
  bool started = false;
  startDetached(
      [](bool* done, Timers* t) -> QCoro::Task<void> {
        co_await CloudStart::startFirebaseBeside({}, *t);
        *done = true;
      }(&started, &clock),
      QStringLiteral("test"));
  EXPECT_EQ(core.calls, 0);  // nothing to start on yet
  EXPECT_EQ(CloudStart::problem(), CloudProblem::localBackendDown);
  {
    CloudWaitView view(CloudWaitView::Frame::page);
    // This is the text for an explanation, which speaks of a backend that does not answer; the
    // line shown during the wait, checked next, says that it is starting.
    EXPECT_EQ(cloudProblemText(&view), cloudClientTexts(l10n::stringsFor(&view)).localBackendNotAnswering());
  }
  // The page that waits for it names what it waits for, and the start tells of each attempt.
  CloudWaitView waiting(CloudWaitView::Frame::page);
  auto* said = waiting.findChild<QLabel*>(QStringLiteral("cloud-wait-connecting"));
  ASSERT_TRUE(said);
  EXPECT_EQ(said->text(), cloudClientTexts(l10n::stringsFor(&waiting)).localBackendStarting());
  int told = 0;
  // Connected after the attempt at 0 s, so told counts only the later ones: 1 at 2 s and 2 at 4 s.
  QObject::connect(&CloudStart::changes(), &ChangeNotifier::changed, &waiting, [&] { ++told; });
  clock.advance(2s);
  EXPECT_EQ(core.calls, 0);
  EXPECT_EQ(told, 1);
  // Written between two attempts, so it goes unnoticed until the one at 4 s, which reads the file
  // again and then calls the core for the first time.
  write("{" KESTROVE_PORTS R"(,"status":"ready","sealed":false})");
  clock.advance(2s);
  EXPECT_EQ(core.calls, 1);
  EXPECT_TRUE(started);
  EXPECT_EQ(told, 2);
  EXPECT_TRUE(CloudStart::options().isSet());
  EXPECT_FALSE(CloudStart::backend().localStarting);
  // The same label as before: the open page changed its own text when the start told of the new
  // state.
  EXPECT_EQ(said->text(), cloudClientTexts(l10n::stringsFor(&waiting)).cloudWaitConnecting());
  // The core is a local of this test, so the start must let go of the pointer before the core is
  // destroyed.
  CloudStart::setCore(nullptr);
}

// A machine without node or Java: the run script ran, and the page says what is missing and
// how to get it, not to start Kestrove with its run script.
TEST_F(CloudWait, AMachineThatCannotRunTheLocalBackendIsToldWhatToInstall) {
  QTemporaryDir dir;
  const QString path = dir.filePath("state.json");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"unavailable": "node (20 or newer) is not installed: get it from nodejs.org", "skip": true})");
  // The file object lives to the end of the test, so it is closed by hand to get the text on disk
  // before the reset and the view.
  f.close();
  qputenv("KESTROVE_LOCAL_BACKEND", path.toLocal8Bit());
  CloudStart::resetForTesting();
  CloudWaitView view(CloudWaitView::Frame::page);
  QCoreApplication::processEvents();
  ASSERT_TRUE(view.isExplaining());
  const QString text = reason(&view);
  EXPECT_TRUE(text.contains("node (20 or newer) is not installed: get it from nodejs.org")) << text.toStdString();
  EXPECT_FALSE(text.contains("run script")) << text.toStdString();
}

}  // namespace

namespace {

// Makes pictures and checks no pixels, so it is skipped unless asked for. Each capture gets a
// function that builds its widget, so the widget is made under the options or state file set just
// before it; the order of the steps decides what each picture shows.
TEST_F(CloudWait, Screenshots) {
  if (!shots::enabled()) GTEST_SKIP() << "KESTROVE_SHOTS is not set";
  CloudStart::setOptions(CloudOptions{});
  shots::capture(
      "cloud-wait-page", [] { return new CloudWaitView(CloudWaitView::Frame::page); }, QSize(1280, 720));
  shots::capture(
      "cloud-wait-dialog", [] { return new CloudWaitDialog; }, QSize(560, 340));
  // Options are now set and the clock has not moved, so the view is still connecting and does not
  // explain anything.
  CloudStart::setOptions(projectOptions());
  shots::capture(
      "cloud-wait-connecting", [] { return new CloudWaitView(CloudWaitView::Frame::page); }, QSize(1280, 720));
  QTemporaryDir dir;
  QFile state(dir.filePath("state.json"));
  ASSERT_TRUE(state.open(QIODevice::WriteOnly));
  state.write(R"({"unavailable": "node (20 or newer) is not installed: get it from nodejs.org or your system's )"
              R"(packages", "skip": true})");
  state.close();
  qputenv("KESTROVE_LOCAL_BACKEND", state.fileName().toLocal8Bit());
  // Drops the options set above, so that the last picture comes from the state file and not from
  // them.
  CloudStart::resetForTesting();
  shots::capture(
      "cloud-wait-cannot-run", [] { return new CloudWaitView(CloudWaitView::Frame::page); }, QSize(1280, 720));
}

}  // namespace
