#pragma once

#include "features/files/models/brain_file.h"
#include "features/files/services/cloud_files.h"
#include "features/files/services/local_store.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Where add keeps a new file.
enum class BrainWhere { device, cloud, both };

struct BrainSearchResult {
  BrainFile file;
  double score = 0;  // above 0
  QString snippet;   // may be ""
};

struct BrainMatch {
  double score = 0;
  QString snippet;
  bool operator==(const BrainMatch&) const = default;
};

// One listing of the store, and whether the cloud answered it. A listing without the
// cloud shows every file as device-only, so nothing may be uploaded on its word.
struct BrainListing {
  QList<BrainFile> files;
  bool cloudListed = false;
};

// How add keeps a new file.
struct ZephylAddOptions {
  QString category;
  QString folder;
  bool madeByVessio = false;
  std::function<void(qint64 sent, qint64 total)> onProgress;
  BrainWhere where = BrainWhere::device;
};

// The one entry to the user's file store: it joins the device store, in a space keyed by
// the signed-in user's id, with the cloud, and hands out each file as a BrainFile pair.
// Everything fails with "Sign in to use Zephyl." while nobody is signed in.
class ZephylService {
 public:
  using Progress = std::function<void(qint64 sent, qint64 total)>;
  using UserId = std::function<std::optional<QString>()>;

  using AddOptions = ZephylAddOptions;

  // Query words past this count are not searched for, so a pasted page cannot hold the
  // search up; words of one character never count.
  static constexpr int kMaxQueryWords = 16;

  // The cloud is the installed one and the user the cloud client's signed-in user unless given.
  explicit ZephylService(std::shared_ptr<IoLocalStore> device, std::shared_ptr<CloudFiles> cloud = nullptr,
                         UserId userId = nullptr);

  // The app's facade, made on first use over the per-user support folder.
  static ZephylService& instance();
  static void setInstance(ZephylService* service);  // nullptr: the app's own again

  IoLocalStore& device() { return *device_; }
  CloudFiles& cloud() { return *cloud_; }

  QCoro::Task<QList<BrainFile>> list();
  QCoro::Task<BrainListing> listing();
  // Pairs device and cloud records of the same folder, name (any case) and size, in
  // order; newest first.
  static QList<BrainFile> merge(const QList<LocalFile>& device, const QList<CloudFile>& cloud);
  QCoro::Task<BrainFile> add(QString name, QByteArray bytes, QString mimeType, AddOptions options = {});
  QCoro::Task<QByteArray> bytesOf(BrainFile file);
  // The device copy, then the cloud copy.
  QCoro::Task<void> remove(BrainFile file);
  QCoro::Task<void> rename(BrainFile file, QString newName);
  QCoro::Task<void> moveToFolder(BrainFile file, QString folder);
  QCoro::Task<void> setCategory(BrainFile file, QString key);
  QCoro::Task<BrainFile> duplicate(BrainFile file, QList<BrainFile> current);
  // The new cloud record; none when the file needed no upload (already in the cloud, or
  // no device copy).
  QCoro::Task<std::optional<CloudFile>> copyToCloud(BrainFile file, Progress onProgress = nullptr);
  QCoro::Task<int> uploadPending(QList<BrainFile> current,
                                 std::function<void(const BrainFile&, qint64, qint64)> onProgress);
  QCoro::Task<void> keepOnDevice(BrainFile file);
  QCoro::Task<QStringList> folders(QList<BrainFile> current);
  QCoro::Task<QString> createFolder(QString path);
  QCoro::Task<bool> renameFolder(QString from, QString to, QList<BrainFile> current);
  QCoro::Task<void> deleteFolder(QString path, QList<BrainFile> current, bool withFiles);
  QCoro::Task<QStringList> myCategories(QList<BrainFile> current);
  QCoro::Task<QString> createCategory(QString name);
  QCoro::Task<void> deleteCategory(QString key, QList<BrainFile> current);
  QCoro::Task<QString> share(std::optional<int> days, QList<BrainFile> files, QString folder, QString permission,
                             QString scope, QString toEmail);
  QCoro::Task<QList<BrainSearchResult>> search(QString query, int maxCount);

  // The pairs that match the query, best first, at most maxCount of them.
  static QList<BrainSearchResult> rank(const QList<BrainFile>& files, const QString& query, int maxCount);
  static BrainMatch brainMatch(const QString& query, const QString& name, const QString& text);

  // A new device id: microseconds since 1970 and a three-digit counter of the run.
  static QString newId();
  static void resetIdsForTesting();

 private:
  QString who() const;
  // One text field of a file's record changed on each copy it has: told to the cloud by
  // `tellCloud` and written into the device record's `field`, the cloud first when
  // `cloudFirst` (a refusal of the cloud then leaves the device record as it was).
  QCoro::Task<void> changeField(BrainFile file, QCoro::Task<void> (CloudFiles::*tellCloud)(CloudFile, QString),
                                QString LocalFile::*field, QString value, bool cloudFirst);

  std::shared_ptr<IoLocalStore> device_;
  std::shared_ptr<CloudFiles> cloud_;
  UserId userId_;
};
