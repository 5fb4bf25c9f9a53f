#pragma once

// The data interface of a grid and the selection state every grid source carries.
// Nothing here draws; the grid view reads it and calls its operations.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/runtime/change_notifier.h"
#include "core/sheet_grid/formula_text.h"
#include "core/sheet_grid/grid_records.h"
#include "core/sheet_grid/sheet_layout.h"

// A set of texts that keeps insertion order.
class OrderedKeys {
 public:
  bool contains(const QString& k) const { return index_.contains(k); }
  void insert(const QString& k) {
    if (index_.contains(k)) return;
    index_.insert(k);
    items_ << k;
  }
  void remove(const QString& k) {
    if (!index_.remove(k)) return;
    items_.removeOne(k);
  }
  void clear() {
    items_.clear();
    index_.clear();
  }
  int size() const { return items_.size(); }
  bool isEmpty() const { return items_.isEmpty(); }
  const QStringList& items() const { return items_; }

 private:
  QStringList items_;
  QSet<QString> index_;
};

using CellPos = std::pair<QString, QString>;  // (row key, column id)

class AppLocalizations;

// One shown column, as a source hands it to the grid.
struct SheetColumn {
  QString id;
  QString title;
  double width = 110;
  bool numeric = false;
  bool formula = false;  // computed by a column formula: drawn bold in the primary colour
  bool custom = false;   // a column the user added ("c:" ids)
  bool visible = true;
  bool operator==(const SheetColumn&) const = default;
};

// What a source lets the grid do; the grid reads the first flag only.
struct SheetAbilities {
  bool moveRows = true;
  bool addRows = true;
  bool deleteRows = true;
  bool addColumns = true;
  bool editCells = true;
  bool styleCells = true;
};

// The active row filter: the filtered column and its title.
struct GridFilter {
  QString column;
  QString title;
};

struct GridSelection {
  OrderedKeys cells;
  std::optional<QString> active;
  std::optional<QString> rangeEnd;
  std::optional<CellPos> editing;
  std::optional<QString> editingTitle;
  std::optional<CellStyle> painter;
  std::optional<CellClip> clip;
  ValueNotifier<std::optional<QString>> draft;
  bool handOff = false;
  std::optional<QString> typedStart;
  std::optional<CellPos> dragStart;
  bool dragMoved = false;
  // A column whose title was chosen while it had no rows: a paste goes into it.
  std::optional<QString> emptyColumn;

  // The one column shared by every chosen cell, else none.
  std::optional<QString> column() const;
  void dropColumns(const QSet<QString>& columns);
};

class SheetGridSource : public ChangeNotifier {
 public:
  using ChangeNotifier::ChangeNotifier;
  ~SheetGridSource() override = default;

  // ---- data interface ----
  virtual const SheetLayout& layout() const = 0;
  virtual void setLayout(const SheetLayout& layout) = 0;
  virtual QStringList rowKeys() const = 0;
  virtual QStringList gridRows() const { return rowKeys(); }
  virtual QStringList gridColumns() const { return dataColumns(); }
  virtual QStringList layoutColumns() const = 0;  // "number" first
  virtual QStringList dataColumns() const;
  virtual QString shownText(const QString& row, const QString& column) const = 0;
  virtual std::optional<QString> formulaOf(const QString& row, const QString& column) const = 0;
  virtual QString typedText(const QString& row, const QString& column) const = 0;
  virtual bool isNumeric(const QString& column) const = 0;
  virtual bool canType(const QString& column) const = 0;
  // Whether AutoSum may write its result into the column.
  virtual bool takesResult(const QString& column) const { return canType(column); }
  virtual int decimals() const { return 2; }
  // Texts by cell key, applied as typed; appends `newRows` rows first, addressed by
  // the "#paste" keys. One change of the sheet. Returns the new rows' keys in order.
  virtual QStringList writeCells(const QMap<QString, QString>& texts, int newRows = 0) = 0;
  // Where a block pasted with no cell or column chosen goes: the data column and the rows to
  // write there, below the last row. None: the block as it stands, in the first data column.
  struct PasteTarget {
    QString column;
    std::vector<QStringList> rows;
  };
  virtual std::optional<PasteTarget> pasteWithoutCell(const std::vector<QStringList>& rows) const {
    Q_UNUSED(rows);
    return std::nullopt;
  }
  // Where a block pasted from a cell goes when it plainly belongs in another column (the
  // cell's column cannot hold it): the column and the rows to write there, from the cell's
  // row. None: from that cell as it stands. Not asked for a column chosen by its title.
  virtual std::optional<PasteTarget> pasteFromCell(const QString& column, const std::vector<QStringList>& rows) const {
    Q_UNUSED(column);
    Q_UNUSED(rows);
    return std::nullopt;
  }
  virtual void reorderRows(const QStringList& order) = 0;
  // Gives every listed cell exactly that style in one layout change.
  virtual void paintCells(const QStringList& cells, const CellStyle& style);
  virtual FormulaText formulaText() const { return FormulaText(layoutColumns(), rowKeys()); }

