// The cloud client as the program opens it: from its module once the app's first frame is
// drawn, standing in for it until then, and without it when the module is not there.
#include "core/platform/plugin_registry.h"
#include "plugins/cloud/connectivity_monitor.h"
#include "plugins/cloud/runner_clock.h"
#include "plugins/deferred_cloud.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

// What a module gives, recording what the program asks of it.
struct FakeClient final : CloudCore {
  QStringList initialisedFor;
  bool hasDefaultApp() const override { return !initialisedFor.isEmpty(); }
  QCoro::Task<void> initializeDefaultApp(const CloudOptions& options) override {
    if (options.projectId == "refused") throw std::runtime_error("cloud options refused");
    initialisedFor << options.projectId;
    co_return;
  }
};
struct FakeKeychain final : SecureStorage {
  QMap<QString, QString> values;
  QCoro::Task<std::optional<QString>> read(QString key) override {
    if (!values.contains(key)) co_return std::nullopt;
    co_return values.value(key);
  }
  QCoro::Task<void> write(QString key, QString value) override {
    values.insert(key, value);
    co_return;
  }
  QCoro::Task<void> remove(QString key) override {
    values.remove(key);
    co_return;
  }
  QCoro::Task<void> clear() override {
    values.clear();
    co_return;
  }
  bool isPersistent() const override { return true; }
};

struct FakeModule {
  int opened = 0;
  std::shared_ptr<FakeClient> client = std::make_shared<FakeClient>();
  std::shared_ptr<FakeKeychain> keychain = std::make_shared<FakeKeychain>();
  CloudOpener opener() {
    return [this](const CloudHost&, CloudServices& services, QString&) {
      ++opened;
      services.core = client;
      services.secure = keychain;
      return true;
    };
  }
};

CloudOptions optionsFor(const QString& project) {
  CloudOptions o;
  o.apiKey = o.appId = QStringLiteral("key");
  o.projectId = project;
  return o;
}

struct Attempt {
  bool done = false;
  QString error;
};
QCoro::Task<void> initialise(CloudCore& core, CloudOptions options, Attempt& attempt) {
  try {
    co_await core.initializeDefaultApp(options);
  } catch (const std::exception& e) {
    attempt.error = QString::fromUtf8(e.what());
  }
  attempt.done = true;
}

QStringList* g_warnings = nullptr;
// The cloud client's own lines only: Qt may warn of other things meanwhile.
void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (g_warnings && type == QtWarningMsg && text.contains("cloud")) *g_warnings << text;
}
struct WarningLog {
  QStringList lines;
  QtMessageHandler previous;
  WarningLog() {
    g_warnings = &lines;
    previous = qInstallMessageHandler(keepWarnings);
  }
  ~WarningLog() {
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
  }
};

}  // namespace

TEST(DeferredCloud, AStartBeforeTheFirstFrameWaitsThenReachesTheClientOpenedOnce) {
  FakeModule fake;
  CloudModule module(CloudHost{}, fake.opener());
  DeferredCloudCore core(module);
  EXPECT_FALSE(core.hasDefaultApp());

  Attempt first, second;
  auto a = initialise(core, optionsFor("demo-one"), first);
  auto b = initialise(core, optionsFor("demo-two"), second);
  EXPECT_FALSE(first.done);
  EXPECT_FALSE(second.done);
  EXPECT_EQ(fake.opened, 0);  // nothing of the client is loaded before the first frame

  module.allow();
  EXPECT_TRUE(first.done && second.done);
  EXPECT_EQ(first.error, QString());
  EXPECT_EQ(fake.opened, 1);
  EXPECT_EQ(fake.client->initialisedFor, QStringList({"demo-one", "demo-two"}));
  EXPECT_TRUE(core.hasDefaultApp());

  // Once allowed, the client's own refusal comes through as it is.
  Attempt refused;
  auto c = initialise(core, optionsFor("refused"), refused);
  EXPECT_TRUE(refused.done);
  EXPECT_EQ(refused.error, QString("cloud options refused"));
  EXPECT_EQ(fake.opened, 1);
}

TEST(DeferredCloud, TheKeychainOpensTheClientWhenFirstUsedAndThenIsTheClients) {
  FakeModule fake;
  fake.keychain->values.insert("token", "kept");
  CloudModule module(CloudHost{}, fake.opener());
  DeferredSecureStorage keychain(module);
  EXPECT_EQ(awaitTask(keychain.read("token")), std::optional<QString>("kept"));
  EXPECT_EQ(fake.opened, 1);
  EXPECT_TRUE(keychain.isPersistent());
  awaitTask(keychain.write("other", "new"));
  awaitTask(keychain.remove("token"));
  EXPECT_EQ(fake.keychain->values, (QMap<QString, QString>{{"other", "new"}}));
  awaitTask(keychain.clear());
  EXPECT_TRUE(fake.keychain->values.isEmpty());
  EXPECT_EQ(fake.opened, 1);
}

