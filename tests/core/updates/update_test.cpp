/*
 * Runs the update check against a loopback web server that serves the release file and an
 * in-memory store that holds the release record. The outcome is read from the snack bar, the
 * dialog, the recorded launches and the request count. A typical test sets the file or the record,
 * starts the service, and then moves the fake clock or calls for another check. The service, the
 * settings and the package reader are process-wide, so the fixture sets them before each test and
 * resets them afterwards.
 */
#include "core/config/app_settings.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/url_launcher.h"
#include "core/routing/navigator.h"
#include "core/cloud/cloud_start.h"
#include "core/updates/app_update_service.h"
#include "core/utils/json.h"
#include "core/widgets/snack_bar.h"
#include "fakes/data_layer_env.h"
#include "fakes/screen_shots.h"
#include "support/event_loop.h"
#include "support/stand_in_server.h"
#include "support/loopback_cloud.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Each system reads its own release file and names itself in the announcement.
#ifdef Q_OS_WIN
const QString kReleaseFile = QStringLiteral("/downloads/windows.json");
const char* const kSystem = "Windows";
#else
const QString kReleaseFile = QStringLiteral("/downloads/linux.json");
const char* const kSystem = "Linux";
#endif
// Builds the exact announcement expected on this system, so the same tests hold on both: "1.3.0"
// on Linux gives "Kestrove 1.3.0 for Linux is available."
std::string available(const char* version) {
  return std::string("Kestrove ") + version + " for " + kSystem + " is available.";
}

// Opens nothing; remembers what it was asked to open.
class RecordingLauncher final : public UrlLauncher {
 public:
  QList<QUrl> opened;
  bool open(const QUrl& url) override {
    opened << url;
    return true;
  }
};

// The check against a release file on 127.0.0.1 and the record in the memory store,
// with the installed version 1.2.3+15, over a window with a navigator and a messenger.
class Updates : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service's state is static and could carry over from an earlier test in the same process,
    // so it is cleared before anything else is set up.
    AppUpdateService::resetForTesting();
    useLoopbackCloud();
    AppSettings s;
    s.webAddress = QUrl(site.origin() + "/");
    AppSettings::setForTesting(s);
    // Pins the installed version, so that results do not depend on how the test binary was built.
    PackageInfo::setReaderForTesting([] { return PackageInfo{"1.2.3", "15"}; });
    store = MemoryDocumentStore::install();
    launcher = std::make_shared<RecordingLauncher>();
    PluginRegistry::instance().add<UrlLauncher>("url_launcher", launcher);
    // Reads file and fileStatus afresh on each request, so a test can change them between two
    // checks. Any path but this system's release file gets a 404, so asking for the other system's
    // file would fail.
    site.handler = [this](const StandInServer::Request& r) -> StandInServer::Reply {
      if (r.path != kReleaseFile) return {404, "text/plain", "", {}};
      return {fileStatus, "application/json", file, {}};
    };
    window.resize(900, 700);
    auto* v = new QVBoxLayout(&window);
    v->setContentsMargins(0, 0, 0, 0);
    nav = new Navigator(&window);
    v->addWidget(nav);
    // The page at the bottom of the navigator. With the dialog above it the depth is 2.
    auto first = nav->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QLabel("page")));
    // The messenger runs on the fake clock, so a snack bar times out when a test advances
    // env.clock and not by waiting.
    messenger = new SnackBarMessenger(&window, &env.clock);
    window.show();
  }
  void TearDown() override {
    AppUpdateService::resetForTesting();
    AppSettings::setForTesting(std::nullopt);
    PackageInfo::setReaderForTesting({});
    CloudStart::resetForTesting();
  }
  // Runs the service's start to its end on the event loop. The callback hands it the navigator
  // when it asks for a widget to work over.
  void start() {
    loop::run(AppUpdateService::start([this]() -> QWidget* { return nav; }));
  }
  void check() { loop::run(AppUpdateService::checkRelease()); }
  // Writes the release record. It can be called before start or while the service runs; a later
  // write is picked up without another check.
  void record(const char* json) { store->put("app_config/release", Json::parse(json)); }
  // Finds the dialog by its object name anywhere below the window; null while none is open.
  QWidget* dialog() const { return window.findChild<QWidget*>("updateRequiredDialog"); }
  int fetches() const { return static_cast<int>(site.requests.size()); }

  // Declared before window, so it is destroyed after it: the navigator and the messenger were
  // created with the window as parent, and the messenger was given the address of this clock.
  DataLayerEnv env;
  StandInServer site;
  std::shared_ptr<MemoryDocumentStore> store;
  std::shared_ptr<RecordingLauncher> launcher;
  QWidget window;
  Navigator* nav = nullptr;
  SnackBarMessenger* messenger = nullptr;
  // Newer than the installed 1.2.3+15, so an unchanged fixture has an update to announce.
  QByteArray file = R"({"version": "1.3.0", "build_number": 20})";
  int fileStatus = 200;
};

}  // namespace

