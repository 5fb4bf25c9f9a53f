#pragma once

#include "core/auth/app_owner.h"
#include "core/auth/last_owner.h"
#include "core/auth/pending_task.h"
#include "core/diagnostics/error_reporter.h"
#include "core/platform/plugin_registry.h"
#include "core/runtime/fake_clock.h"
#include "core/cloud/firebase_ready.h"
#include "fakes/memory_document_store.h"
#include "fakes/memory_preferences.h"

#include <QStringList>
#include <QtGlobal>

// A clean process-wide state for tests of the local data layer: memory
// preferences, the fake clock, no cloud client, guest owner, cloud not ready.
struct DataLayerEnv {
  MemoryPreferences prefs;
  FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9), Qt::UTC)};

  DataLayerEnv() {
    prefs.install();
    clock.install();
    PluginRegistry::instance().clear();
    FirebaseReady::resetForTesting();
    AppOwner::set(AppOwner::kGuest);
    LastOwner::resetForTesting();
    ConfirmedAccounts::resetForTesting();
    PendingTask::setTaken(std::nullopt);
    ErrorReporter::resetForTesting();
  }
  ~DataLayerEnv() {
    PluginRegistry::instance().clear();
    FirebaseReady::resetForTesting();
  }

  // A signed-in cloud user with a ready client and an in-memory store.
  struct Cloud {
    std::shared_ptr<MemoryDocumentStore> store;
    std::shared_ptr<FakeCloudSession> session;
  };
  Cloud signIn(const QString& uid, bool ready = true) {
    Cloud c{MemoryDocumentStore::install(), FakeCloudSession::install()};
    c.session->user = CloudUser{uid, uid + "@example.com"};
    if (ready) FirebaseReady::markReady();
    return c;
  }
};

// Collects the debug-console lines written while it lives.
class LogCapture {
 public:
  LogCapture() {
    lines_().clear();
    previous_ = qInstallMessageHandler(&LogCapture::handler);
  }
  ~LogCapture() { qInstallMessageHandler(previous_); }
  const QStringList& lines() const { return lines_(); }
  bool contains(const QString& part) const {
    for (const auto& l : lines_())
      if (l.contains(part)) return true;
    return false;
  }

 private:
  static QStringList& lines_() {
    static QStringList l;
    return l;
  }
  static void handler(QtMsgType, const QMessageLogContext&, const QString& msg) { lines_() << msg; }
  QtMessageHandler previous_ = nullptr;
};
