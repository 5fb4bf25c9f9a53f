#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <any>
#include <optional>

// One file of the user's file store as the sheet hub sees it.
struct SheetStoreFile {
  QString name;                         // the device copy's name, else the cloud copy's
  QString folder;                       // likewise
  std::optional<QDateTime> savedAt;     // when the device copy was stored; none without one
  std::optional<QDateTime> uploadedAt;  // when the cloud copy was recorded; none without one
  bool onDevice = false;
  bool inCloud = false;
  std::any record;  // the store's own record of the file, handed back as is
};

// The user's file store as the sheet hub needs it. The file store (features/files)
// implements it and the app's start installs it; the core never sees the store itself.
class SheetFileStore {
 public:
  virtual ~SheetFileStore() = default;

  // Every file of the signed-in user, in the store's order; fails for a guest.
  virtual QCoro::Task<QList<SheetStoreFile>> list() = 0;
  // The device copy's bytes, else the cloud copy downloaded.
  virtual QCoro::Task<QByteArray> bytesOf(SheetStoreFile file) = 0;
  // Stores a new file on the device only and answers it.
  virtual QCoro::Task<SheetStoreFile> add(QString name, QByteArray bytes, QString mimeType, QString folder,
                                          QString category) = 0;
  // Deletes the device copy, then the cloud copy.
  virtual QCoro::Task<void> remove(SheetStoreFile file) = 0;
  // Uploads a file that has no cloud copy yet.
  virtual QCoro::Task<void> copyToCloud(SheetStoreFile file) = 0;
  // Whether new files go to the cloud without asking (on by default).
  virtual QCoro::Task<bool> autoUpload() = 0;

  // The installed store; until one is installed, every operation fails.
  static SheetFileStore& instance();
  static void setInstance(SheetFileStore* store);  // nullptr: none again
};
