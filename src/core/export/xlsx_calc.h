#pragma once

// The workbook patch's check calculator: works out the formulas of one sheet from the sheet's
// own XML (arithmetic, comparisons, "&", cells and ranges of this and other sheets, defined
// names, array formulas, error values, and the functions a crew's workbook uses: sums and
// counts with criteria, lookups, OFFSET and INDIRECT, rounding, text) and stores the results
// as the cells' cached values. What it cannot work out is left alone, or loses its stale
// result (run).

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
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
// An error value a formula comes to, as a spreadsheet shows it ("#DIV/0!", "#N/A").
struct XlsxError {
  QString code;
  bool operator==(const XlsxError&) const = default;
};
using XlsxValue = std::variant<XlsxEmpty, double, QString, bool, XlsxError>;

// The workbook's defined names: the name in capitals to its definitions, each with the
// sheet it belongs to (empty for the whole workbook) and its formula text.
struct XlsxName {
  QString sheet;
  QString formula;
};
using XlsxNames = std::map<QString, std::vector<XlsxName>>;

class XlsxCalc {
 public:
  // Cells reading cells are followed this deep on the stack; deeper chains are worked out
  // from the bottom up on a list of their own, up to kMaxChain cells.
  static constexpr int kStackCells = 48;
  static constexpr int kMaxChain = 200000;
  // Parentheses, calls and operators nested within the formulas on the stack.
  static constexpr int kMaxNesting = 400;

  XlsxCalc(xlsx::XlsxSheet& sheet, const QStringList& shared);
  ~XlsxCalc();
  // References to other sheets are worked out through the calculator `other` gives for a
  // sheet name (none: that reference cannot be worked out).
  void linkSheets(std::function<XlsxCalc*(const QString& sheet)> other);
  // The workbook's defined names, this sheet's name (for names of its own) and the date
  // system (TEXT and DATE count days from 1904-01-01 when set).
  void setNames(std::shared_ptr<const XlsxNames> names, const QString& sheetName, bool date1904 = false);
  // Works out and stores every formula it can; returns how many cells it stored. A formula
  // it cannot work out for which `drop` holds loses its stored result, so that a reader works
  // it out on opening rather than show a figure an edit made stale; an array formula or a
  // data table it cannot work out loses the results of its whole range.
  int run(const std::function<bool(const QString& formula)>& drop = {});
  // The formula cells the last run left without a result, in document order.
  const std::vector<XlsxPos>& dropped() const;
  // The value of one cell; throws XlsxNoCalc when it cannot be worked out.
  XlsxValue valueAt(int col, int row);

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};
