#include "core/config/app_version.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporter.h"
#include "core/runtime/delay.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

class Reporter : public ::testing::Test {
 protected:
  DataLayerEnv env;
  QStringList counted;
  QTemporaryDir pendingDir;
  void SetUp() override {
    auto& h = ErrorReporter::hooks();
    saved_ = h;
    h.routeText = [] { return QString(); };
    h.windowSize = [] { return std::optional<QSize>(); };
    h.panelState = nullptr;
    h.appVersion = [] { return QString("1.4.0+77"); };
    h.countStat = [this](const QString& c) { counted << c; };
    h.pendingFile = [this] { return pendingDir.filePath("pending.json"); };
  }
  void TearDown() override { ErrorReporter::hooks() = saved_; }
  const ErrorReporter::Hooks& saved() const { return saved_; }

  // A signed-in user with a ready client; answers the store.
  std::shared_ptr<MemoryDocumentStore> ready(const QString& uid = "u1") { return env.signIn(uid).store; }
  static std::vector<Json> sent(const MemoryDocumentStore& store) {
    std::vector<Json> out;
    for (const auto& d : store.documentsOf("app_errors")) out.push_back(d.data);
    return out;
  }

 private:
  ErrorReporter::Hooks saved_;
};

void flush() {
  auto t = ErrorReporter::flushPending();
  (void)t;
}

}  // namespace

TEST_F(Reporter, SameKeyOnceInTenMinutesPerFeature) {
  auto store = ready();
  ErrorReporter::report("disk full", std::nullopt, "Files");
  ErrorReporter::report("disk full", std::nullopt, "Files");
  ErrorReporter::report("disk full", std::nullopt, "Vessio");
  EXPECT_EQ(sent(*store).size(), 2u);
  env.clock.advance(599s);
  ErrorReporter::report("disk full", std::nullopt, "Files");
  EXPECT_EQ(sent(*store).size(), 2u);
  env.clock.advance(1s);
  ErrorReporter::report("disk full", std::nullopt, "Files");
  EXPECT_EQ(sent(*store).size(), 3u);
}

TEST_F(Reporter, VolatilePartsShareOneKey) {
  EXPECT_EQ(ErrorReporter::keyFor("F", "Row 3f2a1c9e-0b1d-4c2e-9f00-123456789abc failed"),
            ErrorReporter::keyFor("F", "Row 00000000-1111-2222-3333-444444444444 failed"));
  EXPECT_EQ(ErrorReporter::keyFor("F", "RenderFlex#1a2b3 overflowed"),
            ErrorReporter::keyFor("F", "Column#00fff overflowed"));
  EXPECT_EQ(ErrorReporter::plainMessage("minified:Ab#12345 in chat_abcdefgh12 and run_XYZ-1234"),
            QString::fromUtf8("a widget in … and …"));
  EXPECT_EQ(ErrorReporter::plainMessage("Row#12345x and CHAT_abcdefgh12"), "Row#12345x and CHAT_abcdefgh12");
}

TEST_F(Reporter, PersonalDataIsScrubbedBeforeKeyingAndSending) {
  auto store = ready();
  const QString jwt = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2lnbmF0dXJl";
  ErrorReporter::report("401 for ann.lee+rig@drill.example: Authorization: Bearer " + jwt,
                        QString("at x (token " + jwt + ")"), "Files", QString("idToken=abc123&x=1"));
  ErrorReporter::report("401 for bo@drill.example: Authorization: Bearer other.token", std::nullopt, "Files");
  const auto docs = sent(*store);
  ASSERT_EQ(docs.size(), 1u);  // one key once the address and the token are gone
  EXPECT_EQ(docs[0]["errorMessage"], "401 for <email>: Authorization: Bearer <token>");
  EXPECT_EQ(docs[0]["stack"], "at x (token <token>)");
  EXPECT_EQ(docs[0]["context"], "idToken=<token>&x=1");
  EXPECT_EQ(ErrorReporter::keyFor("Files", "mail a@b.co"), "Files|mail <email>");
}

TEST_F(Reporter, ThirtyPerRunAndTheRestNotCounted) {
  auto store = ready();
  for (int i = 0; i < 31; ++i) ErrorReporter::report(QString("error %1").arg(i), std::nullopt, "F");
  EXPECT_EQ(sent(*store).size(), 30u);
  EXPECT_EQ(counted.size(), 60);  // "errors" and "error_F" for each accepted report
  EXPECT_EQ(counted.mid(0, 2), (QStringList{"errors", "error_F"}));
}