TEST(Versions, CompareAndNewerWindowsRelease) {
  struct Case {
    const char *a, *b;
    int result;
  };
  // Parts compare as numbers, so 1.2.10 is above 1.2.9 although it sorts lower as text. A missing
  // part or one that is not a number counts as 0, and a build suffix or a fourth part is ignored.
  const Case cases[] = {{"1.2.10", "1.2.9", 1},      {"1.2.9", "1.2.10", -1}, {"1.2", "1.2.0", 0},
                        {"1.2.3+45", "1.2.3+46", 0}, {"1.2.3.9", "1.2.3", 0}, {"1.x.3", "1.0.3", 0},
                        {"2", "1.9.9", 1},           {"", "0.0.0", 0}};
  for (const Case& c : cases) EXPECT_EQ(AppUpdateService::compareVersions(c.a, c.b), c.result) << c.a << " " << c.b;

  struct File {
    const char* json;
    bool newer;
  };
  // Read against the installed 1.2.3 with build 15. The version decides first and the build counts
  // only when the versions are equal: 1.2.4 with build 1 is newer, 1.2.2 with build 99 is not.
  const File files[] = {
      {R"({"version": "1.2.4", "build_number": 1})", true},
      {R"({"version": "1.2.3", "build_number": 16})", true},    // same version, larger build
      {R"({"version": "1.2.3", "build_number": "16"})", true},  // its text form is a whole number
      {R"({"version": "1.2.3", "build_number": 15})", false},
      {R"({"version": "1.2.3", "build_number": "16a"})", false},
      {R"({"version": "1.2.3", "build_number": 16.5})", false},
      {R"({"version": "1.2.2", "build_number": 99})", false},
      {R"({"build_number": 99})", false},
      {R"({"version": 2, "build_number": 99})", false},
      {R"({"version": "", "build_number": 99})", false},
      {R"({"version": "1.x.9"})", false},  // not dotted numbers
      {R"({"version": "9.0.0-beta"})", false},
      {R"({"version": "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15"})", false},  // longer than 32
      {R"(["1.3.0"])", false},
  };
  for (const File& f : files)
    EXPECT_EQ(AppUpdateService::isNewerWindowsRelease(Json::parse(f.json), "15", "1.2.3"), f.newer) << f.json;
  // A version that is not text is treated like a missing one, and both become 0.0.0.
  EXPECT_EQ(ReleaseInfo::fromMap(Json::parse(R"({"latestVersion": 3, "message": "m"})")),
            (ReleaseInfo{"0.0.0", "0.0.0", "m", std::nullopt}));
}

