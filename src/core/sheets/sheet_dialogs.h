#pragma once

#include "core/sheets/sheet_workspace.h"
#include "core/widgets/dialogs.h"

#include <QMetaType>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QScrollArea;
class SheetBadge;

// The dialogs of the sheet actions. Each is a DialogBody shown with showDialog.

// Asks for a sheet's name: the proposal all selected; a blank name is refused in place.
class SheetNameDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = QString;  // trimmed, not empty
  SheetNameDialog(QString proposed, QString title, QWidget* parent = nullptr);
  void submit();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void retranslate();
  QLabel* title_;
  QLabel* label_;
  QLineEdit* field_;
  QLabel* error_;
  QPushButton* cancel_;
  QPushButton* save_;
  bool showsError_ = false;
};

// A question whose confirming button deletes or replaces data (drawn in error colours).
class SheetConfirmDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  SheetConfirmDialog(QString title, QString body, QString action, QWidget* parent = nullptr);
};

// What to do with unsaved changes: Cancel, Discard or Save.
enum class SheetUnsavedAnswer { save, discard };
class SheetUnsavedDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = int;  // 1 save, 2 discard
  explicit SheetUnsavedDialog(QWidget* parent = nullptr);
};

// The card with a spinner over a long sheet action; the user cannot close it.
class SheetProgressCard : public DialogBody {
  Q_OBJECT
 public:
  explicit SheetProgressCard(QString label, QWidget* parent = nullptr);
};

// The answer of the saved-sheets dialog: an entry to open, or one to delete.
struct SavedSheetPick {
  SavedSheetEntry entry;
  bool remove = false;
  bool operator==(const SavedSheetPick&) const = default;
};
Q_DECLARE_METATYPE(SavedSheetPick)

// The open dialog: the saved sheets as cards, searchable from five of them on; the open
// sheet's card is marked. The count badge counts the whole list.
class SavedSheetsDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = SavedSheetPick;
  static constexpr int kSearchFrom = 5;

  SavedSheetsDialog(QList<SavedSheetEntry> entries, std::optional<QString> current, QWidget* parent = nullptr);
  // The entries the search shows now, in the given order.
  QList<SavedSheetEntry> shown() const;
  // The filter: the search text trimmed and lower-cased, in the name, well or rig.
  static bool matches(const SavedSheetEntry& entry, const QString& search);
  QSize sizeHint() const override;

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void rebuild();
  void retranslate();
  QList<SavedSheetEntry> entries_;
  std::optional<QString> current_;
  QLabel* title_;
  SheetBadge* count_;
  QLineEdit* search_ = nullptr;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  QScrollArea* scroll_;
};

// "May 1, 2024 14:03" in the language of the catalogue.
QString sheetDateText(const QDateTime& at, const QString& languageCode);