  // ---- what the grid view, the formula bar and the ribbon call ----
  // The shown columns in layout order, with titles and widths (a live width while a
  // grip is dragged). The default reads titles and widths from the layout.
  virtual QList<SheetColumn> columnsFor(const AppLocalizations& l10n) const;
  // Show the rows newest first.
  virtual bool topFirst() const { return false; }
  // The text editing starts from: the A1 text of a formula, else the typed text.
  virtual QString editText(const QString& row, const QString& column) const;
  // Stores a typed text; throws FormulaError to refuse it. The default writes it
  // through writeCells.
  virtual void setCell(const QString& row, const QString& column, const QString& text);
  virtual bool sheetMode() const { return true; }
  // Whether choosing cells also chooses their rows (a tally outside sheet mode).
  virtual bool cellChoiceChoosesRows() const { return false; }
  virtual SheetAbilities abilities() const { return {}; }
  virtual bool showsNewRow() const { return !filter().has_value(); }
  // Moves a row between two positions of rowKeys.
  virtual void moveRow(int from, int to);
  virtual std::optional<QString> titleOf(const QString& column) const;
  // Trims; an empty title removes the user's title.
  virtual void setTitle(const QString& column, const QString& text);
  // What the formula bar shows for a cell: its formula in A1 form, else its typed text.
  virtual QString formulaBarText(const QString& row, const QString& column) const { return editText(row, column); }
  virtual bool typesInPlace(const QString& column) const { return canType(column); }
  virtual bool isOverridden(const QString& row, const QString& column) const {
    Q_UNUSED(row);
    Q_UNUSED(column);
    return false;
  }
  // Without `commit` a live width (no undo step); with it one layout change.
  virtual void setColumnWidth(const QString& column, double width, bool commit = false);
  // Puts the column right before the target (at the end when the target is not shown).
  virtual void moveColumnTo(const QString& column, const QString& target);
  virtual void deleteColumn(const QString& column) { Q_UNUSED(column); }
  // Returns how many columns it hid.
  virtual int hideColumns(const QSet<QString>& columns) {
    Q_UNUSED(columns);
    return 0;
  }
  virtual QList<std::pair<QString, QString>> hiddenColumnsFor(const AppLocalizations& l10n) const {
    Q_UNUSED(l10n);
    return {};
  }
  virtual void showColumn(const QString& column) { Q_UNUSED(column); }
  virtual std::optional<GridFilter> filter() const { return std::nullopt; }
  virtual void filterRows(const QString& column, const QString& title,
                          const std::function<bool(const QString&)>& keep) {
    Q_UNUSED(column);
    Q_UNUSED(title);
    Q_UNUSED(keep);
  }
  virtual void clearFilter() {}
  // After a change of the data: whether the shown row's cells or looks may differ from
  // what they were. Only a source sure that nothing but some rows' cells changed (columns,
  // layout, settings and selection as they were) answers no for the others; the grid then
  // paints again only the rows that may differ and its new-row and totals lines. The
  // default answers yes, and the grid paints all of itself.
  virtual bool rowMayDiffer(const QString& row) const {
    Q_UNUSED(row);
    return true;
  }
  virtual bool canUndo() const { return false; }
  virtual bool canRedo() const { return false; }
  virtual void undo() {}
  virtual void redo() {}
  // A live width set by a grip drag, until it is committed.
  std::optional<double> liveWidth(const QString& column) const;

