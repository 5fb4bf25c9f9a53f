#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

#include "core/export/report_model.h"

// A failed file-system call: its errno and what was being done.
class FileSystemError : public std::runtime_error {
 public:
  FileSystemError(int code, const QString& what);
  int code() const { return code_; }

 private:
  int code_;
};

// A write that failed, with the problem the user is told.
class DesktopWriteException : public std::runtime_error {
 public:
  DesktopWriteException(DeliveryProblem problem, const FileSystemError& cause);
  DeliveryProblem problem() const { return problem_; }
  const FileSystemError& cause() const { return cause_; }

 private:
  DeliveryProblem problem_;
  FileSystemError cause_;
};

class DesktopWriter {
 public:
  // The problem of an errno: EACCES, EPERM, EROFS, EISDIR no permission; ETXTBSY,
  // EBUSY in use; ENOSPC, EDQUOT no space; anything else unknown.
  static DeliveryProblem problemOf(int code);
  // Writes crash-safely: an existing target is first tested for writing (so a file held
  // by another program fails before anything is written); the bytes go to a hidden
  // temporary file created exclusively in the same folder, synced to disk, then renamed
  // over the target. A failure leaves no temporary file and the old file untouched.
  static void write(const QString& path, const QByteArray& bytes);
  // Appends "." + extension unless the path already ends in it (ignoring case).
  static QString withExtension(const QString& path, const QString& extension);
  // A new folder for one share under this user's own share folder in `tempRoot`
  // (mode 0700, refused when it is a link or someone else's); folders there older
  // than a day are swept first, links never followed.
  static QString freshShareFolder(const QString& tempRoot);
  static constexpr const char* kShareFolder = "kestrove_out";
};
