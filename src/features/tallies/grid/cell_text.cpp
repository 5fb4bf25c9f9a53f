/*
 * Writes the text of a tally cell in three layers. The lowest formats a built-in column from a row
 * and its worked-out results; above it, the grid's text picks the row, its results and any error
 * or custom text out of the controller. The editor's text prefers what was typed, a formula before
 * an override, and falls back on the grid's text for worked-out figures. The layers share one dash
 * for an unknown figure, and the editor's layer compares with it to start empty instead.
 */
#include "features/tallies/grid/cell_text.h"

#include "core/sheet_grid/cell_value.h"
#include "features/datasheets/models/tubular_spec.h"
#include "features/tallies/calc/string_weights.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/widgets/tally_labels.h"
#include "l10n/tallies_home_texts.h"

using C = TallyColumn;

// The static is built once and lives until the program ends, so the reference stays valid.
// cellEditText compares against this same text, so every unknown figure has to take its dash from
// here.
const QString& notKnownText() {
  static const QString dash = QStringLiteral("\u2014");
  return dash;
}

// Only an absent value gives the dash. A total of 0 that is known is written as a number.
QString totalIn(TallyColumn column, const TallyFormat& f, std::optional<double> value) {
  return value ? numberIn(column, f, *value) : notKnownText();
}

QString cellText(TallyColumn column, const StringItem& row, const RowCalc& rc, const TallySheet& sheet,
                 const TallyFormat& f, const AppLocalizations& l) {
  // Asked before any formatting, because the cases below print the result's figures without
  // checking them again.
  if (!rc.known(column)) return notKnownText();
  switch (column) {
    case C::item: return itemName(l, row);
    case C::stand: return standMark(rc.jointNumber, rc.standNumber, sheet.standSize);
    case C::length: return f.length(row.length);
    case C::effectiveLength: return f.length(rc.effectiveLength);
    case C::runningTotal: return f.length(rc.runningTotal);
    case C::depth: return f.length(rc.depth);
    case C::serial: return row.serial;
    case C::status: return ItemStatusLabels::label(row.status, l);
    // Size and weight are looked up from the row together with the sheet's spec, unlike the fish
    // neck and gauge sizes, which come from the row alone.
    case C::od: return f.size(StringWeights::odOf(row, sheet.spec));
    case C::id: return f.size(StringWeights::idOf(row, sheet.spec));
    case C::weight: return f.weightPerFt(StringWeights::weightPerFt(row, sheet.spec));
    // The grade as a crew reads it ("L-80 Type 1" for the catalogue's "L-80.1"); the row keeps
    // its text as stored.
    case C::grade:
      // The row's own grade wins and the spec's fills in for joints only. Any other item without a
      // grade gives a blank cell, not a dash.
      if (!row.grade.isEmpty()) return TubularSpec::gradeName(row.grade);
      if (isJoint(row.type) && sheet.spec) return TubularSpec::gradeName(sheet.spec->grade);
      return {};
    case C::bottomConnection: return connectionText(l, row.bottom);
    case C::topConnection: return connectionText(l, row.top);
    case C::fishNeckOd: return f.size(row.fishNeckOd);
    case C::gaugeOd: return f.size(row.gaugeOd);
    case C::fishNeckLength: return f.length(row.fishNeckLength);
    // An unset count is blank, while a count of zero reads "0".
    case C::centralizers: return row.centralizers ? QString::number(*row.centralizers) : QString();
    case C::vendor: return row.vendor;
    case C::remarks: {
      QStringList parts;
      // Blank remarks are left out so that no separator stands in front of the first note. With
      // remarks "Tight" and a note "Marker" whose depth is written 1200.00 in ft, the cell reads
      // "Tight · Marker 1200.00 ft".
      if (!row.remarks.trimmed().isEmpty()) parts << row.remarks;
      for (const DepthNote& n : rc.notes) {
        const QString part = n.text + QLatin1Char(' ') + f.length(n.depth) + QLatin1Char(' ') + f.lengthUnit();
        if (!part.trimmed().isEmpty()) parts << part;
      }
      return parts.join(QStringLiteral(" \u00B7 "));
    }
    case C::metalDisp: return f.volume(rc.metalDisp);
    case C::metalDispTotal: return f.volume(rc.metalDispTotal);
    case C::fullDisp: return f.volume(rc.fullDisp);
    case C::fullDispTotal: return f.volume(rc.fullDispTotal);
    case C::airWeightTotal: return f.weight(rc.airWeightTotal);
    case C::buoyedWeightTotal: return f.weight(rc.buoyedWeightTotal);
  }
  return {};
}

// Columns without a case here are written as lengths, so a new column holding anything else needs
// its own case. Stands and centralizers are counts and skip the length format.
QString numberIn(TallyColumn column, const TallyFormat& f, double v) {
  switch (column) {
    case C::airWeightTotal:
    case C::buoyedWeightTotal: return f.weight(v);
    case C::metalDisp:
    case C::metalDispTotal:
    case C::fullDisp:
    case C::fullDispTotal: return f.volume(v);
    case C::od:
    case C::id:
    case C::fishNeckOd:
    case C::gaugeOd: return f.size(v);
    case C::weight: return f.weightPerFt(v);
    case C::stand:
    case C::centralizers: return CellValue::showNumber(v);
    default: return f.length(v);
  }
}

