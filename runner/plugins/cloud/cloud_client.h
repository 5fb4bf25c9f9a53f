#pragma once

#include "core/platform/plugin_registry.h"
#include "core/platform/secure_storage.h"
#include "plugins/cloud/connectivity_monitor.h"
#include "core/cloud/cloud_start.h"
#include "plugins/cloud/auth_client.h"
#include "plugins/cloud/cloud_config.h"
#include "plugins/cloud/firestore_client.h"
#include "plugins/cloud/functions_client.h"
#include "plugins/cloud/http_transport.h"
#include "plugins/cloud/storage_client.h"

#include <memory>

// The runner's cloud client: one transport, the sign-in, the document store, the file
// storage and the callable functions, all on one set of options. It is also the
// start's CloudCore: initialising the default app makes the services and signs the
// kept account back in.
class CloudClient final : public CloudCore {
 public:
  struct Environment {
    Clock* clock = nullptr;  // the client's "now" and timers (token refresh, polls, resends)
    Timers* timers = nullptr;
    Timers* transportTimers = nullptr;  // the transport's retry pauses
    SecureStorage* secure = nullptr;
    QString cacheRoot;                            // the per-owner local databases live under it
    ConnectivityMonitor* connectivity = nullptr;  // told of every call; its return resumes sending
    PluginRegistry* registry = nullptr;           // the services are registered here once made
  };
  explicit CloudClient(Environment env) : env_(std::move(env)) {}

  bool hasDefaultApp() const override { return auth_ != nullptr; }
  // Fails when the options are unusable (emulator mode off loopback included).
  QCoro::Task<void> initializeDefaultApp(const CloudOptions& options) override;

  HttpTransport* transport() { return http_.get(); }
  AuthClient* auth() { return auth_.get(); }
  FirestoreClient* firestore() { return firestore_.get(); }
  StorageClient* storage() { return storage_.get(); }
  FunctionsClient* functions() { return functions_.get(); }

 private:
  Environment env_;
  std::unique_ptr<HttpTransport> http_;
  std::unique_ptr<AuthClient> auth_;
  std::unique_ptr<FirestoreClient> firestore_;
  std::unique_ptr<StorageClient> storage_;
  std::unique_ptr<FunctionsClient> functions_;
};
