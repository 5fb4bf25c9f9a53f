#pragma once

#include "core/runtime/clock.h"
#include "features/files/models/brain_file.h"
#include "features/files/services/brain_filter.h"
#include "features/files/services/brain_uploads.h"
#include "features/files/services/zephyl_service.h"
#include "features/files/widgets/store_icons.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class BrainUploadList;
namespace storeviews {
class IconButton;
class ListTile;
}  // namespace storeviews

// The last listing of the store screen, kept for the process, so that the screen reopened
// for the same user shows it at once.
class MyFilesLastSeen {
 public:
  struct Entry {
    QString uid;
    QList<BrainFile> files;
    QStringList folders, categories;
  };
  static void keep(const std::optional<QString>& uid, QList<BrainFile> files, QStringList folders,
                   QStringList categories);
  static std::optional<Entry> forUser(const std::optional<QString>& uid);
};

// One file to save: its bytes are read when its turn comes.
struct FileToSave {
  std::function<QCoro::Task<QByteArray>()> bytes;
  QString mimeType;
  QString name;
  std::optional<qint64> size;
};

// The screen of the user's file store ("/my_files"): the folders and files of the device
// and the cloud, browsed by folder or searched and filtered across all folders, picked for
// group actions, opened, added, shared, and backed up. It relists itself every 60 seconds
// in front, on resume and after every operation, and after each listing of the cloud
// sends the device-only files up when automatic upload is on.
class MyFilesScreen : public QWidget {
  Q_OBJECT
 public:
  explicit MyFilesScreen(QWidget* parent = nullptr);
  ~MyFilesScreen() override;

  // State as the views show it.
  const std::optional<QList<BrainFile>>& files() const { return files_; }
  const QStringList& folders() const { return folders_; }
  const QStringList& categories() const { return categories_; }
  const BrainFilter& filter() const { return filter_; }
  void setFilter(BrainFilter f);
  const QString& currentFolder() const { return folder_; }
  const QString& searchText() const { return search_; }
  void setSearch(const QString& text);
  bool busy() const { return busy_; }
  bool syncing() const { return syncing_; }
  bool picking() const { return !pickedFiles_.isEmpty() || !pickedFolders_.isEmpty(); }
  bool browsing() const { return search_.isEmpty() && filter_.count() == 0; }
  BrainUploads* uploads() const { return uploads_; }
  const QSet<QString>& pickedFiles() const { return pickedFiles_; }
  const QSet<QString>& pickedFolders() const { return pickedFolders_; }
  QStringList folderRows() const;
  QList<BrainFile> fileRows() const;
  int itemsIn(const QString& folder) const;
  static QString keyOf(const BrainFile& file);

  // Relisting and the pending-upload sync.
  QCoro::Task<void> reload();
  void refreshQuietly();
  QCoro::Task<void> syncPending();

  // Navigation, picking and the back action (true when the screen may be left).
  void openFolder(const QString& path);
  void togglePickedFile(const BrainFile& file);
  void togglePickedFolder(const QString& path);
  void clearPicked();
  void selectAll();
  bool back();
  QList<BrainFile> pickedFileList() const;

  // The wrappers, the prompt and the folder chooser.
  QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
  QCoro::Task<void> organize(std::function<QCoro::Task<void>()> action);
  QCoro::Task<std::optional<QString>> askText(QString title, QString label, QString initial = {});
  QCoro::Task<std::optional<QString>> pickFolder(QString start, QString title = {}, QString button = {},
                                                 StoreIcon icon = StoreIcon::move, QStringList moving = {});

  // The screen's actions.
  QCoro::Task<void> open(BrainFile file);
  QCoro::Task<void> openFilters();
  QCoro::Task<void> openSettings();
  QCoro::Task<void> openLink();
  QCoro::Task<void> backup();
  QCoro::Task<void> shareAll();
  // The share sheet for these files, then a fresh listing.
  QCoro::Task<void> share(QList<BrainFile> files, QString scope, QString folder = {});
  QCoro::Task<void> add();
  QCoro::Task<void> addFiles(QStringList paths);
  QCoro::Task<void> addPhotos();
  QCoro::Task<void> save(QList<FileToSave> files, QString folder);
  QCoro::Task<std::optional<BrainWhere>> askWhere();
  QCoro::Task<void> saveShared();

  // File and folder operations.
  void fileAction(const BrainFile& file, const QString& value);
  QCoro::Task<void> newFolder();
  QCoro::Task<void> renameFile(BrainFile file);
  QCoro::Task<void> move(QList<BrainFile> files, QStringList folders);
  QCoro::Task<void> moveFolders(QStringList folders, QString destination, std::optional<QString> as = std::nullopt);
  QCoro::Task<void> duplicate(BrainFile file);
  QCoro::Task<void> deleteFile(BrainFile file);
  QCoro::Task<void> copyToCloud(BrainFile file);
  QCoro::Task<void> keepOnDevice(BrainFile file);
  QCoro::Task<void> askVessio(BrainFile file);
  QCoro::Task<void> changeCategory(BrainFile file);
  QCoro::Task<void> deleteCategory(QString key);
  QCoro::Task<void> folderMenu(QString folder);
  QCoro::Task<void> renameFolder(QString folder);
  QCoro::Task<void> deleteFolder(QString folder);
  QCoro::Task<void> deletePicked();

  // Where photos come from on this desktop: the file dialog, each picture upright, at most
  // 3000 x 3000 and JPEG at 92 (a picture the codec cannot read stays as it is).
  QCoro::Task<QList<QByteArray>> pickPhotos();

 signals:
  void changed();  // after every rebuild of the views

 protected:
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void rebuild();
  void rebuildBar();
  void rebuildHead();
  void rebuildRows();
  void setBusy(bool on);
  QWidget* folderTile(const QString& path);
  QWidget* fileTile(const BrainFile& file);
  void showMenuFor(const BrainFile& file, QWidget* anchor);
  std::optional<QString> uid() const;
  void say(const QString& text);

  ZephylService& store_;
  std::optional<QList<BrainFile>> files_;
  QStringList folders_;
  QStringList categories_;
  BrainFilter filter_;
  QString folder_;
  QString search_;
  bool busy_ = false;
  bool syncing_ = false;
  // Each relisting's number: one that ends after a later one has begun is dropped, so a list
  // read before a change never replaces one read after it.
  quint64 reloads_ = 0;
  bool failureTold_ = false;
  bool savingShared_ = false;
  bool cloudListed_ = false;
  BrainUploads* uploads_;
  QSet<QString> pickedFiles_;
  QSet<QString> pickedFolders_;
  TimerId refresh_ = 0;
  // What the picker handed in, by the bytes' identity: its type and extension.
  QHash<const char*, std::pair<QString, QString>> pickedTypes_;

  QWidget* bar_;
  QHBoxLayout* barRow_;
  QProgressBar* busyBar_;
  QWidget* head_;
  QVBoxLayout* headLayout_;
  QLineEdit* searchField_ = nullptr;
  BrainUploadList* strip_;
  QScrollArea* scroll_;
  QWidget* rows_;
  QVBoxLayout* rowsLayout_;
};