// `index` counts the sheet's items, not the visible rows. The order of the checks matters: custom
// text, an error and the name of an unnamed joint each return before the plain column text is
// reached.
QString cellShown(const TallyEditorController& c, int index, const QString& column, const AppLocalizations& l,
                  const TallyFormat& f) {
  const TallySheet& sheet = c.sheet();
  if (index < 0 || index >= sheet.items.size()) return {};
  const StringItem& row = sheet.items[index];
  if (column == QLatin1String("number")) return c.numbers().value(index);
  const TallyCalc& calc = c.calc();
  if (column.startsWith(QLatin1String("c:"))) {
    // The calculation's text goes before the stored one. The two are keyed differently: for column
    // "c:7" the calculated text is under "c:7" and the row's own value under "7".
    if (const auto it = calc.customTexts.constFind(row.key); it != calc.customTexts.constEnd())
      if (const QString* t = it->find(column)) return *t;
    return row.custom.valueOr(column.mid(2), QString());
  }
  const auto col = tallyColumnByName(column);
  if (!col) return {};
  // An error takes the place of the figure in these four columns. It is filed under row key and
  // column name, as in "r1|length".
  if (*col == C::length || *col == C::od || *col == C::id || *col == C::weight)
    if (const QString* e = calc.errors.find(row.key + QLatin1Char('|') + column)) return *e;
  // Outside a BHA a joint without a name is shown by its joint number, or by its type's label
  // while it has none.
  if (*col == C::item && sheet.kind != TallyKind::bha && isJoint(row.type) && row.name.trimmed().isEmpty()) {
    const std::optional<int> joint = index < calc.rows.size() ? calc.rows[index].jointNumber : std::nullopt;
    return joint ? talliesHomeTexts(l).tlyEntryJoint(*joint) : ItemTypeLabels::label(row.type, l);
  }
  // The results can hold fewer rows than the sheet, so a missing one is read as an empty result.
  // It is static because `rc` is a reference to it.
  static const RowCalc none;
  const RowCalc& rc = index < calc.rows.size() ? calc.rows[index] : none;
  const StringItem& resolved = index < calc.sheet.items.size() ? calc.sheet.items[index] : row;
  return cellText(*col, resolved, rc, calc.sheet, f, l);
}

// What the user typed is looked for first, formula then override, so that opening a cell never
// swaps the typed text for its result.
QString cellEditText(const TallyEditorController& c, const QString& rowKey, const QString& column,
                     const AppLocalizations& l, const TallyFormat& f) {
  if (rowKey == QLatin1String("#new") || column == QLatin1String("#newcol")) return {};
  const TallySheet& sheet = c.sheet();
  if (rowKey == QLatin1String("#total")) {
    // A total's formula is shown as seen from the last formula row; other typed totals come back
    // as stored.
    const QString typed = sheet.totals.valueOr(column, QString());
    if (typed.startsWith(QLatin1Char('=')))
      return c.formulaText().show(typed, static_cast<int>(c.formulaText().rows().size()) - 1);
    return typed;
  }
  const int index = c.indexOf(rowKey);
  if (index < 0) return {};
  const StringItem& row = sheet.items[index];
  if (const QString* formula = row.formulas.find(column)) {
    const FormulaText ft = c.formulaText();
    // A row that is not among the formula rows gives -1, which is raised to 0 so that the formula
    // is still shown from a real position.
    return ft.show(*formula, static_cast<int>(std::max<qsizetype>(0, ft.rows().indexOf(rowKey))));
  }
  if (const QString* typed = row.overrides.find(column)) return *typed;
  if (column == QLatin1String("number")) return c.numbers().value(index);
  const auto col = tallyColumnByName(column);
  if (col) switch (*col) {
      case C::status: return ItemStatusLabels::label(row.status, l);
      case C::bottomConnection:
      case C::topConnection:
        // The grid's separator is taken out of the text to edit: "A · B" starts the editor with "A
        // B".
        return cellShown(c, index, column, l, f).replace(QStringLiteral(" \u00B7 "), QStringLiteral(" "));
      case C::stand:
      case C::effectiveLength:
      case C::runningTotal:
      case C::depth:
      case C::metalDisp:
      case C::metalDispTotal:
      case C::fullDisp:
      case C::fullDispTotal:
      case C::airWeightTotal:
      case C::buoyedWeightTotal: {
        // A figure not worked out gives the editor nothing to start from.
        const QString shown = cellShown(c, index, column, l, f);
        return shown == notKnownText() ? QString() : shown;
      }
      default: break;
    }
  // The remaining columns start from the sheet's own row, not from the calculation's copy that the
  // grid shows.
  return c.cellEdit().textOf(column, row);
}
