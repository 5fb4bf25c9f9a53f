#include "core/platform/preferences.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <memory>

std::optional<QString> Preferences::getString(const QString& key) const {
  auto v = value(key);
  return v ? json::asText(*v) : std::nullopt;
}
std::optional<bool> Preferences::getBool(const QString& key) const {
  auto v = value(key);
  return v ? json::asBool(*v) : std::nullopt;
}
std::optional<long long> Preferences::getInt(const QString& key) const {
  auto v = value(key);
  return v ? json::asWhole(*v) : std::nullopt;
}
std::optional<double> Preferences::getDouble(const QString& key) const {
  auto v = value(key);
  return v ? json::asReal(*v) : std::nullopt;
}
std::optional<QStringList> Preferences::getStringList(const QString& key) const {
  auto v = value(key);
  if (!v || !v->is_array()) return std::nullopt;
  QStringList out;
  for (const auto& item : *v) {
    auto t = json::asText(item);
    if (!t) return std::nullopt;
    out << *t;
  }
  return out;
}
bool Preferences::setStringList(const QString& key, const QStringList& v) {
  Json arr = Json::array();
  for (const auto& s : v) arr.push_back(s.toStdString());
  return setValue(key, arr);
}

namespace {
Preferences* g_prefs = nullptr;
}

Preferences& Preferences::instance() {
  if (g_prefs) return *g_prefs;
  static JsonFilePreferences fallback(JsonFilePreferences::defaultPath());
  return fallback;
}
void Preferences::setInstance(Preferences* prefs) { g_prefs = prefs; }

QString JsonFilePreferences::defaultPath() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  if (dir.isEmpty()) dir = QDir::homePath() + "/.config/Kestrove";
  return QDir(dir).filePath("preferences.json");
}

JsonFilePreferences::JsonFilePreferences(QString path) : path_(std::move(path)) {
  QFile file(path_);
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning() << "Preferences could not be read:" << path_ << file.errorString();
    return;
  }
  const QByteArray bytes = file.readAll();
  file.close();
  auto parsed = json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (parsed && parsed->is_object()) {
    data_ = std::move(*parsed);
    return;
  }
  // Keep the damaged file for inspection instead of overwriting it on the next save.
  QString aside = path_ + ".damaged";
  for (int i = 1; QFile::exists(aside); ++i) aside = path_ + ".damaged." + QString::number(i);
  if (QFile::rename(path_, aside)) setAside_ = aside;
  qWarning() << "Preferences file was damaged and was set aside:" << aside;
}

std::optional<Json> JsonFilePreferences::value(const QString& key) const {
  auto it = data_.find(key.toStdString());
  if (it == data_.end()) return std::nullopt;
  return *it;
}

bool JsonFilePreferences::setValue(const QString& key, const Json& value) {
  data_[key.toStdString()] = value;
  return save();
}

bool JsonFilePreferences::remove(const QString& key) {
  if (data_.erase(key.toStdString()) == 0) return true;
  return save();
}

QStringList JsonFilePreferences::keys() const {
  QStringList out;
  for (auto it = data_.begin(); it != data_.end(); ++it) out << QString::fromStdString(it.key());
  return out;
}

bool JsonFilePreferences::save() {
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile file(path_);  // writes beside the target and renames into place
  if (!file.open(QIODevice::WriteOnly)) {
    qWarning() << "Preferences could not be written:" << path_ << file.errorString();
    return false;
  }
  const std::string text = data_.dump(1, '\t', false, Json::error_handler_t::replace);
  file.write(text.data(), static_cast<qint64>(text.size()));
  if (!file.commit()) {
    qWarning() << "Preferences could not be saved:" << path_ << file.errorString();
    return false;
  }
  return true;
}