  // ---- selection ----
  std::optional<QString> activeCell() const { return sel_.active; }
  QStringList cells() const { return sel_.cells.items(); }
  QStringList selected() const { return chosenRows_.items(); }
  bool selecting() const { return !chosenRows_.isEmpty(); }
  std::optional<CellPos> editing() const { return sel_.editing; }
  std::optional<QString> editingTitle() const { return sel_.editingTitle; }
  std::optional<CellStyle> painter() const { return sel_.painter; }
  ValueNotifier<std::optional<QString>>& draft() { return sel_.draft; }
  const std::optional<CellClip>& clip() const { return sel_.clip; }
  void setClip(std::optional<CellClip> clip) { sel_.clip = std::move(clip); }
  bool handOff() const { return sel_.handOff; }
  void setHandOff(bool v) { sel_.handOff = v; }
  std::optional<QString> cellsColumn() const { return sel_.column(); }
  std::optional<QString> rangeEnd() const { return sel_.rangeEnd; }
  bool isChosen(const QString& cellKey) const { return sel_.cells.contains(cellKey); }
  bool isRowSelected(const QString& row) const { return chosenRows_.contains(row); }
  int chosenCount() const { return sel_.cells.size(); }
  bool rowChosen(const QString& row) const;
  bool columnChosen(const QString& column) const;
  std::optional<QString> takeTypedStart();
  // The column whose title was chosen while it had no rows, until another choice.
  std::optional<QString> chosenEmptyColumn() const { return sel_.emptyColumn; }

  void selectCell(const QString& row, const QString& column, bool extend = false, bool toggle = false);
  std::optional<QString> moveActive(int rowStep, int columnStep, bool extend = false);
  void startCellDrag(const QString& row, const QString& column);
  void dragCellTo(const QString& row, const QString& column);
  void endCellDrag() { sel_.dragStart.reset(); }
  void typeIntoActive(const QString& text);
  void editCell(const QString& row, const QString& column);
  void stopEditing();
  void editTitle(const std::optional<QString>& column);
  void selectRowCells(const QString& row, bool toggle = false);
  void selectColumn(const QString& column);
  void chooseCell(const QString& row, const QString& column);
  void selectOnly(const QString& row);
  void toggleSelected(const QString& row);
  void selectAll();
  void clearSelection();
  void setPainter(const std::optional<CellStyle>& style);
  void dropColumns(const QSet<QString>& columns) { sel_.dropColumns(columns); }
  // After the rows changed: drops chosen rows and cells whose rows are gone.
  void keepChosenRows();
  // True while the source tells its listeners of a change of the selection alone.
  bool selectionOnlyChange() const { return selectionOnly_; }
  // Whether some cell is a target of the cell operations (cheaper than targets()).
  bool hasTargets() const { return !sel_.cells.isEmpty() || (!chosenRows_.isEmpty() && !layoutColumns().isEmpty()); }

 private:
  void _applyPainter();
  // Every change of the choice but a column's own drops the chosen empty column.
  void _notifySelection(bool keepsEmptyColumn = false);
  bool selectionOnly_ = false;
  QMap<QString, double> liveWidths_;
  GridSelection sel_;
  OrderedKeys chosenRows_;
};
