#pragma once

#include "core/widgets/dialogs.h"
#include "features/datasheets/models/tubular_data.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DatasheetController;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ScreenPage;

// "Select Tubular Type": answers the type word of a new row. Buttons "tubular_type_<word>".
class TubularTypeDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = QString;
  explicit TubularTypeDialog(QWidget* context = nullptr);
};

// "Restore defaults?": answers true for Restore. Buttons "restore_cancel", "restore_confirm".
class RestoreDefaultsDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  explicit RestoreDefaultsDialog(QWidget* context = nullptr);
};

// "/datasheets": the tubular and flange catalogue as cards, with the search, the sort choice,
// the type chips, the add and favourite-pick buttons and the restore action. It keeps only the
// text of its search field; everything else is the controller's. Cards are made as the list
// scrolls down to them. Object names "datasheet_screen", "datasheet-search-input",
// "datasheet_sort", "datasheet_chip_<value>" ("datasheet_chip_All"), "datasheet_add",
// "datasheet_pick", "datasheet_restore", "datasheet_empty", "datasheet_loading".
class DatasheetScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DatasheetScreen(DatasheetController* controller, QWidget* parent = nullptr);
  // How many cards stand in the list now.
  int cardCount() const;
  QCoro::Task<void> openAddEdit(std::optional<TubularData> existing);
  QCoro::Task<void> confirmReset();
  QCoro::Task<void> pickFavourites();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void build();
  void buildBar(ScreenPage& frame);
  void buildButtons(QWidget* page, QVBoxLayout* col);
  void buildControls(QWidget* page, QVBoxLayout* col);
  QWidget* buildChips();
  void buildEmptyView(QWidget* page, QVBoxLayout* col);
  void retranslate();
  void refresh();
  void refreshControls();
  void rebuildCards();
  void appendCards(int count);
  void placeRestoreAction();

  QPointer<DatasheetController> controller_;
  QLabel* title_ = nullptr;
  QPushButton* restoreText_ = nullptr;
  QToolButton* restoreIcon_ = nullptr;
  QProgressBar* loading_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* pick_ = nullptr;
  QLineEdit* search_ = nullptr;
  QComboBox* sort_ = nullptr;
  QLabel* sortLabel_ = nullptr;
  QBoxLayout* controlsRow_ = nullptr;
  QWidget* controls_ = nullptr;
  QList<QPushButton*> chips_;
  QScrollArea* scroll_ = nullptr;
  QWidget* cards_ = nullptr;
  QVBoxLayout* cardColumn_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyText_ = nullptr;
  int shownCards_ = 0;
  bool syncing_ = false;
};