TEST_F(Reporter, TenWaitForReadinessAndAreSentInOrder) {
  auto cloud = env.signIn("u1", /*ready=*/false);
  for (int i = 1; i <= 11; ++i) ErrorReporter::report(QString("e%1").arg(i), std::nullopt, "F");
  EXPECT_EQ(ErrorReporter::queuedCount(), 10);
  EXPECT_EQ(counted.size(), 22);  // the dropped eleventh still counts
  FirebaseReady::markReady();
  flush();
  const auto docs = sent(*cloud.store);
  ASSERT_EQ(docs.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(docs[i]["errorMessage"], QString("e%1").arg(i + 1).toStdString());
  EXPECT_EQ(ErrorReporter::queuedCount(), 0);
  EXPECT_EQ(docs[0]["appVersion"], "1.4.0+77");
  EXPECT_EQ(docs[0]["userId"], "u1");
  EXPECT_EQ(docs[0]["platform"], "windows");
  // The eleventh used its key: not sent again within ten minutes.
  ErrorReporter::report("e11", std::nullopt, "F");
  EXPECT_EQ(sent(*cloud.store).size(), 10u);
}

TEST_F(Reporter, BurstNotesTheFirstErrorOfTheBurst) {
  auto store = ready();
  ErrorReporter::report("A failed", std::nullopt, "F");
  env.clock.advance(2min);
  ErrorReporter::report("B failed", std::nullopt, "F");
  env.clock.advance(6min);
  ErrorReporter::report("C failed", std::nullopt, "F");
  const auto docs = sent(*store);
  ASSERT_EQ(docs.size(), 3u);
  EXPECT_FALSE(docs[0].contains("after"));
  EXPECT_EQ(docs[1]["after"], "A failed");
  EXPECT_FALSE(docs[2].contains("after"));
}

TEST_F(Reporter, TextsAreClipped) {
  auto store = ready();
  ErrorReporter::report(QString(200, 'a'), std::nullopt, "F");
  ErrorReporter::report(QString(1200, 'b'), QString(2500, 's'), QString(100, 'f'), QString(1600, 'c'));
  const auto docs = sent(*store);
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0]["errorMessage"].get<std::string>().size(), 200u);
  EXPECT_EQ(docs[1]["errorMessage"].get<std::string>().size(), 1000u);
  EXPECT_EQ(docs[1]["stack"].get<std::string>().size(), 2000u);
  EXPECT_EQ(docs[1]["feature"].get<std::string>().size(), 80u);
  EXPECT_EQ(docs[1]["context"].get<std::string>().size(), 1500u);
  EXPECT_EQ(ErrorReporter::keyFor("F", QString(200, 'x') + "tail"), "F|" + QString(160, 'x'));
}

TEST_F(Reporter, SignedOutReportsAreCountedNotStored) {
  auto cloud = env.signIn("u1");
  cloud.session->user.reset();
  ErrorReporter::report("boom", std::nullopt, "F");
  EXPECT_TRUE(sent(*cloud.store).empty());
  EXPECT_EQ(counted, (QStringList{"errors", "error_F"}));
}

TEST_F(Reporter, WhereFieldsInOrderAndAFailingPanelHookIsLeftOut) {
  auto store = ready();
  auto& h = ErrorReporter::hooks();
  h.routeText = [] { return QString::fromUtf8("/ › /volumes"); };
  h.windowSize = [] { return std::optional<QSize>(QSize(1280, 720)); };
  h.panelState = [] { return std::optional<QString>("open"); };
  ErrorReporter::report("one", std::nullopt, "F");
  h.panelState = []() -> std::optional<QString> { throw std::runtime_error("gone"); };
  env.clock.advance(10min);
  ErrorReporter::report("two", std::nullopt, "F");
  const auto docs = sent(*store);
  ASSERT_EQ(docs.size(), 2u);
  std::vector<std::string> keys;
  for (auto it = docs[0].begin(); it != docs[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"errorMessage", "feature", "platform", "route", "window", "panel",
                                            "appVersion", "userId", "timestamp"}));
  EXPECT_EQ(docs[0]["window"], "1280×720");
  EXPECT_EQ(docs[0]["route"], "/ › /volumes");
  EXPECT_FALSE(docs[1].contains("panel"));
  EXPECT_TRUE(docs[1].contains("window"));
}

TEST_F(Reporter, AFailedSendIsLoggedAndGone) {
  auto store = ready();
  store->failWhen = [](const QString&, const QString&) { return std::optional<QString>("unavailable"); };
  LogCapture log;
  EXPECT_NO_THROW(ErrorReporter::report("boom", std::nullopt, "F"));
  EXPECT_TRUE(log.contains("Error report not sent: "));
}

TEST_F(Reporter, InstalledHandlerReportsCriticalMessagesAndKeepsTheConsoleOutput) {
  auto store = ready();
  LogCapture console;  // stands for the handler that was there before
  ErrorReporter::install();
  qWarning("just a warning");
  qCritical("painter not active");
  const auto docs = sent(*store);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0]["errorMessage"], "painter not active");
  EXPECT_EQ(docs[0]["feature"], "Qt");
  EXPECT_TRUE(console.contains("painter not active"));
  EXPECT_TRUE(console.contains("just a warning"));
}

