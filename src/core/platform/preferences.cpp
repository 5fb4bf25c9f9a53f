/*
 * Keeps preferences as one JSON object in memory and writes the whole object to a file on each
 * change. The typed getters and setters convert to and from Json and go through value and
 * setValue, which JsonFilePreferences implements. Its constructor loads the file, and turns
 * read-only when it finds content it can neither load nor move away. save replaces the file
 * through a temporary copy and a rename, and a failed save is undone in memory, so the two stay in
 * step. Two process-wide pointers choose the active store and the file system calls.
 */
#include "core/platform/preferences.h"

#include "core/utils/json.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// None stands both for a missing key and for a value that does not convert; the other typed
// getters work the same way.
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
  // All or nothing: one item without a text form makes the whole result none. A stored empty list
  // gives an empty list, not none.
  if (!v || !v->is_array()) return std::nullopt;
  QStringList out;
  for (const auto& item : *v) {
    auto t = json::asText(item);
    if (!t) return std::nullopt;
    out << *t;
  }
  return out;
}
bool Preferences::contains(const QString& key) const { return value(key).has_value(); }
bool Preferences::setString(const QString& key, const QString& v) { return setValue(key, Json(v.toStdString())); }
bool Preferences::setBool(const QString& key, bool v) { return setValue(key, Json(v)); }
bool Preferences::setInt(const QString& key, long long v) { return setValue(key, Json(v)); }
bool Preferences::setDouble(const QString& key, double v) { return setValue(key, Json(v)); }
bool Preferences::setStringList(const QString& key, const QStringList& v) {
  Json arr = Json::array();
  for (const auto& s : v) arr.push_back(s.toStdString());
  return setValue(key, arr);
}

namespace {
// Not owned: whoever sets it must keep the object alive while it is in use.
Preferences* g_prefs = nullptr;
}

Preferences& Preferences::instance() {
  if (g_prefs) return *g_prefs;
  // Built, and its file read, on the first call made while no instance is set. A store set before
  // that keeps the default file untouched.
  static JsonFilePreferences fallback(JsonFilePreferences::defaultPath());
  return fallback;
}
void Preferences::setInstance(Preferences* prefs) { g_prefs = prefs; }

QString JsonFilePreferences::defaultPath() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  if (dir.isEmpty()) dir = QDir::homePath() + "/.config/Kestrove";
  return QDir(dir).filePath("preferences.json");
}

// ---- the operating system's side of a save

long JsonFilePreferences::FileSystem::write(int fd, const char* data, unsigned long size) {
  // The leading :: selects the system call; a plain write would find this member again and recurse
  // without end. The same goes for fsync and rename below.
  return static_cast<long>(::write(fd, data, size));
}
int JsonFilePreferences::FileSystem::fsync(int fd) { return ::fsync(fd); }
int JsonFilePreferences::FileSystem::rename(const char* from, const char* to) { return ::rename(from, to); }

namespace {
JsonFilePreferences::FileSystem& realFileSystem() {
  static JsonFilePreferences::FileSystem fs;
  return fs;
}
// Null selects the real calls. It applies to all stores at once, and the constructor may already
// rename through it, so a replacement has to be set before a store is built.
JsonFilePreferences::FileSystem* g_fs = nullptr;
JsonFilePreferences::FileSystem& fileSystem() { return g_fs ? *g_fs : realFileSystem(); }

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Every byte, or false with errno set: a write that takes fewer bytes than asked is
// carried on, one that takes none (a full disk) is a failure.
bool writeAll(int fd, const std::string& text) {
  const char* at = text.data();
  unsigned long left = text.size();
  while (left > 0) {
    const long n = fileSystem().write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno, so one is supplied for the message that save
      // logs.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    // If 60 of 100 bytes were taken, the next round starts at byte 60 with 40 left.
    at += n;
    left -= static_cast<unsigned long>(n);
  }
  return true;
}

// The rename is only lasting once the folder's entry is on disk too.
bool syncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fileSystem().fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// When this process started: temporary copies older than that were left by another.
QDateTime processStart() {
  const QFileInfo self(QStringLiteral("/proc/%1").arg(::getpid()));
  const QDateTime t = self.exists() ? self.lastModified() : QDateTime();
  // Without a usable /proc entry the current time stands in, and copies last changed before this
  // call count as left over.
  return t.isValid() ? t : QDateTime::currentDateTime();
}
}  // namespace

void JsonFilePreferences::setFileSystem(FileSystem* fs) { g_fs = fs; }

JsonFilePreferences::~JsonFilePreferences() = default;

JsonFilePreferences::JsonFilePreferences(QString path)
    : path_(std::move(path)), store_(std::make_unique<Json>(Json::object())), data_(*store_) {
  removeStaleCopies();
  const QFileInfo info(path_);
  // A link whose target is missing reports exists() as false. It is not treated as a fresh start:
  // it goes on to the failing open below and makes the store read-only.
  if (!info.exists() && !info.isSymLink()) return;
  QFile file(path_);
  if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
    goReadOnly(QStringLiteral("the file exists but cannot be opened: ") +
               (info.isDir() ? QStringLiteral("it is a folder") : file.errorString()));
    return;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    // Going on with an empty store here would let the next save replace content that was never
    // read.
    goReadOnly(QStringLiteral("the file cannot be read: ") + file.errorString());
    return;
  }
  file.close();
  auto parsed = json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  // The top level must be an object: a file holding [1] is valid JSON but is set aside like a
  // damaged one.
  if (parsed && parsed->is_object()) {
    data_ = std::move(*parsed);
    return;
  }
  // Keep the damaged file for inspection instead of overwriting it on the next save.
  QString aside = path_ + ".damaged";
  // Earlier set-aside files are kept: the names tried are .damaged, .damaged.1, .damaged.2 and so
  // on.
  for (int i = 1; QFile::exists(aside); ++i) aside = path_ + ".damaged." + QString::number(i);
  if (fileSystem().rename(QFile::encodeName(path_).constData(), QFile::encodeName(aside).constData()) != 0) {
    // The damaged file still has the original name, so a save would overwrite it; read-only
    // prevents that.
    goReadOnly(QStringLiteral("the file is damaged and could not be set aside: ") + errnoText(errno));
    return;
  }
  setAside_ = aside;
  qWarning() << "Preferences file was damaged and was set aside:" << aside;
}

