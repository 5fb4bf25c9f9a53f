#pragma once

// The workbook patch's check calculator: works out the formulas of one sheet from the sheet's
// own XML (arithmetic, comparisons, "&", cells and ranges, names of cells and ranges, thirteen
// functions; other sheets' cells through their own calculators) and stores the results as the
// cells' cached values. Figures are added as LibreOffice adds them.
// What it cannot work out is left alone, or loses its stored result (run).

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <variant>
#include <vector>

#include "core/export/xlsx_refs.h"

namespace xlsx {
class XlsxSheet;
}
namespace pugi {
class xml_node;
}

// A cell or formula that cannot be worked out.
struct XlsxNoCalc {};

// Formulas nested past the bound (cells reading cells, parentheses, calls): the sheet's
// calculation ends, like any other error.
struct XlsxCalcTooDeep : std::runtime_error {
  XlsxCalcTooDeep() : std::runtime_error("formulas nest too deeply to be worked out") {}
};

struct XlsxEmpty {
  bool operator==(const XlsxEmpty&) const { return true; }
};
using XlsxValue = std::variant<XlsxEmpty, double, QString, bool>;

class XlsxCalc {
 public:
  // Cells reading cells are followed this deep on the stack; deeper chains are worked out
  // from the bottom up on a list of their own, up to kMaxChain cells.
  static constexpr int kStackCells = 48;
  static constexpr int kMaxChain = 200000;
  // Parentheses, calls and operators nested within the formulas on the stack. Both bounds
  // hold for a chain as a whole, over every sheet it crosses.
  static constexpr int kMaxNesting = 400;

  XlsxCalc(xlsx::XlsxSheet& sheet, const QStringList& shared);
  ~XlsxCalc();
  // References to other sheets are worked out through the calculator `other` gives for a
  // sheet name (none: that reference cannot be worked out).
  void linkSheets(std::function<XlsxCalc*(const QString& sheet)> other);
  // Formula cells (and cells of an array formula's range) for which `unchanged` holds hold a
  // result that is still right: a formula that reads one reads its stored result (one without
  // a stored result is worked out; an error value cannot be worked out from), and run keeps
  // it byte for byte.
  void trustStored(std::function<bool(int col, int row)> unchanged);
  // Defined names: the text of what a name (given in capitals) stands for on this sheet,
  // none for a name the workbook does not define. A name that stands for one fixed cell or
  // range of a named sheet (Data!$B$2, Data!$B$2:$B$9) is worked out as that reference; any
  // other cannot be worked out.
  void defineNames(std::function<std::optional<QString>(const QString& name)> definition);
  // Works out and stores every formula it can, but those for which `unchanged` holds and that
  // hold a stored result: they keep it byte for byte. Returns how many cells it stored (a cell
  // read as its trusted stored result is left as it is). Array formulas and data tables are not
  // worked out. A formula it does not work out for which `drop` holds loses its stored result
  // (an array formula or a data table: the results of its whole range), so that a reader
  // works it out on opening rather than show a figure an edit made stale; without `drop` such
  // a cell keeps its element as it was.
  int run(const std::function<bool(const XlsxPos& cell)>& drop = {});
  // The formula cells the last run left without a result, in document order.
  const std::vector<XlsxPos>& dropped() const;
  // The value of one cell; throws XlsxNoCalc when it cannot be worked out.
  XlsxValue valueAt(int col, int row);

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};
