/*
 * Stores secrets through asynchronous QtKeychain jobs that the coroutines wait for, with a map in
 * memory as the replacement when the keychain cannot be used. The first job that fails for such a
 * reason switches the object to the map, and later calls go there without starting a job. A
 * successful write also records its key in an index entry, which clear() reads to learn what to
 * delete. Failures of another kind reach the caller as std::runtime_error.
 */
#include "plugins/cloud/keychain_storage.h"

#include <QDebug>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {

// The keychain holds a list of the keys the app wrote, so that clear() removes
// exactly those and nothing of other programs.
constexpr const char* kIndexKey = "kestrove_keys";

// Errors counted here move the store to memory; the rest, such as a refusal by the user, are
// thrown by the callers.
bool noKeychain(QKeychain::Error e) {
  return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented || e == QKeychain::OtherError ||
         e == QKeychain::AccessDenied;
}

}  // namespace

// Nothing sets the flag back, so the switch holds for the object's life. It is set before the
// callback runs, so isPersistent() already answers false there.
void KeychainStorage::_fallBack(const QString& why) {
  if (sessionOnly_) return;
  sessionOnly_ = true;
  qWarning().noquote() << "Secure storage: no keychain (" + why + "); secrets are kept for this run only";
  if (onUnavailable) onUnavailable();
}

QCoro::Task<std::optional<QString>> KeychainStorage::read(QString key) {
  if (sessionOnly_) co_return session_.contains(key) ? std::optional(session_.value(key)) : std::nullopt;
  auto* job = new QKeychain::ReadPasswordJob(service_);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
  // The job deletes itself through the event loop once finished, so its results are read before
  // this coroutine waits again.
  const QKeychain::Error error = job->error();
  if (error == QKeychain::NoError) {
    QString value = job->textData();
    co_return value;
  }
  if (error == QKeychain::EntryNotFound) co_return std::nullopt;
  if (noKeychain(error)) {
    _fallBack(job->errorString());
    co_return session_.contains(key) ? std::optional(session_.value(key)) : std::nullopt;
  }
  throw std::runtime_error(("keychain read failed: " + job->errorString()).toStdString());
}

QCoro::Task<void> KeychainStorage::write(QString key, QString value) {
  if (sessionOnly_) {
    session_[key] = value;
    co_return;
  }
  auto* job = new QKeychain::WritePasswordJob(service_);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key);
  job->setTextData(value);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
  const QKeychain::Error error = job->error();
  if (error == QKeychain::NoError) {
    // _setKeys() stores the index through write() as well; without this test each index write
    // would start another one.
    if (key != QLatin1String(kIndexKey)) {
      QStringList keys = co_await _keys();
      if (!keys.contains(key)) {
        keys << key;
        co_await _setKeys(keys);
      }
    }
    co_return;
  }
  if (noKeychain(error)) {
    _fallBack(job->errorString());
    session_[key] = value;
    co_return;
  }
  throw std::runtime_error(("keychain write failed: " + job->errorString()).toStdString());
}

QCoro::Task<void> KeychainStorage::remove(QString key) {
  session_.remove(key);
  if (sessionOnly_) co_return;
  auto* job = new QKeychain::DeletePasswordJob(service_);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(key);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
  const QKeychain::Error error = job->error();
  // An entry that is already gone counts as removed. The index goes on listing removed keys, so
  // clear() meets this case.
  if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
    if (noKeychain(error)) {
      _fallBack(job->errorString());
      co_return;
    }
    throw std::runtime_error(("keychain delete failed: " + job->errorString()).toStdString());
  }
}

QCoro::Task<QStringList> KeychainStorage::_keys() {
  const auto stored = co_await read(QString::fromLatin1(kIndexKey));
  QStringList keys = stored ? stored->split(u'\n', Qt::SkipEmptyParts) : QStringList();
  co_return keys;
}

QCoro::Task<void> KeychainStorage::_setKeys(QStringList keys) {
  // A line break separates the keys, so a key must not contain one.
  const QString joined = keys.join(u'\n');
  co_await write(QString::fromLatin1(kIndexKey), joined);
}

QCoro::Task<void> KeychainStorage::clear() {
  session_.clear();
  if (sessionOnly_) co_return;
  const QStringList keys = co_await _keys();
  for (const QString& k : keys) co_await remove(k);
  // The index goes last: if a removal above throws, the list is still there for another clear().
  co_await remove(QString::fromLatin1(kIndexKey));
}
