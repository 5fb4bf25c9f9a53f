#pragma once

// What an edit of a workbook reaches: the cells whose content it changed, and every formula
// that reads one of them, directly or through other formulas, on any sheet. Cells, ranges,
// whole rows and columns and defined names that stand for references are followed; a formula
// whose reach its text does not tell (INDIRECT, OFFSET, a name that is no plain reference, a
// table's columns, a data table) is taken to read everything, and one that asks where it
// stands (ROW(), CELL(...)) is reached when its sheet's rows moved or a sheet was renamed.
// A formula the edit does not reach holds the result it held before, whoever worked it out.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/export/xlsx_refs.h"

namespace pugi {
class xml_document;
}

// What each cell of a worksheet holds, by position: a hash of its formula (a shared one as the
// formula it stands for, references to other sheets by the sheet's part, so that a rename
// changes nothing) or of its value; its stored result left out. Sorted by position; empty
// cells are left out, so that a cell emptied reads as one that was never there.
using XlsxCellPrints = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
XlsxCellPrints xlsxCellPrints(const pugi::xml_document& doc,
                              const std::function<std::optional<QString>(const QString& sheet)>& partOf);
// The positions whose content differs between two prints of one sheet, in row order.
std::vector<XlsxPos> xlsxChangedCells(const XlsxCellPrints& before, const XlsxCellPrints& after);

class XlsxReach {
 public:
  struct Sheet {
    QString name;
    const pugi::xml_document* doc = nullptr;  // none: a sheet whose formulas are not asked after
  };
  struct Edit {
    std::map<QString, std::vector<XlsxPos>> changed;  // by sheet name
    // Sheets whose rows moved, each with the first row that moved: every row from it on may
    // hold cells that stood elsewhere.
    std::map<QString, int> moved;
    bool renamed = false;
  };
  // `sheets` are the workbook's, in its order; `names` its defined names with what each
  // stands for (a name defined on several sheets is listed once for each).
  XlsxReach(const std::vector<Sheet>& sheets, const std::vector<std::pair<QString, QString>>& names, const Edit& edit);
  ~XlsxReach();
  XlsxReach(const XlsxReach&) = delete;
  XlsxReach& operator=(const XlsxReach&) = delete;

  // Whether the edit changed the cell, or reaches its formula (for a cell of an array
  // formula's range, the array formula).
  bool reached(const QString& sheet, int col, int row) const;
  // The same by the sheet's index (sheetIndex), asked for every formula a calculator meets.
  int sheetIndex(const QString& sheet) const;
  bool reached(int sheet, int col, int row) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};