TEST_F(Updates, ANewerBuildIsAnnouncedOnceInThreeHoursAndAgainAfterTheAppHidIt) {
  start();
  ASSERT_TRUE(loop::until([&] { return messenger->isShowing(); }));
  EXPECT_EQ(messenger->current()->text.toStdString(), available("1.3.0"));
  EXPECT_EQ(messenger->current()->actionLabel, "Update");
  EXPECT_EQ(messenger->current()->duration, 30s);
  EXPECT_TRUE(site.requests[0].query.contains("t"));
  EXPECT_FALSE(dialog());  // no record: never the dialog
  // Calls what the Update button would call; it leads to the download page and not to the release
  // file.
  messenger->current()->onAction();
  ASSERT_EQ(launcher->opened.size(), 1);
  EXPECT_EQ(launcher->opened[0].path(), "/download.html");

  env.clock.advance(30s);  // timed out: still counts as announced
  EXPECT_FALSE(messenger->isShowing());
  env.clock.advance(1h);
  check();
  EXPECT_FALSE(messenger->isShowing());
  // The 3-hour timer checks again and announces again.
  env.clock.advance(AppUpdateService::kCheckEvery - 1h - 30s);
  // The steps of 30 s, 1 h and the remainder add up to exactly kCheckEvery since the start, which
  // is when the timer fires.
  ASSERT_TRUE(loop::until([&] { return messenger->isShowing(); }));
  // One request each from start, the silent check and the timer: a check that announces nothing
  // still fetches.
  EXPECT_EQ(fetches(), 3);
  // The app hides it for another message: the next check may announce it again.
  messenger->hideCurrent();
  check();
  EXPECT_TRUE(messenger->isShowing());
  // A new version number is announced at once.
  messenger->clearAll();
  messenger->show(SnackBarSpec::plain("other"));
  // Build 1 is below the installed 15, but the higher version settles it. The new announcement
  // also takes the place of the unrelated message on screen.
  file = R"({"version": "1.4.0", "build_number": 1})";
  check();
  EXPECT_EQ(messenger->current()->text.toStdString(), available("1.4.0"));
}

TEST_F(Updates, BelowTheMinimumTheDialogStaysAndItsUpdateOpensTheDownload) {
  // The installed 1.2.3 is below the minimum and the file offers 1.3.0, so there is something to
  // install and the dialog opens instead of the snack bar.
  record(R"({"latestVersion": "1.3.0", "minimumVersion": "1.3.0", "message": "Kill sheet fix."})");
  start();
  ASSERT_TRUE(loop::until([&] { return dialog() != nullptr; }));
  EXPECT_TRUE(AppUpdateService::isPromptOpen());
  auto* text = dialog()->findChild<QLabel*>("updateRequiredText");
  // The record's own message comes first, then a blank line and the fixed sentence.
  EXPECT_EQ(text->text(), "Kill sheet fix.\n\nThis version is no longer supported. Update to keep using Kestrove.");
  EXPECT_EQ(dialog()->findChild<QLabel*>("updateRequiredTitle")->text(), "Update required");
  QTest::mouseClick(dialog()->findChild<QPushButton*>("updateRequiredUpdate"), Qt::LeftButton);
  EXPECT_EQ(launcher->opened.size(), 1);
  EXPECT_TRUE(dialog());          // it stays
  EXPECT_FALSE(nav->maybePop());  // and the back request does not close it
  QTest::keyClick(dialog(), Qt::Key_Escape);
  EXPECT_TRUE(dialog());
  // Later checks do not open a second one.
  check();
  EXPECT_EQ(window.findChildren<UpdateRequiredDialog*>().size(), 1);
  // The first page and a single dialog.
  EXPECT_EQ(nav->depth(), 2);
  EXPECT_FALSE(messenger->isShowing());

  // The picture is taken of a window built here, with its own navigator, and does not depend on
  // the state the steps above left behind.
  shots::capture(
      "update-required",
      [] {
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        auto* n = new Navigator(w);
        v->addWidget(n);
        auto page = n->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QLabel("Kestrove")));
        auto shown = showDialog<UpdateRequiredDialog>(n, QString(), std::function<void()>());
        return w;
      },
      QSize(900, 640));
}

