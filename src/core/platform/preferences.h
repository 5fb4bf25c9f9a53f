#pragma once

#include "core/utils/json.h"

#include <QString>
#include <QStringList>
#include <optional>

// The platform's key-value preferences: settings, drafts and guest records.
// Values are JSON scalars or lists; a getter of the wrong kind reads as absent.
class Preferences {
 public:
  virtual ~Preferences() = default;

  virtual std::optional<Json> value(const QString& key) const = 0;
  // Stores and persists; false when the store could not be written (the value is
  // still held in memory for this run).
  virtual bool setValue(const QString& key, const Json& value) = 0;
  virtual bool remove(const QString& key) = 0;
  virtual QStringList keys() const = 0;
  bool contains(const QString& key) const { return value(key).has_value(); }

  std::optional<QString> getString(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  std::optional<long long> getInt(const QString& key) const;
  std::optional<double> getDouble(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;

  bool setString(const QString& key, const QString& v) { return setValue(key, Json(v.toStdString())); }
  bool setBool(const QString& key, bool v) { return setValue(key, Json(v)); }
  bool setInt(const QString& key, long long v) { return setValue(key, Json(v)); }
  bool setDouble(const QString& key, double v) { return setValue(key, Json(v)); }
  bool setStringList(const QString& key, const QStringList& v);

  // The process-wide store: the JSON file in the user's config folder unless replaced.
  static Preferences& instance();
  static void setInstance(Preferences* prefs);  // nullptr restores the default store
};

// Preferences kept as one JSON object in a file, rewritten through a temporary
// file and a rename on every change. A damaged file reads as empty and is moved
// aside (suffix ".damaged") rather than overwritten.
class JsonFilePreferences final : public Preferences {
 public:
  explicit JsonFilePreferences(QString path);
  static QString defaultPath();

  std::optional<Json> value(const QString& key) const override;
  bool setValue(const QString& key, const Json& value) override;
  bool remove(const QString& key) override;
  QStringList keys() const override;

  const QString& path() const { return path_; }
  // The path a damaged file was moved to at load, empty when none was.
  const QString& setAsidePath() const { return setAside_; }

 private:
  bool save();
  QString path_;
  QString setAside_;
  Json data_ = Json::object();
};
