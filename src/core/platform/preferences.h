#pragma once

#include "core/utils/json_fwd.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The platform's key-value preferences: settings, drafts and guest records.
// Values are JSON scalars or lists; a getter of the wrong kind reads as absent.
class Preferences {
 public:
  virtual ~Preferences() = default;

  virtual std::optional<Json> value(const QString& key) const = 0;
  // Stores and persists. True only once the change is on disk; false when it could not
  // be kept, and then the store holds what it held before (nothing half-kept).
  virtual bool setValue(const QString& key, const Json& value) = 0;
  virtual bool remove(const QString& key) = 0;
  virtual QStringList keys() const = 0;
  // Whether the store refuses every change for this run (its file could not be read, so
  // writing would replace what may still be there).
  virtual bool isReadOnly() const { return false; }
  bool contains(const QString& key) const;

  std::optional<QString> getString(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  std::optional<long long> getInt(const QString& key) const;
  std::optional<double> getDouble(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;

  bool setString(const QString& key, const QString& v);
  bool setBool(const QString& key, bool v);
  bool setInt(const QString& key, long long v);
  bool setDouble(const QString& key, double v);
  bool setStringList(const QString& key, const QStringList& v);

  // The process-wide store: the JSON file in the user's config folder unless replaced.
  static Preferences& instance();
  static void setInstance(Preferences* prefs);  // nullptr restores the default store
};

// Preferences kept as one JSON object in a file, rewritten on every change: the whole
// text goes to a new temporary file beside it, every byte written, flushed and synced,
// then renamed over the file and the folder synced. Any failure (a full disk, a short
// write, a refused rename) leaves the old file as it was and the change undone.
//
// A file that cannot be read (permissions, an I/O error) is never overwritten: the store
// runs read-only for the run. A damaged file reads as empty and is moved aside (suffix
// ".damaged"); when it cannot be moved, it is left alone and the store runs read-only.
// Temporary copies left by a process killed mid-write are removed at start.
class JsonFilePreferences final : public Preferences {
 public:
  explicit JsonFilePreferences(QString path);
  ~JsonFilePreferences() override;
  static QString defaultPath();

  std::optional<Json> value(const QString& key) const override;
  bool setValue(const QString& key, const Json& value) override;
  bool remove(const QString& key) override;
  QStringList keys() const override;
  bool isReadOnly() const override { return readOnly_; }

  const QString& path() const { return path_; }
  // The path a damaged file was moved to at load, empty when none was.
  const QString& setAsidePath() const { return setAside_; }
  // Why the store is read-only (an English line for the log), empty when it is not.
  const QString& readOnlyReason() const { return readOnlyReason_; }

  // The operating system calls a save makes, replaceable so tests can refuse writes
  // part-way. Each answers like its POSIX namesake.
  struct FileSystem {
    virtual ~FileSystem() = default;
    virtual long write(int fd, const char* data, unsigned long size);
    virtual int fsync(int fd);
    virtual int rename(const char* from, const char* to);
  };
  static void setFileSystem(FileSystem* fs);  // nullptr restores the real one

 private:
  void goReadOnly(const QString& reason);
  void removeStaleCopies() const;
  bool save();
  QString path_;
  QString setAside_;
  QString readOnlyReason_;
  bool readOnly_ = false;
  // Held apart so that this header needs only the JSON type's declaration.
  std::unique_ptr<Json> store_;
  Json& data_;
};