TEST_F(Updates, BelowTheMinimumButNothingNewerToInstallShowsNothing) {
  // The same version and build as installed. The record demands 1.3.0, but the file has nothing
  // newer, so a dialog would ask for an update nobody could install.
  file = R"({"version": "1.2.3", "build_number": 15})";
  record(R"({"latestVersion": "1.3.0", "minimumVersion": "1.3.0"})");
  start();
  // Both fetches must have answered before the checks below: on a loaded machine they can
  // take longer than a moment.
  ASSERT_TRUE(loop::until([&] { return fetches() >= 2; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(dialog());
  EXPECT_FALSE(messenger->isShowing());
  // A record that changes while the installed version is not below its latest fetches nothing.
  const int before = fetches();
  // The latest version 1.2.0 is below the installed 1.2.3, so the release file is not needed. The
  // record itself is still taken over, as the last line checks.
  record(R"({"latestVersion": "1.2.0", "minimumVersion": "1.0.0"})");
  QCoreApplication::processEvents();
  EXPECT_EQ(fetches(), before);
  EXPECT_EQ(AppUpdateService::release()->latestVersion, "1.2.0");
}

TEST_F(Updates, BadReleaseFilesAnnounceNothing) {
  LogCapture log;
  const QByteArray bad[] = {
      "not json",           "[1, 2]", R"({"version": 130})", R"({"version": "1.3.0-rc1"})", R"({"version": "1.x"})",
      R"({"version": ""})",
  };
  start();
  for (const QByteArray& body : bad) {
    file = body;
    check();
  }
  // The body alone would announce 9.9.9, so it is the status that must stop it.
  fileStatus = 404;
  file = R"({"version": "9.9.9"})";
  check();
  // A file of 10 MB is cut off at 64 KiB.
  fileStatus = 200;
  // Well-formed and with the newer version right at the front, so only the size limit can refuse
  // it.
  file = R"({"version": "9.9.9", "pad": ")" + QByteArray(10 << 20, 'x') + "\"}";
  check();
  EXPECT_FALSE(messenger->isShowing());
  EXPECT_TRUE(log.contains(QStringLiteral("%1 update check failed:").arg(kSystem)));
#ifndef Q_OS_WIN
  EXPECT_FALSE(log.contains("Windows"));  // a Linux build has nothing to do with Windows files
#endif
  EXPECT_TRUE(log.contains("passed 65536 bytes"));
}

TEST_F(Updates, WithoutTheWebSiteNothingIsFetchedAndNothingSaidWrong) {
  LogCapture log;
  AppSettings::setForTesting(AppSettings{});
  start();
  check();
  env.clock.advance(AppUpdateService::kCheckEvery);
  QCoreApplication::processEvents();
  EXPECT_EQ(fetches(), 0);
  EXPECT_FALSE(messenger->isShowing());
  // Having no web site is a normal setup, so the log must not report it as a failed check.
  EXPECT_FALSE(log.contains("update check")) << log.lines().join("\n").toStdString();
  EXPECT_FALSE(log.contains("release file"));
}

TEST_F(Updates, PlainHttpOffLoopbackIsNeverFetchedAndAMissingVersionDisablesTheCheck) {
  LogCapture log;
  AppSettings s;
  // The fixture's own address is plain http as well, but on loopback. This host is not, and is
  // refused before any request.
  s.webAddress = QUrl("http://kestrove.example/");
  AppSettings::setForTesting(s);
  start();
  EXPECT_EQ(fetches(), 0);
  EXPECT_TRUE(log.contains("address refused"));

  // Clears the first run, so that the second start in this test begins anew with the failing
  // reader.
  AppUpdateService::resetForTesting();
  PackageInfo::setReaderForTesting([]() -> PackageInfo { throw std::runtime_error("no package information"); });
  start();
  EXPECT_TRUE(log.contains("Update check disabled, version unknown: no package information"));
  env.clock.advance(AppUpdateService::kCheckEvery);
  EXPECT_EQ(fetches(), 0);
}

TEST_F(Updates, ASlowReleaseFileGivesUpAfter15Seconds) {
  SilentServer slow;
  AppSettings s;
  s.webAddress = QUrl(slow.origin() + "/");
  AppSettings::setForTesting(s);
  LogCapture log;
  // Started without waiting for its end: the server never answers, and the clock that ends the
  // wait is moved below.
  auto run = loop::startVoid(AppUpdateService::start([this]() -> QWidget* { return nav; }));
  // The connection must exist before the clock moves, or the 15 seconds could pass before the wait
  // has begun.
  ASSERT_TRUE(loop::until([&] { return slow.accepted > 0; }));
  env.clock.advance(15s);
  ASSERT_TRUE(loop::until([&] { return log.contains("no answer within 15 s"); }));
  run->get();
  EXPECT_TRUE(PlayStoreUpdateService::instance().checkOnHome(nullptr).isReady());
}
