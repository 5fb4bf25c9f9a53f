/*
 * Keeps string values under string keys, in one JSON object on disk or, when persistent_ is false,
 * in the memory_ map. A file-backed read loads the whole file anew; a write or removal loads it,
 * changes one key and saves it all again. Nothing of the file is cached, so a second instance on
 * the same path sees what the first one saved.
 */
#include "fakes/file_secure_storage.h"

#include "core/platform/plugin_registry.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
QJsonObject load(const QString& path) {
  QFile f(path);
  // A file that is not there yet reads as an empty object, so the first write creates it.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}
void save(const QString& path, const QJsonObject& o) {
  // QSaveFile replaces the target only on commit, so a failed write leaves the earlier values in
  // place.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("secure storage file cannot be written");
  f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
  if (!f.commit()) throw std::runtime_error("secure storage file cannot be written");
}
}  // namespace

QCoro::Task<std::optional<QString>> FileSecureStorage::read(QString key) {
  if (!persistent_) co_return memory_.contains(key) ? std::optional(memory_[key]) : std::nullopt;
  const QJsonObject o = load(path_);
  if (!o.contains(key)) co_return std::nullopt;
  co_return o[key].toString();
}

QCoro::Task<void> FileSecureStorage::write(QString key, QString value) {
  if (!persistent_) {
    memory_[key] = value;
    co_return;
  }
  QJsonObject o = load(path_);
  o[key] = value;
  save(path_, o);
}

QCoro::Task<void> FileSecureStorage::remove(QString key) {
  if (!persistent_) {
    memory_.remove(key);
    co_return;
  }
  QJsonObject o = load(path_);
  o.remove(key);
  save(path_, o);
}

QCoro::Task<void> FileSecureStorage::clear() {
  memory_.clear();
  if (persistent_) save(path_, {});
  co_return;
}

QByteArray FileSecureStorage::rawFile() const {
  QFile f(path_);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::shared_ptr<FileSecureStorage> FileSecureStorage::install(QString path) {
  auto s = std::make_shared<FileSecureStorage>(std::move(path));
  PluginRegistry::instance().add<SecureStorage>("secure_storage", s);
  return s;
}
