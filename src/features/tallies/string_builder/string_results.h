#pragma once

// What a combined string adds up to: the summary tiles (length, distance to target, liner,
// weights, WOB, displacement), the space-out of the part that fills to target, and the
// key depths.

#include "core/theme/color_scheme.h"
#include "features/tallies/calc/string_build_calc.h"
#include "features/tallies/models/tally_format.h"
#include "features/tallies/widgets/summary_tiles.h"

#include <QWidget>

class AppLocalizations;

QList<SummaryValue> stringTiles(const AppLocalizations& l, const BuildCalc& calc, const StringBuild& build,
                                const TallyFormat& format, const ColorScheme& cs);
// The fill card's lines, and whether they tell of a short string; none without a fill.
std::optional<std::pair<QStringList, bool>> fillLines(const AppLocalizations& l, const BuildCalc& calc,
                                                      const TallyFormat& format);

class StringResultsPanel : public QWidget {
  Q_OBJECT
 public:
  StringResultsPanel(const BuildCalc& calc, const StringBuild& build, const TallyFormat& format,
                     QWidget* parent = nullptr);
};
