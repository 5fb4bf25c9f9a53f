#pragma once

// Changes an existing Excel workbook in place by a JSON list of operations, working on the
// XML of its package: parts that no operation touches are copied as they were, each
// operation is all or nothing, rows move with every reference to them, and the formulas of
// the touched sheets are worked out and stored.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/export/xlsx_refs.h"
#include "core/utils/json_fwd.h"

struct XlsxPatchResult {
  QByteArray output;          // the new package
  QStringList failed;         // "<op>: <sentence>" per refused operation, in order
  QStringList flags;          // warnings of the done operations, then the formula warnings
  QStringList done;           // short lines of what was done
  QStringList touchedSheets;  // sheets an operation changed, in first-touch order
  // The formulas saved without a result, for the spreadsheet to work out on opening: per
  // sheet, in the workbook's order, each sheet's in its own order.
  std::vector<std::pair<QString, std::vector<XlsxPos>>> withoutResult;
  // The first package bound an operation met, when one failed for that.
  std::shared_ptr<const OfficePastBounds> pastBounds;
};

// An operation key of the wrong JSON kind ("row": "x", "values": 5): the whole call ends.
struct XlsxBadOperation : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

class XlsxPatch {
 public:
  // True for a non-empty list whose every "op" is one of the operations.
  static bool canApply(const Json& operations);
  // Applies the operations to the package. `keepAsText` holds values that must stay text
  // even when they begin with "=" (texts read from pages, not written by the user). Throws
  // std::runtime_error when the package cannot be opened or written (OfficePastBounds for
  // a package past the bounds) and XlsxBadOperation for a key of the wrong kind.
  static XlsxPatchResult apply(const QByteArray& package, const Json& operations, const QSet<QString>& keepAsText = {});
};
