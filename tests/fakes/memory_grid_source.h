#pragma once

// An in-memory grid: rows and columns by key, typed texts and formulas per cell. A
// formula cell is worked out when asked for, the cells it reads first, and kept until the
// grid changes; a cell needed while it is being worked out reads "#CYCLE!". Used by the
// grid operation and view tests. Its row lookups are linear (rowKeys().indexOf), as a
// plain list source's would be.

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/sheet_grid/cell_value.h"
#include "core/sheet_grid/sheet_grid_source.h"

class MemoryGridSource : public SheetGridSource, public CellSource {
 public:
  MemoryGridSource(QStringList dataColumns, QStringList rows);
  ~MemoryGridSource() override;

  // ---- SheetGridSource ----
  const SheetLayout& layout() const override { return layout_; }
  void setLayout(const SheetLayout& layout) override;
  QStringList rowKeys() const override;
  QStringList gridRows() const override;
  QStringList gridColumns() const override;
  QStringList layoutColumns() const override;
  QString shownText(const QString& row, const QString& column) const override;
  std::optional<QString> formulaOf(const QString& row, const QString& column) const override;
  QString typedText(const QString& row, const QString& column) const override;
  bool isNumeric(const QString& column) const override { return numeric.contains(column); }
  bool canType(const QString& column) const override {
    return column != QLatin1String("number") && !readOnly.contains(column);
  }
  QStringList writeCells(const QMap<QString, QString>& texts, int newRows = 0) override;
  void reorderRows(const QStringList& order) override;
  FormulaText formulaText() const override { return FormulaText(layoutColumns(), rows_); }

  QList<SheetColumn> columnsFor(const AppLocalizations& l10n) const override;
  bool topFirst() const override { return newestFirst; }
  void setCell(const QString& row, const QString& column, const QString& text) override;
  bool sheetMode() const override { return spreadsheet; }
  SheetAbilities abilities() const override { return able; }
  bool showsNewRow() const override { return newRowLine && !filter_; }
  bool typesInPlace(const QString& column) const override { return canType(column) && !listColumns.contains(column); }
  bool isOverridden(const QString& row, const QString& column) const override {
    return overridden.contains(cellKey(row, column));
  }
  void setTitle(const QString& column, const QString& text) override;
  void deleteColumn(const QString& column) override;
  int hideColumns(const QSet<QString>& columns) override;
  QList<std::pair<QString, QString>> hiddenColumnsFor(const AppLocalizations& l10n) const override;
  void showColumn(const QString& column) override;
  std::optional<GridFilter> filter() const override { return filter_; }
  void filterRows(const QString& column, const QString& title,
                  const std::function<bool(const QString&)>& keep) override;
  void clearFilter() override;
  bool canUndo() const override { return !undo_.empty(); }
  bool canRedo() const override { return !redo_.empty(); }
  void undo() override;
  void redo() override;

  // ---- CellSource ----
  CellValue cell(const CellRef& ref, int row) override;
  CellRange block(const CellRef& from, const CellRef& to, int row) override;

  // ---- test helpers ----
  void set(const QString& row, const QString& column, const QString& typed);  // as typed, A1 formulas stored
  CellValue valueOf(const QString& row, const QString& column);
  QStringList allRows() const { return rows_; }
  QStringList allColumns() const { return columns_; }

  QSet<QString> numeric;
  QSet<QString> readOnly;
  QSet<QString> listColumns;    // columns that open a list instead of typing in place
  QSet<QString> overridden;     // cell keys typed over a computed figure
  QSet<QString> hidden;         // rows a filter hides
  QSet<QString> hiddenColumns;  // columns hidden from the grid
  bool spreadsheet = true;
  bool newestFirst = false;
  bool newRowLine = true;
  bool newColumnSlot = false;  // the keyboard walks into "#newcol"
  SheetAbilities able;
  // Called at the start of setCell; a test makes it throw to see how the view copes.
  std::function<void(const QString& row, const QString& column, const QString& text)> beforeSet;
  int writeCalls = 0;
  int layoutCalls = 0;
  int reorderCalls = 0;
  int setCalls = 0;
  mutable int shownCalls = 0;
  QMap<QString, QString> lastWrite;

 private:
  struct Snapshot {
    QStringList columns, rows;
    QMap<QString, QString> typed, stored;
    SheetLayout layout;
    QSet<QString> hiddenColumns;
  };
  Snapshot _snapshot() const;
  void _restore(const Snapshot& s);
  void _remember();
  void _changed();
  QString _addRow();

  int rowIndex(const QString& rowKey) const;
  int columnIndex(const QString& column) const;
  CellValue plainAt(int row, int column) const;
  // The cell's value, worked out once until the grid changes.
  CellValue _value(int row, int column);
  void _forget();

  QStringList columns_;
  QStringList rows_;
  QMap<QString, QString> _typed;   // cell key -> text as typed
  QMap<QString, QString> _stored;  // cell key -> stored formula, or the error code of a formula that failed to store
  SheetLayout layout_;
  std::optional<GridFilter> filter_;
  std::vector<Snapshot> undo_, redo_;
  mutable QHash<QString, int> rowAt_, _columnAt;
  mutable bool _indexDirty = true;
  enum class Worked : std::uint8_t { no, underWay, done };
  std::vector<Worked> _worked;  // row by row, one per data cell
  std::vector<CellValue> _values;
  int _nextRow = 0;
  int _nextColumn = 0;
};
