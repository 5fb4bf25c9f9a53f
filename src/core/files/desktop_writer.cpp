#include "core/files/desktop_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/runtime/clock.h"

FileSystemError::FileSystemError(int code, const QString& what)
    : std::runtime_error((what + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(code)) +
                          QStringLiteral(" (errno ") + QString::number(code) + QLatin1Char(')'))
                             .toStdString()),
      code_(code) {}

DesktopWriteException::DesktopWriteException(DeliveryProblem problem, const FileSystemError& cause)
    : std::runtime_error(("DesktopWriteException(" + enumName(problem) + "): ").toStdString() + cause.what()),
      problem_(problem),
      cause_(cause) {}

DeliveryProblem DesktopWriter::problemOf(int code) {
  switch (code) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return DeliveryProblem::noPermission;
    case ETXTBSY:
    case EBUSY: return DeliveryProblem::fileInUse;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return DeliveryProblem::noSpace;
    default: return DeliveryProblem::unknown;
  }
}

namespace {

[[noreturn]] void fail(int code, const QString& what) {
  const FileSystemError e(code, what);
  throw DesktopWriteException(DesktopWriter::problemOf(code), e);
}

qint64 micros() { return Clock::instance().now().toMSecsSinceEpoch() * 1000; }

}  // namespace

void DesktopWriter::write(const QString& path, const QByteArray& bytes) {
  const QByteArray target = QFile::encodeName(path);
  struct stat st;
  if (::stat(target.constData(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) fail(EISDIR, QStringLiteral("write ") + path);
    const int fd = ::open(target.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) fail(errno, QStringLiteral("open ") + path);
    ::close(fd);
  }
  const QString folder = QFileInfo(path).absolutePath();
  QString tmp;
  int fd = -1;
  // Exclusive creation: a name taken by anything (a file, a planted link) is skipped.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmp = QDir(folder).filePath(QStringLiteral(".") + QString::number(micros() + attempt) +
                                QStringLiteral(".kestrove.tmp"));
    fd = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno != EEXIST) fail(errno, QStringLiteral("create ") + tmp);
  }
  if (fd < 0) fail(EEXIST, QStringLiteral("create ") + tmp);
  const QByteArray tmpName = QFile::encodeName(tmp);
  auto abandon = [&](int code, const QString& what) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmpName.constData());
    fail(code, what);
  };
  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon(errno, QStringLiteral("write ") + tmp);
    }
    done += n;
  }
  if (::fsync(fd) != 0) abandon(errno, QStringLiteral("sync ") + tmp);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) abandon(errno, QStringLiteral("close ") + tmp);
  if (::rename(tmpName.constData(), target.constData()) != 0) abandon(errno, QStringLiteral("rename to ") + path);
  // The rename itself reaches the disk with the folder.
  const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

QString DesktopWriter::withExtension(const QString& path, const QString& extension) {
  if (extension.isEmpty()) return path;
  const QString suffix = QLatin1Char('.') + extension;
  if (path.endsWith(suffix, Qt::CaseInsensitive)) return path;
  return path + suffix;
}

namespace {

// Removes a folder tree without following links: a link is removed as itself.
void removeTree(const QByteArray& path, int depth = 0) {
  if (depth > 64) return;
  QDir dir(QFile::decodeName(path));
  const auto entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QString& e : entries) {
    const QByteArray child = path + '/' + QFile::encodeName(e);
    struct stat st;
    if (::lstat(child.constData(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) removeTree(child, depth + 1);
    else ::unlink(child.constData());
  }
  ::rmdir(path.constData());
}

}  // namespace

QString DesktopWriter::freshShareFolder(const QString& tempRoot) {
  // One folder per user: a name shared by all users could be planted by another one.
  const QString root =
      QDir(tempRoot).filePath(QLatin1String(kShareFolder) + QLatin1Char('-') + QString::number(::getuid()));
  const QByteArray rootName = QFile::encodeName(root);
  QDir().mkpath(tempRoot);
  if (::mkdir(rootName.constData(), 0700) != 0 && errno != EEXIST) fail(errno, QStringLiteral("create ") + root);
  struct stat st;
  if (::lstat(rootName.constData(), &st) != 0) fail(errno, QStringLiteral("inspect ") + root);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) fail(EACCES, QStringLiteral("use ") + root);
  if ((st.st_mode & 0077) != 0 && ::chmod(rootName.constData(), 0700) != 0)
    fail(errno, QStringLiteral("protect ") + root);

  const qint64 nowSecs = Clock::instance().now().toSecsSinceEpoch();
  const auto entries = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QString& e : entries) {
    const QByteArray child = rootName + '/' + QFile::encodeName(e);
    struct stat cs;
    if (::lstat(child.constData(), &cs) != 0) break;
    if (!S_ISDIR(cs.st_mode)) continue;
    if (nowSecs - static_cast<qint64>(cs.st_mtime) > 86400) removeTree(child);
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QString folder = QDir(root).filePath(QString::number(micros() + attempt));
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) return folder;
    if (errno != EEXIST) fail(errno, QStringLiteral("create ") + folder);
  }
  fail(EEXIST, QStringLiteral("create a share folder in ") + root);
}
