#pragma once

// The spreadsheet view of the live trip sheet: the grid over the screen's grid source, the
// format ribbon and formula bar above it, a strip that warns when the active cell holds a
// figure typed over the sheet's own, the summary of the selected numbers and the zoom.

#include <QWidget>

class QLabel;
class QPushButton;
class SheetGrid;
class SheetGridController;
class SheetZoom;
class TripGridSource;
struct RibbonHooks;

class TripGridView : public QWidget {
  Q_OBJECT
 public:
  explicit TripGridView(TripGridSource& source, QWidget* parent = nullptr);
  ~TripGridView() override;

  static SheetZoom& zoom();  // "trip", kept per data owner
  SheetGrid* grid() const { return grid_; }
  bool ribbonShown() const { return ribbonShown_; }
  void setRibbonShown(bool on);
  RibbonHooks hooks();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void refresh();
  void goTo();
  void chooseTheme();
  void addColumn();
  void deleteRows();
  void reveal(const QString& cellKey);
  TripGridSource& source_;
  SheetGridController* controller_;
  SheetGrid* grid_ = nullptr;
  QWidget* ribbon_ = nullptr;
  QWidget* formulaBar_ = nullptr;
  QWidget* ribbonDivider_ = nullptr;
  QWidget* typedOver_ = nullptr;
  QPushButton* showRibbon_ = nullptr;
  QLabel* summary_ = nullptr;
  bool ribbonShown_ = true;
};
