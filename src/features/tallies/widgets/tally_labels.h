#pragma once

// The one source of tally words, colours and icons: the label of every kind, list,
// column, item type, group, status, run type and grid theme; the colours of kinds and
// statuses; the icon of an item type; the default column widths; the text of every check
// finding; and the column headers with their units.

#include "core/theme/color_scheme.h"
#include "features/tallies/calc/tally_checks.h"
#include "features/tallies/models/string_build.h"
#include "features/tallies/models/tally_columns.h"
#include "features/tallies/models/tally_format.h"
#include "features/tallies/models/tally_sheet.h"
#include "features/tallies/widgets/tally_icons.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

class AppLocalizations;

// The fixed accent colours of the tally views; everything else comes from the scheme.
namespace TallyColors {
QColor inString(bool dark);       // rows in the string, a tally without findings
QColor warning(bool dark);        // check findings
QColor noteHighlight(bool dark);  // a row that holds a depth note
// The primary colour in a light theme, sky blue in a dark one (spares, distance to target).
QColor primaryOrSky(const ColorScheme& cs);
}  // namespace TallyColors

struct TallyKindLabels {
  static QString label(TallyKind kind, const AppLocalizations& l);
  static QColor color(TallyKind kind, const ColorScheme& cs);
  static TallyGlyph icon(TallyKind kind);
};

struct TallyColumnLabels {
  // The header word without its unit.
  static QString label(TallyColumn column, const AppLocalizations& l, TallyKind kind);
  static double width(TallyColumn column);
  // The unit put after the label in a header; empty for none.
  static QString unit(TallyColumn column, const TallyFormat& format);
};

struct ItemTypeLabels {
  static QString label(ItemType type, const AppLocalizations& l);
  static TallyGlyph icon(ItemType type);
};

struct ItemGroupLabels {
  static QString label(ItemGroup group, const AppLocalizations& l);
};

struct ItemStatusLabels {
  static QString label(ItemStatus status, const AppLocalizations& l);
  static QColor color(ItemStatus status, const ColorScheme& cs);
  static TallyGlyph icon(ItemStatus status);
};

// "BHA" for the tally list of a BHA, else "Tally"; "Spares"; "Laid down".
QString listLabel(const AppLocalizations& l, TallyList list, TallyKind kind);
// The row's name trimmed, else its type's label.
QString itemName(const AppLocalizations& l, const StringItem& row);
// "x", "xx", ... for the joints of a stand and the stand number on its last joint.
QString standMark(std::optional<int> jointNumber, std::optional<int> standNumber, int standSize);
QString runTypeLabel(const AppLocalizations& l, RunType type);
QString themeLabel(const AppLocalizations& l, const QString& theme);
// The trimmed thread and the end word joined by " · "; empty for no connection.
QString connectionText(const AppLocalizations& l, const std::optional<Connection>& c);
// The sentence of a finding, naming rows by their number texts.
QString checkText(const AppLocalizations& l, const TallyCheck& check, const TallyFormat& format,
                  const QStringList& numbers);
// The layout's title when set and not blank, else the label with its unit.
QString columnHeader(TallyColumn column, const AppLocalizations& l, const TallySheet& sheet, const TallyFormat& format);
