#pragma once

// Saved tallies and combined strings of every tally kind: listed newest first as cards
// with a few facts, read, renamed, copied, deleted and restored, over the sheet store.

#include "features/tallies/models/string_build.h"
#include "features/tallies/models/tally_sheet.h"
#include "features/tallies/services/tally_store.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class AppLocalizations;

// One fact chip of a saved tally's card.
struct TallyFact {
  std::optional<QString> label;
  std::optional<QString> icon;  // a short name of the glyph ("parts", "tool")
  QString value;
  bool emphasised = false;
  bool operator==(const TallyFact&) const = default;
};

// A saved tally or string as the lists show it.
struct SavedTallyEntry {
  QString identifier;  // the saved name
  QString name;
  std::optional<QDateTime> modified;
  QString well;
  QString rig;
  QList<TallyFact> facts;
  bool operator==(const SavedTallyEntry&) const = default;
};

struct SavedTally {
  TallyKind kind = TallyKind::bha;
  SavedTallyEntry entry;
  Json data;  // as read, envelope keys included

  // Throw TallyFormatError when the data is not a tally (or a string).
  TallySheet sheet() const { return TallySheet::fromJson(data, kind); }
  StringBuild build() const { return StringBuild::fromJson(data); }
};

class TallyLibrary {
 public:
  static const QList<TallyKind>& allKinds();

  // Every given kind, newest first; entries without a time last.
  QCoro::Task<QList<SavedTally>> list(QList<TallyKind> kinds = allKinds()) const;
  // One kind; files that do not read are skipped with a debug line.
  static QCoro::Task<QList<SavedTally>> listKind(TallySheetHub& hub, TallyKind kind);
  std::unique_ptr<TallySheetHub> hubOf(TallyKind kind) const { return TallySheetHub::of(kind); }

  QCoro::Task<void> remove(SavedTally saved) const;
  // Writes the map back under the name with its date kept: the undo of a remove.
  QCoro::Task<void> restore(TallyKind kind, QString name, Json map) const;
  // Writes the data under the new name with its date kept, then removes the old file,
  // unless both names lead to the same stored file.
  QCoro::Task<void> rename(SavedTally saved, QString newName) const;
  // Writes the data under the new name with a new date.
  QCoro::Task<void> duplicate(SavedTally saved, QString newName) const;
  // The wished name, or "name 2", "name 3" ... whichever is first not saved (any case).
  QCoro::Task<QString> freeName(TallyKind kind, QString wished) const;

  // The map without "sheetKind" and "sheetName".
  static Json ownData(const Json& map);
  // The card of a saved file; throws TallyFormatError when the map does not read.
  static SavedTallyEntry entryOf(TallyKind kind, const QString& name, std::optional<QDateTime> modified,
                                 const Json& map, const AppLocalizations& strings);
  static void sortNewestFirst(QList<SavedTally>& list);
};
