#pragma once

#include "core/sheets/sheet_hub.h"
#include "core/sheets/sheet_workspace.h"

#include <functional>
#include <optional>

// The part of a worksheet's workspace that only needs the kind's SheetHub: listing the saved
// sheets (the user's old cloud sheets of the kind copied in first, once per user), deleting
// one, and keeping an exported file in the kind's folder. The sheet itself (its name, save,
// open, new, draft and report) stays with the kind's workspace.
class HubSheetWorkspace : public SheetWorkspace {
 public:
  // A saved file as the open dialog lists it; none leaves it out (a file of the kind's folder
  // that does not read as the kind's sheet: the function logs it).
  using EntryOf = std::function<std::optional<SavedSheetEntry>(const SheetRecord&)>;

  SheetKind kind() const override { return hub_.kind(); }
  // The old cloud sheets are copied first; offline or refused, the device's sheets are listed
  // all the same and the copy is tried again at the next listing. Newest first unless the
  // workspace keeps the store's order.
  QCoro::Task<QList<SavedSheetEntry>> listSaved() override;
  QCoro::Task<void> deleteSaved(SavedSheetEntry entry) override;
  QCoro::Task<void> keepFile(QString fileName, QByteArray bytes, QString mimeType) override;

  const SheetHub& hub() const { return hub_; }

  // Newest first, the undated last, the order of equal dates kept.
  static void newestFirst(QList<SavedSheetEntry>& entries);

 protected:
  struct Listing {
    EntryOf entryOf;
    // Reads the old cloud sheets; throws when they could not be read (a failed read is no
    // empty collection). None for a kind that had none.
    SheetHub::LegacySource legacy;
    QString legacyWhat;  // "Old kill sheets": the log line's subject when the copy fails
    bool newestFirst = true;
  };
  HubSheetWorkspace(SheetKind kind, Listing listing);

 private:
  SheetHub hub_;
  Listing listing_;
};