TEST(DeferredCloud, WithoutTheModuleTheLogSaysSoOnceAndTheAppGoesOnWithoutCloud) {
  QTemporaryDir dir;
  WarningLog log;
  CloudModule module(CloudHost{}, CloudModule::library(dir.filePath("cloud")));
  DeferredCloudCore core(module);
  DeferredSecureStorage keychain(module);
  module.allow();
  for (int attempt = 0; attempt < 2; ++attempt) {  // the start tries again later, as for a backend it cannot reach
    Attempt a;
    auto t = initialise(core, optionsFor("demo-one"), a);
    ASSERT_TRUE(a.done);
    EXPECT_TRUE(a.error.startsWith("the cloud client did not load: ")) << a.error.toStdString();
    EXPECT_FALSE(core.hasDefaultApp());
  }
  ASSERT_EQ(log.lines.size(), 1) << log.lines.join('\n').toStdString();
  EXPECT_TRUE(log.lines[0].contains("runs without cloud")) << log.lines[0].toStdString();

  // Secrets are kept for this run only, and the sign-in page can say so.
  EXPECT_FALSE(keychain.isPersistent());
  awaitTask(keychain.write("token", "this run"));
  EXPECT_EQ(awaitTask(keychain.read("token")), std::optional<QString>("this run"));
  awaitTask(keychain.remove("token"));
  EXPECT_EQ(awaitTask(keychain.read("token")), std::nullopt);
  awaitTask(keychain.write("a", "1"));
  awaitTask(keychain.clear());
  EXPECT_EQ(awaitTask(keychain.read("a")), std::nullopt);
}

TEST(DeferredCloud, AnOpenerThatFailsOrGivesNothingIsNoClient) {
  struct Case {
    const char* name;
    CloudOpener opener;
    const char* reason;
  };
  const Case cases[] = {
      {"refuses",
       [](const CloudHost&, CloudServices&, QString& error) {
         error = "no keychain service";
         return false;
       },
       "no keychain service"},
      {"gives nothing", [](const CloudHost&, CloudServices&, QString&) { return true; }, "it gave no client"},
      {"none", CloudOpener{}, "there is none"},
  };
  for (const Case& c : cases) {
    WarningLog log;
    CloudModule module(CloudHost{}, c.opener);
    EXPECT_FALSE(module.open()) << c.name;
    EXPECT_FALSE(module.isOpen()) << c.name;
    EXPECT_EQ(module.error(), QString(c.reason)) << c.name;
    EXPECT_EQ(log.lines.size(), 1) << c.name;
  }
}

TEST(CloudModuleFile, OpensTheRealClientOnWhatTheProgramLends) {
  RunnerClock clock;
  RunnerTimers timers;
  ConnectivityMonitor connectivity;
  PluginRegistry registry;
  QTemporaryDir cache;
  CloudHost host{&clock, &timers, &connectivity, &registry, cache.path()};
  WarningLog log;
  CloudModule module(host, CloudModule::library(KESTROVE_CLOUD_MODULE));
  ASSERT_TRUE(module.open()) << module.error().toStdString();
  EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
  DeferredCloudCore core(module);
  module.allow();
  EXPECT_FALSE(core.hasDefaultApp());
  // The module's client itself answers, and its failure crosses back as an exception.
  Attempt a;
  auto t = initialise(core, CloudOptions{}, a);
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.done; }, 5000));
  EXPECT_TRUE(a.error.startsWith("cloud options refused")) << a.error.toStdString();
}

TEST(CloudModuleFile, TheProgramNeedsNoCloudLibraryBeforeItsMainAndTheModuleCarriesThem) {
  if (QStandardPaths::findExecutable("ldd").isEmpty()) GTEST_SKIP() << "ldd is not installed";
  auto needs = [](const QString& file) {
    QProcess ldd;
    ldd.start("ldd", {file});
    EXPECT_TRUE(ldd.waitForFinished(20000)) << file.toStdString();
    return QString::fromLocal8Bit(ldd.readAllStandardOutput());
  };
  const QString program = needs(KESTROVE_PROGRAM), module = needs(KESTROVE_CLOUD_MODULE);
  for (const char* library : {"libcurl", "libleveldb", "libqt6keychain"}) {
    EXPECT_FALSE(program.contains(library)) << library << " is loaded before the program's main:\n"
                                            << program.toStdString();
    EXPECT_TRUE(module.contains(library)) << library << " is missing from the module:\n" << module.toStdString();
  }
  EXPECT_TRUE(QFileInfo(KESTROVE_CLOUD_MODULE).absolutePath() == QFileInfo(KESTROVE_APP_LIBRARY).absolutePath())
      << "the module sits beside the app library, where the program looks for it";
}
