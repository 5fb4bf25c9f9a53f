#pragma once

#include "core/widgets/dialogs.h"
#include "features/files/models/brain_file.h"
#include "features/files/widgets/store_icons.h"

#include <QList>
#include <QMetaType>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ZephylService;

Q_DECLARE_METATYPE(QList<BrainFile>)

// The icon of a file in the store's lists: pictures by type, then by the name's ending.
StoreIcon brainFileIcon(const BrainFile& file, bool zipAsArchive);

// Lets another part of the app choose files from the store: browse the folders or search
// names in every folder, tick files, attach them (in the order ticked).
class BrainFilePicker : public DialogBody {
  Q_OBJECT
 public:
  using Result = QList<BrainFile>;
  explicit BrainFilePicker(ZephylService& store, QWidget* parent = nullptr);

  bool searching() const;
  QList<BrainFile> chosen() const { return chosen_; }
  // The folder rows and the file rows now shown (folder paths, file names).
  QStringList folderRows() const { return folderRows_; }
  QList<BrainFile> fileRows() const { return fileRows_; }
  void openFolder(const QString& path);
  void setSearch(const QString& text);
  void toggle(const BrainFile& file);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  QCoro::Task<void> load();
  void rebuild();

  ZephylService& store_;
  std::optional<QList<BrainFile>> files_;
  QStringList folders_;
  bool failed_ = false;
  QString folder_;
  QString search_;
  QList<BrainFile> chosen_;
  QStringList folderRows_;
  QList<BrainFile> fileRows_;
  QLabel* title_;
  QLineEdit* field_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
  QPushButton* attach_;
};

// Opens the picker over the store; an empty list when it is dismissed.
QCoro::Task<QList<BrainFile>> showBrainFilePicker(QWidget* context);

// Reads the files one after another: `onFile` gets each name and its bytes, `onFailed`
// the name of one that could not be read, `afterEach` runs after every file. A failure
// callback that throws ends the reading with its error, after `afterEach` ran.
QCoro::Task<void> readBrainFiles(ZephylService& store, QList<BrainFile> files, std::function<void()> afterEach,
                                 std::function<void(const QString&)> onFailed,
                                 std::function<QCoro::Task<void>(const QString&, const QByteArray&)> onFile);
