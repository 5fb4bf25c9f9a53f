#pragma once

// What the cloud client's tests share: the emulators' ports (from the state file the
// start fixture writes), a proxy before each emulator, a client config pointing at the
// proxies, unique account names, and waiting for a task on the event loop.

#include "core/runtime/fake_clock.h"
#include "plugins/cloud/cloud_config.h"
#include "plugins/cloud/http_transport.h"
#include "plugins/cloud/runner_clock.h"
#include "support/event_loop.h"
#include "support/fault_proxy.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <memory>
#include <qcoro/qcorotask.h>

struct EmulatorPorts {
  QString projectId, bucket;
  int auth = 0, firestore = 0, storage = 0, functions = 0;
  // The sealed backend's key of this start (STATE_DIR/key), which every call to it carries;
  // empty for emulators that run open.
  QByteArray key;
  QString unavailable;  // why there are none
  bool skip = false;    // none because the machine lacks node or Java: the tests skip

  static const EmulatorPorts& get() {
    static EmulatorPorts p = read(QStringLiteral(KESTROVE_EMULATOR_STATE));
    return p;
  }
  // The emulators at their own ports, with the key.
  CloudEmulators direct() const {
    CloudEmulators e = CloudEmulators::onHost(QStringLiteral("127.0.0.1"), auth, firestore, storage, functions);
    e.key = key;
    return e;
  }
  // The state file that scripts/cloud_emulators.sh writes.
  static EmulatorPorts read(const QString& stateFile) {
    {
      EmulatorPorts e;
      QFile f(stateFile);
      if (!f.open(QIODevice::ReadOnly)) {
        e.unavailable =
            QStringLiteral("the emulators were not started (no %1): run scripts/cloud_emulators.sh start %2")
                .arg(f.fileName(), QFileInfo(f.fileName()).path());
        return e;
      }
      const Json j = Json::parse(f.readAll().toStdString(), nullptr, false);
      if (!j.is_object() || j.contains("unavailable")) {
        e.unavailable =
            j.is_object() ? QString::fromStdString(j.value("unavailable", "")) : QStringLiteral("bad state file");
        e.skip = j.is_object() && j.value("skip", false);
        return e;
      }
      e.projectId = QString::fromStdString(j.value("projectId", ""));
      e.bucket = QString::fromStdString(j.value("bucket", ""));
      e.auth = j.value("auth", 0);
      e.firestore = j.value("firestore", 0);
      e.storage = j.value("storage", 0);
      e.functions = j.value("functions", 0);
      QFile key(QFileInfo(f.fileName()).absolutePath() + QStringLiteral("/key"));
      if (key.open(QIODevice::ReadOnly)) e.key = key.readAll().trimmed();
      return e;
    }
  }
};

// Skips only when the machine cannot run the emulators (no node, no Java, which the
// reason names); emulators that were expected and did not start fail the test.
#define REQUIRE_EMULATORS()                                                                                  \
  do {                                                                                                       \
    const EmulatorPorts& ports_ = EmulatorPorts::get();                                                      \
    if (ports_.skip) GTEST_SKIP() << ports_.unavailable.toStdString();                                       \
    if (!ports_.unavailable.isEmpty())                                                                       \
      GTEST_FAIL() << "the emulators were expected and did not start: " << ports_.unavailable.toStdString(); \
  } while (0)

// Proxies before the four emulators and a config that goes through them.
struct CloudTestEnv {
  FaultProxy auth{static_cast<quint16>(EmulatorPorts::get().auth)};
  FaultProxy firestore{static_cast<quint16>(EmulatorPorts::get().firestore)};
  FaultProxy storage{static_cast<quint16>(EmulatorPorts::get().storage)};
  FaultProxy functions{static_cast<quint16>(EmulatorPorts::get().functions)};
  RunnerTimers realTimers;
  FakeClock clock{QDateTime::currentDateTimeUtc()};
  std::unique_ptr<HttpTransport> http;

  CloudTestEnv() {
    http = std::make_unique<HttpTransport>(realTimers, true, 4);
    // The tests' own calls carry the key to the emulators and to the proxies before them.
    http->keyedBackends = {EmulatorPorts::get().direct(), *options().emulators};
    http->retry.firstDelay = std::chrono::milliseconds(1);
    http->retry.maxDelay = std::chrono::milliseconds(5);
  }

  CloudOptions options() const {
    CloudOptions o;
    o.apiKey = "test-api-key";
    o.appId = "test-app";
    o.projectId = EmulatorPorts::get().projectId;
    o.storageBucket = EmulatorPorts::get().bucket;
    o.emulators = CloudEmulators{QUrl(auth.origin()), QUrl(firestore.origin()), QUrl(storage.origin()),
                                 QUrl(functions.origin()), EmulatorPorts::get().key};
    return o;
  }
  CloudConfig config() const { return *CloudConfig::from(options()); }

  static QString unique(const QString& prefix) { return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12); }
  static QString uniqueEmail() { return unique("u") + "@example.com"; }
};

// Runs the task on the event loop until it finishes (at most `seconds`), passing on
// its failure.
template <typename T>
T await(QCoro::Task<T> task, int seconds = 60) {
  return loop::run(std::move(task), seconds);
}
inline void await(QCoro::Task<void> task, int seconds = 60) { loop::run(std::move(task), seconds); }

// Lets the event loop run until `ready` holds (at most `seconds`).
template <typename F>
bool spinUntil(F ready, int seconds = 30) {
  return loop::until(std::move(ready), seconds);
}

// The code of the failure a task ends with, or "" when it succeeds.
template <typename Error, typename T>
QString failureCode(QCoro::Task<T> task) {
  try {
    await(std::move(task));
  } catch (const Error& e) {
    return e.code();
  }
  return {};
}

#include "fakes/file_secure_storage.h"
#include "plugins/cloud/cloud_client.h"

#include <QTemporaryDir>

// A whole client on the proxies, with its keychain file and cache folder kept by the
// caller so a test can remake it on the same disk.
struct TestClient {
  std::unique_ptr<FileSecureStorage> keychain;
  std::unique_ptr<CloudClient> client;

  TestClient(CloudTestEnv& env, const QString& folder) {
    keychain = std::make_unique<FileSecureStorage>(folder + "/keychain.json");
    CloudClient::Environment e;
    e.clock = &env.clock;
    e.timers = &env.clock;
    e.transportTimers = &env.realTimers;
    e.secure = keychain.get();
    e.cacheRoot = folder + "/cache";
    client = std::make_unique<CloudClient>(e);
    await(client->initializeDefaultApp(env.options()));
    client->transport()->retry.firstDelay = std::chrono::milliseconds(1);
    client->transport()->retry.maxDelay = std::chrono::milliseconds(5);
    client->firestore()->windowShown = [] { return true; };
  }
  AuthClient& auth() { return *client->auth(); }
  FirestoreClient& store() { return *client->firestore(); }
  QString signUp() { return await(client->auth()->signUp(CloudTestEnv::uniqueEmail(), "secret-pass-1")).uid; }
};
