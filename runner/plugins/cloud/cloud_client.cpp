/*
 * Builds the cloud services once from a validated config, wires them together and signs the kept
 * account back in. All clients share one HttpTransport, and the store, storage and functions
 * clients also take the AuthClient. Callbacks carry account changes and restored connectivity to
 * the document store.
 */
#include "plugins/cloud/cloud_client.h"

#include <stdexcept>
#include <type_traits>

QCoro::Task<void> CloudClient::initializeDefaultApp(const CloudOptions& options) {
  if (auth_) co_return;
  QString why;
  // Nothing is stored in the members before this check, so refused options leave hasDefaultApp()
  // false and a later call can try again.
  const auto config = CloudConfig::from(options, &why);
  if (!config) throw std::runtime_error(("cloud options refused: " + why).toStdString());
  auto http = std::make_unique<HttpTransport>(*env_.transportTimers, config->emulator);
  if (options.emulators && !options.emulators->key.isEmpty()) http->keyedBackends.push_back(*options.emulators);
  auto auth = std::make_unique<AuthClient>(*config, *http, *env_.clock, *env_.timers, env_.secure);
  auto firestore = std::make_unique<FirestoreClient>(*config, *http, *auth, *env_.clock, *env_.timers, env_.cacheRoot);
  auto storage = std::make_unique<StorageClient>(*config, *http, *auth);
  auto functions = std::make_unique<FunctionsClient>(*config, *http, *auth);
  // The callbacks below capture this raw pointer; it stays valid when the unique_ptr is moved into
  // firestore_, because the object itself does not move.
  FirestoreClient* fs = firestore.get();
  auth->onAccountChanged = [fs](const QString& uid) { fs->setOwner(uid); };
  auth->onSignedInAgain = [fs] { fs->resumeSending(); };
  if (auto* monitor = env_.connectivity) {
    http->observer = [monitor](const HttpResponse& r) { monitor->noteResponse(r); };
    monitor->addListener([fs](bool online) {
      if (online) fs->resumeSending();
    });
  }
  http_ = std::move(http);
  auth_ = std::move(auth);
  firestore_ = std::move(firestore);
  storage_ = std::move(storage);
  functions_ = std::move(functions);
  if (auto* reg = env_.registry) {
    // Owned by this client; the registry's handles keep it (the client lives as long
    // as the program) and never delete the services themselves.
    auto keep = [](auto* p) { return std::shared_ptr<std::remove_pointer_t<decltype(p)>>(p, [](auto*) {}); };
    // The casts make keep() deduce the interface type, so one object can be registered under two
    // interfaces.
    reg->add<CloudSession>(QStringLiteral("auth"), keep(static_cast<CloudSession*>(auth_.get())));
    reg->add<CloudAuth>(QStringLiteral("auth"), keep(static_cast<CloudAuth*>(auth_.get())));
    reg->add<DocumentStore>(QStringLiteral("cloud_firestore"), keep(static_cast<DocumentStore*>(firestore_.get())));
    reg->add<AccountCache>(QStringLiteral("cloud_firestore"), keep(static_cast<AccountCache*>(firestore_.get())));
    reg->add<FileStorage>(QStringLiteral("cloud_storage"), keep(static_cast<FileStorage*>(storage_.get())));
    reg->add<CloudFunctions>(QStringLiteral("firebase_core"), keep(static_cast<CloudFunctions*>(functions_.get())));
  }
  // Restoring comes after the wiring, so an account change reported meanwhile already reaches
  // setOwner().
  co_await auth_->restore();
  firestore_->resumeSending();
}
