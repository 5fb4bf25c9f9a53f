#pragma once

// The text of a tally cell: as a built-in column writes it, as the grid shows it and as
// the cell editor starts from.

#include "features/tallies/calc/tally_math.h"
#include "features/tallies/models/tally_columns.h"
#include "features/tallies/models/tally_format.h"
#include "features/tallies/models/tally_sheet.h"

#include <QString>
#include <optional>

class AppLocalizations;
class TallyEditorController;

// The text of a built-in column for a row, its result and its sheet.
QString cellText(TallyColumn column, const StringItem& row, const RowCalc& result, const TallySheet& sheet,
                 const TallyFormat& format, const AppLocalizations& l);
// A number written as the column writes its values.
QString numberIn(TallyColumn column, const TallyFormat& format, double value);
// What a figure that cannot be worked out reads, in a cell, a total or a report: "—", never 0.
const QString& notKnownText();
// A total as the column writes its values, or "—" when it is not known.
QString totalIn(TallyColumn column, const TallyFormat& format, std::optional<double> value);
// What the grid shows in any cell of the row at `index`.
QString cellShown(const TallyEditorController& c, int index, const QString& column, const AppLocalizations& l,
                  const TallyFormat& format);
// What the cell editor starts from, for any grid cell ("#new", "#total" and "#newcol" included).
QString cellEditText(const TallyEditorController& c, const QString& rowKey, const QString& column,
                     const AppLocalizations& l, const TallyFormat& format);
