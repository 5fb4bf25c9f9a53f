#include "plugins/cloud/cloud_client.h"

#include <stdexcept>

QCoro::Task<void> CloudClient::initializeDefaultApp(const CloudOptions& options) {
  if (auth_) co_return;
  QString why;
  const auto config = CloudConfig::from(options, &why);
  if (!config) throw std::runtime_error(("cloud options refused: " + why).toStdString());
  auto http = std::make_unique<HttpTransport>(*env_.transportTimers, config->emulator);
  auto auth = std::make_unique<AuthClient>(*config, *http, *env_.clock, *env_.timers, env_.secure);
  auto firestore = std::make_unique<FirestoreClient>(*config, *http, *auth, *env_.clock, *env_.timers, env_.cacheRoot);
  auto storage = std::make_unique<StorageClient>(*config, *http, *auth);
  auto functions = std::make_unique<FunctionsClient>(*config, *http, *auth);
  FirestoreClient* fs = firestore.get();
  auth->onAccountChanged = [fs](const QString& uid) { fs->setOwner(uid); };
  http_ = std::move(http);
  auth_ = std::move(auth);
  firestore_ = std::move(firestore);
  storage_ = std::move(storage);
  functions_ = std::move(functions);
  co_await auth_->restore();
  firestore_->resumeSending();
}
