#pragma once

// The trip sheet as the spreadsheet grid sees it: the controller's current document as
// rows and columns (the column model of TripSheetCells), and what the user does in the
// grid (typing, pasting, new rows and columns, titles, moves, hides and widths, styles,
// row deletion, filters, undo) turned into calls on the controller. One exists per open
// live trip sheet; the entry table and the grid read the same one.

#include "core/sheet_grid/sheet_grid_source.h"
#include "features/trip_sheet/grid/trip_sheet_cells.h"

#include <functional>
#include <memory>
#include <optional>

class AppLocalizations;
class TripController;

struct TripSelectionSummary {
  double average = 0;
  int count = 0;
  double sum = 0;
};

class TripGridSource final : public SheetGridSource {
  Q_OBJECT
 public:
  static inline const QString kNewRow = QStringLiteral("#new");
  static inline const QString kNewColumn = QStringLiteral("#newcol");
  static inline const QString kNumber = QStringLiteral("number");

  explicit TripGridSource(TripController& controller, QObject* parent = nullptr);
  ~TripGridSource() override;

  TripController& controller() const { return controller_; }
  // The catalogue of the view that shows the source; words are matched in it as well.
  void setStrings(const AppLocalizations* strings) { strings_ = strings; }
  const AppLocalizations& strings() const;
  // The cells of the current document, made again after every change of it.
  const TripSheetCells& sheet() const;

  // ---- SheetGridSource ----
  const SheetLayout& layout() const override;
  void setLayout(const SheetLayout& layout) override;
  QStringList rowKeys() const override;
  QStringList gridRows() const override;
  QStringList gridColumns() const override;
  QStringList layoutColumns() const override;
  QStringList dataColumns() const override;
  QString shownText(const QString& row, const QString& column) const override;
  std::optional<QString> formulaOf(const QString& row, const QString& column) const override;
  QString typedText(const QString& row, const QString& column) const override;
  bool isNumeric(const QString& column) const override { return TripSheetCells::isNumericKey(column); }
  bool canType(const QString& column) const override { return column != kNumber; }
  bool typesInPlace(const QString& column) const override { return canType(column); }
  int decimals() const override { return 2; }
  QStringList writeCells(const QMap<QString, QString>& texts, int newRows = 0) override;
  void reorderRows(const QStringList& order) override { Q_UNUSED(order); }
  void moveRow(int from, int to) override {
    Q_UNUSED(from);
    Q_UNUSED(to);
  }
  FormulaText formulaText() const override;
  QList<SheetColumn> columnsFor(const AppLocalizations& l10n) const override;
  bool topFirst() const override { return false; }
  QString editText(const QString& row, const QString& column) const override;
  void setCell(const QString& row, const QString& column, const QString& text) override;
  bool sheetMode() const override { return true; }
  SheetAbilities abilities() const override;
  bool showsNewRow() const override { return !filter_; }
  std::optional<QString> titleOf(const QString& column) const override;
  void setTitle(const QString& column, const QString& text) override;
  QString formulaBarText(const QString& row, const QString& column) const override;
  bool isOverridden(const QString& row, const QString& column) const override;
  void setColumnWidth(const QString& column, double width, bool commit = false) override;
  void moveColumnTo(const QString& column, const QString& target) override;
  void deleteColumn(const QString& column) override;
  int hideColumns(const QSet<QString>& columns) override;
  QList<std::pair<QString, QString>> hiddenColumnsFor(const AppLocalizations& l10n) const override;
  void showColumn(const QString& column) override;
  void paintCells(const QStringList& cells, const CellStyle& style) override;
  std::optional<GridFilter> filter() const override;
  void filterRows(const QString& column, const QString& title,
                  const std::function<bool(const QString&)>& keep) override;
  void clearFilter() override;
  bool canUndo() const override;
  bool canRedo() const override;
  void undo() override;
  void redo() override;

  // ---- the trip sheet's own ----
  // Adds an own column (formula in stored form, or empty) and returns its key.
  QString addColumn(const QString& title = {}, const QString& formula = {});
  // The single chosen row, else the row of the active cell, else none.
  std::optional<QString> rowInHand() const;
  // A planned row above or below the row in hand, or at the end without one.
  void insertNextTo(bool above);
  // Deletes the chosen rows (or the rows of the chosen cells) in one step; how many.
  int deleteRows();
  std::optional<TripSelectionSummary> selectionSummary() const;

 private:
  struct Filter {
    QString column;
    QString title;
    std::function<bool(const QString&)> keep;
  };
  void _changed();
  void _put(const QString& row, const QString& column, QString text);
  // Throws the refusal of a trip-tank reading (stored text, bbl) below empty or above the
  // tank's capacity.
  void _refuseImpossibleLevel(const QString& storedText) const;
  std::unique_ptr<SheetLayout> _layoutCopy() const;
  void _commit(std::unique_ptr<SheetLayout> layout);
  QStringList _shown() const { return sheet().columns(); }

  TripController& controller_;
  const AppLocalizations* strings_ = nullptr;
  mutable std::shared_ptr<const TripSheetCells> cells_;
  std::optional<Filter> filter_;
};
