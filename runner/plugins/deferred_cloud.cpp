/*
 * Stands in for the cloud client until it is opened, then passes calls on to it. Initialisation
 * waits for allow(), while a keychain call opens the client at once; both go through
 * CloudModule::open(), which tries once and remembers the answer.
 */
#include "plugins/deferred_cloud.h"

#include <QDebug>
#include <QLibrary>
#include <stdexcept>

CloudOpener CloudModule::library(QString path) {
  return [path](const CloudHost& host, CloudServices& services, QString& error) {
    // Never unloaded: the client and its threads live as long as the program.
    QLibrary module(path);
    // resolve() loads the library if needed; null covers both a failed load and a missing symbol.
    auto open = reinterpret_cast<KestroveCloudOpenFn>(module.resolve(kCloudOpenName));
    if (!open) {
      error = module.errorString();
      return false;
    }
    return open(&host, &services, &error);
  };
}

bool CloudModule::open() {
  if (tried_) return open_;
  // Set before the opener runs, so a call made from inside it does not start a second load.
  tried_ = true;
  if (!opener_) error_ = QStringLiteral("there is none");
  else open_ = opener_(host_, services_, error_);
  // Both are dereferenced without a check once the client counts as open.
  if (open_ && (!services_.core || !services_.secure)) {
    open_ = false;
    error_ = QStringLiteral("it gave no client");
  }
  if (!open_) {
    services_ = {};
    qWarning().noquote() << "The cloud client did not load, Kestrove runs without cloud:" << error_;
  }
  return open_;
}

void CloudModule::allow() {
  if (allowed_) return;
  // Set before anything is resumed, so a waiter that waits again goes straight on.
  allowed_ = true;
  // A waiter resumed here may add none: the list is taken first.
  std::vector<std::coroutine_handle<>> waiting;
  waiting.swap(waiting_);
  for (auto h : waiting) h.resume();
}

// Only asks: it does not open the client, and isOpen() keeps the null core from being used.
bool DeferredCloudCore::hasDefaultApp() const { return module_.isOpen() && module_.services().core->hasDefaultApp(); }

QCoro::Task<void> DeferredCloudCore::initializeDefaultApp(const CloudOptions& options) {
  const CloudOptions kept = options;     // the caller's may be gone by the time the wait ends
  auto allowed = module_.whenAllowed();  // named: GCC 12 and temporaries
  co_await allowed;
  if (!module_.open()) throw std::runtime_error(("the cloud client did not load: " + module_.error()).toStdString());
  co_await module_.services().core->initializeDefaultApp(kept);
}

// After the first open the answer is fixed, so later values all go to the same place.
SecureStorage* DeferredSecureStorage::client() const {
  return module_.open() ? module_.services().secure.get() : nullptr;
}

QCoro::Task<std::optional<QString>> DeferredSecureStorage::read(QString key) {
  if (auto* c = client()) co_return co_await c->read(std::move(key));
  if (!thisRun_.contains(key)) co_return std::nullopt;
  co_return thisRun_.value(key);
}

QCoro::Task<void> DeferredSecureStorage::write(QString key, QString value) {
  if (auto* c = client()) co_await c->write(std::move(key), std::move(value));
  else thisRun_.insert(key, value);
}

QCoro::Task<void> DeferredSecureStorage::remove(QString key) {
  if (auto* c = client()) co_await c->remove(std::move(key));
  else thisRun_.remove(key);
}

QCoro::Task<void> DeferredSecureStorage::clear() {
  if (auto* c = client()) co_await c->clear();
  else thisRun_.clear();
}

bool DeferredSecureStorage::isPersistent() const {
  // Asking this opens the client too; without it the answer is false.
  auto* c = client();
  return c && c->isPersistent();
}
