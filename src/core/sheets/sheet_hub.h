#pragma once

#include "core/runtime/serial_queue.h"
#include "core/sheets/sheet_file_store.h"
#include "core/sheets/sheet_kind.h"
#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

// One saved sheet as the hub lists it.
struct SheetRecord {
  Json data;                          // the decoded file, an object
  SheetStoreFile file;                // the store's file
  std::optional<QDateTime> modified;  // "modifiedAt", else the file's saved or upload time
  QString name;                       // "sheetName" trimmed, else the file name less ".json"
};

// The saved sheets of one kind: each one JSON file in the kind's folder of the user's
// file store (SheetFileStore). Hubs are cheap values that keep no cache; any number of
// them may exist at once and they share only the files and the one queue of cloud copies.
//
// The file format, the saved-sheet envelope: the worksheet's own members in their order,
// then "sheetKind" (the kind's name), "sheetName" (the name as given) and "modifiedAt"
// (local time, ISO-8601 with milliseconds, no zone), each written in place when the
// worksheet's map already has it; mirrored records also carry "mirrorId". Compact UTF-8
// JSON without byte-order mark, MIME type application/json, named by fileNameOf.
class SheetHub {
 public:
  using LegacyPairs = QList<std::pair<QString, Json>>;
  using LegacySource = std::function<QCoro::Task<LegacyPairs>()>;

  // Sheet files larger than this, or nested deeper, are skipped as unreadable.
  static constexpr qint64 kMaxSheetBytes = 32 * 1024 * 1024;
  static constexpr int kMaxSheetDepth = 256;

  explicit SheetHub(SheetKind kind) : kind_(kind) {}
  SheetKind kind() const { return kind_; }

  // Every saved sheet of the kind, in the store's order; one per file name whatever its
  // case. A file that cannot be read is skipped with a debug line. Empty for a guest.
  QCoro::Task<QList<SheetRecord>> sheets() const;
  // The data of the first sheet whose name is `name`, or whose file name is fileNameOf(name).
  QCoro::Task<std::optional<Json>> read(QString name) const;
  // Adds the envelope to a copy of `map` (an object) and keeps it; completes when the device
  // copy is stored. A name blank after trimming is refused.
  QCoro::Task<void> write(QString name, Json map, bool keepDate = false) const;
  // Stores the bytes as a file of the kind's folder in place of the files of the same name
  // (any case); completes when the device copy is stored, the cloud copy follows.
  QCoro::Task<void> keep(QString fileName, QByteArray bytes, QString mimeType) const;
  // Deletes every file of the folder named exactly fileNameOf(name) (device and cloud).
  QCoro::Task<void> remove(QString name) const;
  // A worksheet's saves from an older storage, written once per kind and signed-in user
  // under the names not saved yet, keeping their own dates.
  QCoro::Task<void> importOnce(LegacySource source) const;

  // " Well A/B #2 " -> "Well A-B -2.json".
  static QString fileNameOf(const QString& name);
  // "Kestrove" and every folder below it.
  static bool isAppFolder(const QString& folder);
  // The local time now in the envelope's form: 2024-05-01T14:03:22.517.
  static QString stampNow();
  // The one queue of cloud copies of all hubs (tests drain it).
  static SerialQueue& cloudCopies();

 private:
  QCoro::Task<QList<SheetStoreFile>> folderFiles() const;
  SheetKind kind_;
};
