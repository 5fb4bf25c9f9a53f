#pragma once

// An in-memory grid: rows and columns by key, typed texts and formulas per cell,
// evaluated through the formula engine. Used by the grid operation tests.

#include <QMap>
#include <QSet>
#include <QStringList>

#include "core/sheet_grid/cell_value.h"
#include "core/sheet_grid/sheet_grid_source.h"

class MemoryGridSource : public SheetGridSource, public CellSource {
 public:
  MemoryGridSource(QStringList dataColumns, QStringList rows);

  // ---- SheetGridSource ----
  const SheetLayout& layout() const override { return _layout; }
  void setLayout(const SheetLayout& layout) override;
  QStringList rowKeys() const override;
  QStringList layoutColumns() const override { return QStringList{QStringLiteral("number")} + _columns; }
  QString shownText(const QString& row, const QString& column) const override;
  std::optional<QString> formulaOf(const QString& row, const QString& column) const override;
  QString typedText(const QString& row, const QString& column) const override;
  bool isNumeric(const QString& column) const override { return numeric.contains(column); }
  bool canType(const QString& column) const override {
    return column != QLatin1String("number") && !readOnly.contains(column);
  }
  QStringList writeCells(const QMap<QString, QString>& texts, int newRows = 0) override;
  void reorderRows(const QStringList& order) override;
  FormulaText formulaText() const override { return FormulaText(layoutColumns(), _rows); }

  // ---- CellSource ----
  CellValue cell(const CellRef& ref, int row) override;
  CellRange block(const CellRef& from, const CellRef& to, int row) override;

  // ---- test helpers ----
  void set(const QString& row, const QString& column, const QString& typed);  // as typed, A1 formulas stored
  CellValue valueOf(const QString& row, const QString& column);
  QStringList allRows() const { return _rows; }

  QSet<QString> numeric;
  QSet<QString> readOnly;
  QSet<QString> hidden;  // rows a filter hides
  int writeCalls = 0;
  int layoutCalls = 0;
  int reorderCalls = 0;
  QMap<QString, QString> lastWrite;

 private:
  int _rowIndex(const CellRef& ref, int row) const;
  int _columnIndex(const QString& column) const;
  CellValue _value(int row, int column);

  QStringList _columns;
  QStringList _rows;
  QMap<QString, QString> _typed;   // cell key -> text as typed
  QMap<QString, QString> _stored;  // cell key -> stored formula, or the error code of a formula that failed to store
  SheetLayout _layout;
  QSet<QString> _evaluating;
  int _depth = 0;
  int _nextRow = 0;
};
