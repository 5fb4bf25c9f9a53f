#pragma once

#include "core/cloud/cloud_start.h"
#include "core/platform/secure_storage.h"
#include "plugins/cloud/cloud_module.h"

#include <QMap>
#include <coroutine>
#include <vector>

// The cloud client, opened once: from its module when the app's first frame is drawn (the
// program's plugins allow it then), or at once when the keychain is used before. A client
// that does not open is said once in the log with the reason; the app then runs without
// cloud, as when the backend cannot be reached.
class CloudModule {
 public:
  // The module at `path`, without prefix and suffix as QLibrary takes it.
  static CloudOpener library(QString path);

  CloudModule(CloudHost host, CloudOpener opener) : host_(std::move(host)), opener_(std::move(opener)) {}

  // Opens the client on the first call; every call gives the first one's answer.
  bool open();
  bool isOpen() const { return tried_ && open_; }
  const CloudServices& services() const { return services_; }
  const QString& error() const { return error_; }

  // The first frame is on the screen: waiters are released (each opens the client).
  void allow();
  bool allowed() const { return allowed_; }
  // Completes once allowed.
  struct Allowed {
    CloudModule* module;
    bool await_ready() const noexcept { return module->allowed_; }
    void await_suspend(std::coroutine_handle<> h) { module->waiting_.push_back(h); }
    void await_resume() const noexcept {}
  };
  Allowed whenAllowed() { return Allowed{this}; }

 private:
  CloudHost host_;
  CloudOpener opener_;
  CloudServices services_;
  QString error_;
  bool tried_ = false, open_ = false, allowed_ = false;
  std::vector<std::coroutine_handle<>> waiting_;
};

// The start's cloud core until the client is open, then the client's: an initialisation
// asked for before the first frame waits for it, and fails with the reason when the client
// does not open (the start tries again later, as for a backend it cannot reach).
class DeferredCloudCore final : public CloudCore {
 public:
  explicit DeferredCloudCore(CloudModule& module) : module_(module) {}
  bool hasDefaultApp() const override;
  QCoro::Task<void> initializeDefaultApp(const CloudOptions& options) override;

 private:
  CloudModule& module_;
};

// The keychain: the client's once it is open (a first use opens it); without the client,
// values are kept for this run only.
class DeferredSecureStorage final : public SecureStorage {
 public:
  explicit DeferredSecureStorage(CloudModule& module) : module_(module) {}
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;
  QCoro::Task<void> clear() override;
  bool isPersistent() const override;

 private:
  SecureStorage* client() const;  // nullptr: the client did not open
  CloudModule& module_;
  QMap<QString, QString> thisRun_;
};
