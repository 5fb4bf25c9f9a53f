#pragma once

// The inventory as the common sheet frame drives it (save, save as, open, new, export,
// leave), stored as saved sheets of the inventory kind. Before every save the frame asks
// for a note: the note and every change since the previous save become one log entry.

#include "core/sheets/hub_sheet_workspace.h"
#include "core/widgets/dialogs.h"
#include "features/tallies/inventory/inventory.h"

#include <QPointer>
#include <functional>

class InventoryController;
class QPlainTextEdit;
class QPushButton;

class InventoryWorkspace final : public HubSheetWorkspace, public SheetSaveNote {
 public:
  using UsualFields = std::function<QList<InventoryField>()>;

  InventoryWorkspace(InventoryController& controller, UsualFields usualFields);

  std::optional<QString> sheetName() const override;
  QString suggestedName() const override;
  bool isDirty() const override;
  bool hasData() const override;
  ChangeNotifier& listenable() override;
  AutoSaveMixin* autoSave() override { return nullptr; }
  QCoro::Task<bool> open(SavedSheetEntry entry) override;
  QCoro::Task<void> save(QString name) override;
  void startNew() override;
  QCoro::Task<bool> restoreDraft() override;
  QCoro::Task<SheetReport> buildReport() override;

  QCoro::Task<bool> askSaveNote(QWidget* context) override;
  // Opens the newest readable saved inventory; false when there is none.
  QCoro::Task<bool> openLatest();

  const QString& note() const { return note_; }

  // A saved inventory's card, in the store's order; one that does not read is left out with
  // a debug line.
  static std::optional<SavedSheetEntry> entryOf(const SheetRecord& record);
  // The joints of all items, overrides included: the fact of a saved inventory's card.
  static qint64 jointsOf(const Inventory& inventory);

 private:
  InventoryController& _c() const;
  QPointer<InventoryController> controller_;
  UsualFields usualFields_;
  QString note_;
};

// The note asked before a save: the pending changes and a comment box; answers the
// trimmed comment, and Save stays off while it is blank.
class InventorySaveNoteDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = QString;
  explicit InventorySaveNoteDialog(QList<InventoryChange> pending, QWidget* parent = nullptr);

 private:
  QPlainTextEdit* box_ = nullptr;
  QPushButton* _save = nullptr;
};

// The newest readable saved inventory, or none (a guest has none).
QCoro::Task<std::optional<Inventory>> latestInventory();