TEST_F(Reporter, ReportsCarryTheVersionAndBuildNumberOfTheBuild) {
  ErrorReporter::hooks().appVersion = saved().appVersion;  // the app's own hook
  auto store = ready();
  ErrorReporter::report("boom", std::nullopt, "F");
  const auto docs = sent(*store);
  ASSERT_EQ(docs.size(), 1u);
  const QString version = QString::fromStdString(docs[0]["appVersion"].get<std::string>());
  EXPECT_EQ(version, appversion::text());
  EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\+\\d+$").match(version).hasMatch()) << version.toStdString();
}

TEST_F(Reporter, AFailureThatEndsTheProcessIsSentByTheNextStart) {
  ErrorReporter::hooks().appVersion = [] { return QString("0.9.0+3"); };
  ErrorReporter::hooks().routeText = [] { return QString("/ › /kill_sheet"); };
  for (int i = 1; i <= ErrorReporter::kQueueLimit + 1; ++i)
    ErrorReporter::writePending(QString("crash %1 for a@b.co").arg(i), "Uncaught");
  ASSERT_TRUE(QFile::exists(pendingDir.filePath("pending.json")));
  EXPECT_EQ(ErrorReporter::queuedCount(), 0);  // nothing is sent while the process ends

  // The next run: a fresh reporter, a newer version.
  ErrorReporter::resetForTesting();
  ErrorReporter::hooks().appVersion = [] { return QString("1.4.0+77"); };
  ErrorReporter::hooks().routeText = [] { return QString("/"); };
  auto cloud = env.signIn("u1", /*ready=*/false);
  ErrorReporter::queuePendingFromLastRun();
  EXPECT_FALSE(QFile::exists(pendingDir.filePath("pending.json")));
  EXPECT_EQ(ErrorReporter::queuedCount(), ErrorReporter::kQueueLimit);
  EXPECT_EQ(counted.mid(0, 2), (QStringList{"errors", "error_Uncaught"}));
  FirebaseReady::markReady();
  flush();
  const auto docs = sent(*cloud.store);
  ASSERT_EQ(docs.size(), static_cast<size_t>(ErrorReporter::kQueueLimit));
  EXPECT_EQ(docs[0]["errorMessage"], "crash 1 for <email>");
  EXPECT_EQ(docs[0]["feature"], "Uncaught");
  EXPECT_EQ(docs[0]["route"], "/ › /kill_sheet");  // where the failed run was
  EXPECT_EQ(docs[0]["appVersion"], "0.9.0+3");     // the version that failed
  EXPECT_EQ(docs[0]["userId"], "u1");
  ErrorReporter::queuePendingFromLastRun();  // nothing left: nothing twice
  EXPECT_EQ(ErrorReporter::queuedCount(), 0);
}

TEST_F(Reporter, UncaughtExceptionIsWrittenBeforeTheProcessEnds) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes where this test reads
  const QString path = pendingDir.filePath("pending.json");
  const std::function<void()> fail = [] { throw std::runtime_error("rig state lost"); };
  EXPECT_DEATH(
      {
        ErrorReporter::install();
        [&fail]() noexcept { fail(); }();  // nothing catches it: std::terminate
      },
      "");
  ErrorReporter::queuePendingFromLastRun();
  ASSERT_EQ(ErrorReporter::queuedCount(), 1);
  auto store = ready();
  flush();
  const auto docs = sent(*store);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0]["errorMessage"], "rig state lost");
  EXPECT_EQ(docs[0]["feature"], "Uncaught");
}

TEST_F(Reporter, DetachedTasksReportWhatEscapesThem) {
  auto store = ready();
  startDetached(
      []() -> QCoro::Task<int> {
        co_await delay(std::chrono::milliseconds(100));
        throw std::runtime_error("draft write failed");
      }(),
      "Drafts");
  startDetached([]() -> QCoro::Task<void> { co_return; }(), "Drafts");
  EXPECT_TRUE(sent(*store).empty());  // still running
  env.clock.advance(100ms);
  auto docs = sent(*store);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0]["errorMessage"], "draft write failed");
  EXPECT_EQ(docs[0]["feature"], "Drafts");

  // A capturing lambda is kept alive until its work ends; a throw while making the task
  // is heard too.
  auto alive = std::make_shared<QString>("kept");
  QString seen;
  startDetached(
      [alive, &seen]() -> QCoro::Task<void> {
        co_await delay(std::chrono::milliseconds(50));
        seen = *alive;
      },
      "Files");
  alive.reset();
  env.clock.advance(50ms);
  EXPECT_EQ(seen, "kept");
  startDetached([]() -> QCoro::Task<void> { throw std::logic_error("no task made"); }, "Files");
  docs = sent(*store);
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[1]["errorMessage"], "no task made");
  EXPECT_EQ(docs[1]["feature"], "Files");
}
