#pragma once

// The sheet store and the file store as the tally library and the attached files use
// them: the saved sheets of one kind in the kind's folder, and the user's files. The
// app's sheet hub and file store stand behind these once they are installed; until then
// every operation fails with a message.

#include "core/utils/json.h"
#include "features/tallies/models/tally_kind.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <optional>

// One saved sheet as the hub reads it.
struct TallyStoreSheet {
  Json data;                          // the decoded file, an object, with its envelope
  std::optional<QDateTime> modified;  // "modifiedAt", else the store's own time of the file
  QString name;                       // "sheetName", else the file name without ".json"
};

// The saved sheets of one kind.
class TallySheetHub {
 public:
  virtual ~TallySheetHub() = default;
  virtual TallyKind kind() const = 0;
  // Every saved sheet of the kind, one per lower-cased file name.
  virtual QCoro::Task<QList<TallyStoreSheet>> sheets() = 0;
  // The data of the first sheet named `name` or filed under fileNameOf(name).
  virtual QCoro::Task<std::optional<Json>> read(QString name) = 0;
  // Keeps a copy of the map with "sheetKind", "sheetName" and, unless keepDate, a new
  // "modifiedAt", under fileNameOf(name).
  virtual QCoro::Task<void> write(QString name, Json map, bool keepDate) = 0;
  // Deletes the files named fileNameOf(name).
  virtual QCoro::Task<void> remove(QString name) = 0;

  // The stored file's name: trimmed, \ / : * ? " < > | # [ ] each replaced by "-", and ".json".
  static QString fileNameOf(const QString& name);

  using Factory = std::function<std::unique_ptr<TallySheetHub>(TallyKind)>;
  // The installed hubs; without one, each hub fails every operation.
  static std::unique_ptr<TallySheetHub> of(TallyKind kind);
  static void install(Factory factory);  // an empty function: none again
};

// One file of the user's file store.
struct TallyStoredFile {
  QString name;     // the device copy's, else the cloud copy's
  QString folder;   // likewise
  std::any record;  // the store's own record, handed back as it is
};

class TallyFileStore {
 public:
  virtual ~TallyFileStore() = default;
  // Stores a new file on the device and in the cloud; fails when nobody is signed in.
  virtual QCoro::Task<TallyStoredFile> add(QString name, QByteArray bytes, QString mimeType, QString folder,
                                           QString category) = 0;
  virtual QCoro::Task<QList<TallyStoredFile>> list() = 0;
  // The device copy's bytes, else the cloud copy downloaded; fails when neither reads.
  virtual QCoro::Task<QByteArray> bytesOf(TallyStoredFile file) = 0;
  // The largest file it takes in bytes; 0 when it sets no limit.
  virtual qint64 maxFileBytes() const { return 0; }

  static TallyFileStore& instance();
  static void setInstance(TallyFileStore* store);  // nullptr: none again
};