// The reason is kept as well as logged. From here on setValue and save refuse, and lookups see the
// empty object the store began with.
void JsonFilePreferences::goReadOnly(const QString& reason) {
  readOnly_ = true;
  readOnlyReason_ = reason;
  qWarning().noquote() << "Preferences are read-only for this run (" + path_ + "): " + reason;
}

void JsonFilePreferences::removeStaleCopies() const {
  const QFileInfo target(path_);
  const QDir folder = target.absoluteDir();
  if (!folder.exists()) return;
  const QDateTime started = processStart();
  // Matches the file name plus the dot and six characters that mkostemp fills in, as in
  // preferences.json.a1B2c3. The suffix "damaged" has seven letters, so files set aside are not
  // removed.
  const QRegularExpression copy(QStringLiteral("^") + QRegularExpression::escape(target.fileName()) +
                                QStringLiteral("\\.[A-Za-z0-9]{6}$"));
  for (const QFileInfo& f : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
    // A copy changed since this process started may belong to a save still in progress, so it
    // stays.
    if (!copy.match(f.fileName()).hasMatch() || f.lastModified() >= started) continue;
    if (QFile::remove(f.absoluteFilePath()))
      qDebug().noquote() << "Removed a preferences copy left by an unfinished write:" << f.fileName();
  }
}

std::optional<Json> JsonFilePreferences::value(const QString& key) const {
  auto it = data_.find(key.toStdString());
  if (it == data_.end()) return std::nullopt;
  return *it;
}

bool JsonFilePreferences::setValue(const QString& key, const Json& value) {
  if (readOnly_) return false;
  const std::string k = key.toStdString();
  auto it = data_.find(k);
  std::optional<Json> previous;
  if (it != data_.end()) previous = *it;
  // The change goes in before the save because save writes out data_ as it stands. If volume was 3
  // and saving 5 fails, 3 is put back; a key that was new is erased.
  data_[k] = value;
  if (save()) return true;
  // What the file holds is what the store holds: the change is undone in place.
  if (previous) data_[k] = std::move(*previous);
  else data_.erase(k);
  return false;
}

bool JsonFilePreferences::remove(const QString& key) {
  const std::string k = key.toStdString();
  // A missing key is already the wanted result, so this succeeds even when the store is read-only.
  if (data_.find(k) == data_.end()) return true;
  if (readOnly_) return false;
  Json before = data_;  // removal is rare; the copy keeps the key's place on failure
  data_.erase(k);
  if (save()) return true;
  data_ = std::move(before);
  return false;
}

QStringList JsonFilePreferences::keys() const {
  QStringList out;
  for (auto it = data_.begin(); it != data_.end(); ++it) out << QString::fromStdString(it.key());
  return out;
}

bool JsonFilePreferences::save() {
  if (readOnly_) return false;
  const QFileInfo target(path_);
  const QString folder = target.absolutePath();
  if (!QDir().mkpath(folder)) {
    qWarning().noquote() << "Preferences could not be saved: the folder cannot be made:" << folder;
    return false;
  }
  // With the replace handler, invalid UTF-8 in a value becomes the replacement character; the
  // default handler would throw out of the save.
  const std::string text = data_.dump(1, '\t', false, Json::error_handler_t::replace);
  // The copy lies beside the target because rename cannot cross file systems. mkostemp writes the
  // final name into this buffer, which the rename and unlink below rely on.
  QByteArray temp = QFile::encodeName(path_ + QStringLiteral(".XXXXXX"));
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    qWarning().noquote() << "Preferences could not be saved:" << path_ << errnoText(errno);
    return false;
  }
  // The copy keeps the file's permissions (new files stay private to the user).
  struct stat was {};
  // The mask drops the file type bits: 0100644 becomes 0644. With no earlier file, the copy keeps
  // the owner-only mode mkostemp gave it.
  if (::stat(QFile::encodeName(path_).constData(), &was) == 0) ::fchmod(fd, was.st_mode & 07777);
  // The bytes must be on disk before the rename; otherwise a crash could leave the final name on
  // an incomplete file.
  bool ok = writeAll(fd, text) && fileSystem().fsync(fd) == 0;
  // Saved at once because close may change errno.
  int err = errno;
  // close can report a delayed write error, which counts as a failure too; an earlier error keeps
  // its own code.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // The rename swaps the file in one step, so a reader sees either the old text or the new, not a
  // mixture.
  if (ok && fileSystem().rename(temp.constData(), QFile::encodeName(path_).constData()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.constData());
    qWarning().noquote() << "Preferences could not be saved (the previous file is kept):" << path_ << errnoText(err);
    return false;
  }
  // Just a warning, as the new file is already in place: returning false would make the caller
  // undo in memory a change that the file holds.
  if (!syncFolder(folder)) qWarning().noquote() << "Preferences folder could not be synced:" << folder;
  return true;
}
