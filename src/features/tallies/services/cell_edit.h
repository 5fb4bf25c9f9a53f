#pragma once

// What typing into a tally cell does: which text the cell editor shows, whether a column
// takes typing, and how typed text changes a row — into a field value, a stored formula,
// a typed value over a computed one, a status or a connection.
//
// In tally mode only plain data columns take typing; in sheet mode every column does,
// formulas may stand in any column and computed columns take typed values.

#include "core/sheet_grid/formula_text.h"
#include "features/tallies/models/string_item.h"
#include "features/tallies/models/tally_format.h"

#include <QString>
#include <optional>

class CellEdit {
 public:
  // The changed row, or the row unchanged with an error code (an unknown status in
  // sheet mode gives "#VALUE!"; a formula that does not store gives "#REF!" or "#ERR!").
  struct Applied {
    StringItem row;
    QString error;
    bool ok() const { return error.isEmpty(); }
  };

  CellEdit(TallyFormat format, FormulaText formulas) : format_(std::move(format)), formulas_(std::move(formulas)) {}

  static bool typed(const QString& column);
  static bool typedIn(const QString& column, bool sheetMode) { return sheetMode || typed(column); }
  static bool numeric(const QString& column);

  QString textOf(const QString& column, const StringItem& row) const;
  // Never throws; see Applied.
  Applied apply(const QString& column, const StringItem& row, const QString& text, bool compact,
                bool sheetMode = false) const;

  static std::optional<ItemStatus> statusOf(const QString& text);
  static std::optional<ThreadEnd> endOf(const QString& text);
  static std::optional<Connection> connectionOf(const QString& text);

 private:
  StringItem setField(const QString& column, StringItem row, const QString& text, bool compact) const;
  TallyFormat format_;
  FormulaText formulas_;
};
