/*
 * Carries out the sheet commands: filling, styling, merging, sorting, finding, copying and
 * pasting. The commands hold no sheet state; they read from and write to the SheetGridSource they
 * are given. Most start from targets(), order its cells with rowsOf() and colsOf(), and then take
 * one of two ways out: texts are gathered in a map and handed to writeCells, while styles and
 * merges are edited on a copy of the layout that replaces the old one. Copying leaves a clip in
 * the source, and pasting looks there first before it treats the text as plain rows. One text is
 * shared by all grids, so that row numbers copied in one can be dropped in another.
 */
#include "core/sheet_grid/sheet_cell_ops.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "core/sheet_grid/cell_value.h"
#include "core/sheet_grid/formula_text.h"

namespace {

const QString kNumber = QStringLiteral("number");

// The current layout is not edited in place: the change runs on a clone, and setLayout gets the
// finished result. Edits that belong together should share one call, so that the source receives a
// single new layout.
void replaceLayout(SheetGridSource& s, const std::function<void(SheetLayout&)>& change) {
  std::unique_ptr<SheetLayout> l = s.layout().clone();
  change(*l);
  s.setLayout(*l);
}

CellStyle styleAt(const SheetLayout& l, const QString& key) { return l.cells.value(key); }

// Decimal digit text plus a small non-negative number, without any overflow.
QString addToDigits(const QString& digits, long long k) {
  // Works from the right with k as the first carry. For "098" plus 5, 8 + 5 = 13 writes 3 and
  // carries 1, 9 + 1 = 10 writes 0 and carries 1, and 0 + 1 gives "103". Leading zeros survive, so
  // "007" plus 1 is "008".
  QString out = digits;
  int i = out.size() - 1;
  long long carry = k;
  while (carry > 0) {
    // The carry has run past the first digit, so the text grows: "99" plus 1 becomes "100".
    if (i < 0) {
      out.prepend(QLatin1Char('0'));
      i = 0;
    }
    const long long d = (out[i].unicode() - '0') + carry;
    out[i] = QChar(static_cast<char16_t>('0' + d % 10));
    carry = d / 10;
    --i;
  }
  return out;
}

// Number-like shown text for sorting: commas, "$", "%" and blanks dropped.
std::optional<double> sortNumber(const QString& trimmed) {
  QString s;
  for (QChar c : trimmed)
    if (c != QLatin1Char(',') && c != QLatin1Char('$') && c != QLatin1Char('%') && !c.isSpace()) s += c;
  if (s == QLatin1String("NaN")) return std::nan("");
  if (s == QLatin1String("Infinity") || s == QLatin1String("+Infinity")) return INFINITY;
  if (s == QLatin1String("-Infinity")) return -INFINITY;
  // An empty cell, or one holding just dropped characters such as "$", has no number and sorts as
  // text.
  if (s.isEmpty()) return std::nullopt;
  return CellValue::parseNumber(s);
}

// isText decides which of the other two fields counts; keyLess ignores the unused one.
struct SortKey {
  bool isText = false;
  double number = 0;
  QString text;
};

// A strict weak ordering: numbers (NaN after every other number, equal to itself),
// then texts in code-unit order.
bool keyLess(const SortKey& a, const SortKey& b) {
  if (a.isText != b.isText) return !a.isText;
  if (a.isText) return a.text < b.text;
  const bool an = std::isnan(a.number), bn = std::isnan(b.number);
  // Plain < is false both ways for NaN, which would make it equal to every number and break the
  // ordering std::stable_sort requires.
  if (an || bn) return !an && bn;
  return a.number < b.number;
}

// Copies the first or last cell of each line over the rest of that line. The area is every chosen
// row crossed with every chosen column, so scattered cells are filled as one grid. Formulas move
// by the distance in the whole sheet, not in the selection: from the second row to the fifth the
// shift is 3, even if the rows between are not chosen.
void fillAlong(SheetGridSource& s, const TextOf& textOf, bool fromEnd, bool alongColumns) {
  const QStringList t = SheetCellOps::targets(s);
  const QStringList rows = SheetCellOps::rowsOf(s, t);
  const QStringList cols = SheetCellOps::colsOf(s, t);
  const QStringList allRows = s.rowKeys();
  const QStringList allCols = s.layoutColumns();
  const FormulaText ft = s.formulaText();
  QMap<QString, QString> writes;
  // A line is a column when filling down/up, a row when filling across.
  const QStringList& lines = alongColumns ? cols : rows;
  const QStringList& along = alongColumns ? rows : cols;
  if (along.size() < 2) return;
  for (const QString& line : lines) {
    const QString srcRow = alongColumns ? (fromEnd ? along.last() : along.first()) : line;
    const QString srcCol = alongColumns ? line : (fromEnd ? along.last() : along.first());
    const std::optional<QString> formula = s.formulaOf(srcRow, srcCol);
    const int srcRowIndex = static_cast<int>(allRows.indexOf(srcRow));
    // The formula is turned into A1 text once, as seen from the source row, and each target then
    // rewrites that same text. Shifting from the previous target instead would add up the
    // distances.
    const QString shownFormula = formula ? ft.show(*formula, std::max(0, srcRowIndex)) : QString();
    for (const QString& other : along) {
      const QString row = alongColumns ? other : line;
      const QString col = alongColumns ? line : other;
      if (row == srcRow && col == srcCol) continue;
      // A column that takes no typing is passed over, and the fill goes on with the others.
      if (!s.canType(col)) continue;
      QString text;
      if (formula) {
        if (alongColumns) text = FormulaText::rewrite(shownFormula, shiftRows(allRows.indexOf(row) - srcRowIndex));
        else
          text = FormulaText::rewrite(shownFormula,
                                      shiftColumns(static_cast<int>(allCols.indexOf(col) - allCols.indexOf(srcCol))));
      } else {
        text = textOf(srcRow, srcCol);
      }
      writes.insert(cellKey(row, col), text);
    }
  }
  // Nothing is written until every source has been read, so no fill can pick up its own results.
  s.writeCells(writes);
}

// Switches one flag for the whole selection. In a mixed selection, say one bold cell and one
// plain, the first call makes both bold and the second clears both.
void toggleFlag(SheetGridSource& s, std::optional<bool> CellStyle::*field) {
  if (SheetCellOps::targets(s).isEmpty()) return;
  const bool all = SheetCellOps::allCells(s, [field](const CellStyle& c) { return (c.*field).value_or(false); });
  SheetCellOps::styleCells(s, [field, all](const CellStyle& c) {
    CellStyle n = c;
    // The flag is unset, not stored as false, so it leaves nothing behind in the style.
    if (all) n.*field = std::nullopt;
    else n.*field = true;
    return n;
  });
}

}  // namespace

// Sets just the fields a preset is about and leaves the rest unset. The normal preset gives an
// empty style, which applyPreset handles separately.
CellStyle SheetCellOps::presetStyle(CellPreset preset) {
  CellStyle s;
  switch (preset) {
    case CellPreset::normal: break;
    case CellPreset::good: s.color = 0xFF006100, s.fill = 0xFFC6EFCE; break;
    case CellPreset::bad: s.color = 0xFF9C0006, s.fill = 0xFFFFC7CE; break;
    case CellPreset::neutral: s.color = 0xFF9C5700, s.fill = 0xFFFFEB9C; break;
    case CellPreset::note: s.italic = true, s.color = 0xFF000000, s.fill = 0xFFFFFFCC; break;
    case CellPreset::warning: s.bold = true, s.color = 0xFFFF0000; break;
    case CellPreset::heading: s.size = 15, s.bold = true, s.color = 0xFF1F3864; break;
    case CellPreset::input: s.color = 0xFF3F3F76, s.fill = 0xFFFFCC99; break;
    case CellPreset::calculation: s.bold = true, s.color = 0xFFFA7D00, s.fill = 0xFFF2F2F2; break;
    case CellPreset::total: s.bold = true, s.borders = kBorderTop | kBorderThickBottom; break;
  }
  return s;
}

// Chosen cells win over selected rows; without any, each selected row stands for its cells in all
// layout columns. The result follows the order of the selection and can be empty, so callers
// needing positions go through rowsOf and colsOf.
QStringList SheetCellOps::targets(const SheetGridSource& s) {
  const QStringList chosen = s.cells();
  if (!chosen.isEmpty()) return chosen;
  QStringList out;
  const QStringList cols = s.layoutColumns();
  for (const QString& r : s.selected())
    for (const QString& c : cols) out << cellKey(r, c);
  return out;
}

// The result is in sheet order without duplicates, whatever the order of the keys, and leaves out
// rows the sheet does not have. Callers rely on this when they take first() as the top row and
// last() as the bottom one.
QStringList SheetCellOps::rowsOf(const SheetGridSource& s, const QStringList& keys) {
  QSet<QString> rows;
  for (const QString& k : keys) rows.insert(splitCellKey(k).first);
  QStringList out;
  for (const QString& r : s.rowKeys())
    if (rows.contains(r)) out << r;
  return out;
}

// Gives the same guarantees as rowsOf, in layout order, so first() is the leftmost column.
QStringList SheetCellOps::colsOf(const SheetGridSource& s, const QStringList& keys) {
  QSet<QString> cols;
  for (const QString& k : keys) cols.insert(splitCellKey(k).second);
  QStringList out;
  for (const QString& c : s.layoutColumns())
    if (cols.contains(c)) out << c;
  return out;
}

// The two flags are fromEnd and alongColumns: down copies from the top row, up from the bottom
// row, right from the leftmost column and left from the rightmost.
void SheetCellOps::fillDown(SheetGridSource& s, const TextOf& t) { fillAlong(s, t, false, true); }
void SheetCellOps::fillUp(SheetGridSource& s, const TextOf& t) { fillAlong(s, t, true, true); }
void SheetCellOps::fillRight(SheetGridSource& s, const TextOf& t) { fillAlong(s, t, false, false); }
void SheetCellOps::fillLeft(SheetGridSource& s, const TextOf& t) { fillAlong(s, t, true, false); }

// Writes an empty text to each target and leaves styles and merges as they are.
void SheetCellOps::clearContents(SheetGridSource& s) {
  QMap<QString, QString> writes;
  for (const QString& k : targets(s)) writes.insert(k, QString());
  s.writeCells(writes);
}

void SheetCellOps::selectActiveRow(SheetGridSource& s) {
  if (const auto a = s.activeCell()) s.selectRowCells(splitCellKey(*a).first);
}

void SheetCellOps::selectActiveColumn(SheetGridSource& s) {
  if (const auto a = s.activeCell()) s.selectColumn(splitCellKey(*a).second);
}

// The shared path for style commands. update receives the stored style, or a default one for an
// unstyled cell. A result that is empty removes the entry, which keeps the map free of styles that
// say nothing.
void SheetCellOps::styleCells(SheetGridSource& s, const std::function<CellStyle(const CellStyle&)>& update) {
  const QStringList t = targets(s);
  if (t.isEmpty()) return;
  QMap<QString, CellStyle> styles = s.layout().cells;
  for (const QString& k : t) {
    const CellStyle n = update(styles.value(k));
    if (n.isEmpty()) styles.remove(k);
    else styles.insert(k, n);
  }
  setStyles(s, styles);
}

bool SheetCellOps::allCells(const SheetGridSource& s, const std::function<bool(const CellStyle&)>& test) {
  const QStringList t = targets(s);
  // std::all_of is true for an empty range, so without this check an empty selection would count
  // as passing every test.
  if (t.isEmpty()) return false;
  return std::all_of(t.begin(), t.end(), [&](const QString& k) { return test(styleAt(s.layout(), k)); });
}

void SheetCellOps::toggleBold(SheetGridSource& s) { toggleFlag(s, &CellStyle::bold); }
void SheetCellOps::toggleItalic(SheetGridSource& s) { toggleFlag(s, &CellStyle::italic); }
void SheetCellOps::toggleUnderline(SheetGridSource& s) { toggleFlag(s, &CellStyle::underline); }
void SheetCellOps::toggleWrap(SheetGridSource& s) { toggleFlag(s, &CellStyle::wrap); }

// Works out each cell's edges from the outermost rows and columns of the selection. The modes
// none, all and outside replace a cell's borders, while the one-sided modes add a bit to the cells
// on that side and keep what was there.
void SheetCellOps::setBorders(SheetGridSource& s, BorderMode mode) {
  const QStringList t = targets(s);
  if (t.isEmpty()) return;
  const QStringList rows = rowsOf(s, t), cols = colsOf(s, t);
  QMap<QString, CellStyle> styles = s.layout().cells;
  for (const QString& k : t) {
    const auto [row, col] = splitCellKey(k);
    const bool firstRow = !rows.isEmpty() && row == rows.first(), lastRow = !rows.isEmpty() && row == rows.last();
    const bool firstCol = !cols.isEmpty() && col == cols.first(), lastCol = !cols.isEmpty() && col == cols.last();
    CellStyle c = styles.value(k);
    const int old = std::max(0, c.borders.value_or(0));
    int mask = old;
    switch (mode) {
      case BorderMode::none: mask = 0; break;
      case BorderMode::all: mask = 15; break;
      case BorderMode::outside:
        // The mask is built from zero, so in a 3 by 3 block the corner cells get two sides and the
        // middle cell loses the borders it had.
        mask = (firstRow ? kBorderTop : 0) | (lastRow ? kBorderBottom : 0) | (firstCol ? kBorderLeft : 0) |
               (lastCol ? kBorderRight : 0);
        break;
      case BorderMode::bottom: mask = lastRow ? old | kBorderBottom : old; break;
      case BorderMode::top: mask = firstRow ? old | kBorderTop : old; break;
      case BorderMode::left: mask = firstCol ? old | kBorderLeft : old; break;
      case BorderMode::right: mask = lastCol ? old | kBorderRight : old; break;
      case BorderMode::thickBottom: mask = lastRow ? old | kBorderThickBottom : old; break;
    }
    // No borders is stored as unset, so that a style with nothing else in it can be removed below.
    if (mask == 0) c.borders.reset();
    else c.borders = mask;
    if (c.isEmpty()) styles.remove(k);
    else styles.insert(k, c);
  }
  setStyles(s, styles);
}

// Acts as a toggle. If any chosen row has a merge, all merges in the chosen rows go, including
// those outside the chosen columns, and the centering stays. Otherwise each row gets its own merge
// from the first chosen column to the last; rows are not joined with each other.
void SheetCellOps::mergeCenter(SheetGridSource& s) {
  const QStringList t = targets(s);
  const QStringList rows = rowsOf(s, t), cols = colsOf(s, t);
  const QSet<QString> rowSet(rows.begin(), rows.end());
  const auto& merges = s.layout().merges;
  if (std::any_of(merges.begin(), merges.end(), [&](const CellMerge& m) { return rowSet.contains(m.row); })) {
    replaceLayout(s, [&](SheetLayout& l) {
      std::vector<CellMerge> kept;
      for (const CellMerge& m : l.merges)
        if (!rowSet.contains(m.row)) kept.push_back(m);
      l.merges = kept;
    });
    return;
  }
  // A merge needs two columns and must not begin in the row-number column, so such a selection is
  // left unchanged.
  if (cols.size() < 2 || cols.first() == kNumber) return;
  replaceLayout(s, [&](SheetLayout& l) {
    for (const QString& r : rows) {
      const QString k = cellKey(r, cols.first());
      // Starting from the stored style keeps the cell's other formatting; just the alignment of
      // the first cell changes.
      CellStyle c = l.cells.value(k);
      c.hAlign = QStringLiteral("center");
      l.cells.insert(k, c);
      l.merges.push_back(CellMerge{r, cols.first(), cols.last()});
    }
  });
}

// Levels stay within 0 to 5, so another step at 5 changes nothing. Level 0 is stored as unset.
void SheetCellOps::indent(SheetGridSource& s, int step) {
  styleCells(s, [step](const CellStyle& c) {
    CellStyle n = c;
    const int v = std::clamp(std::max(0, c.indent.value_or(0)) + step, 0, 5);
    if (v == 0) n.indent.reset();
    else n.indent = v;
    return n;
  });
}

void SheetCellOps::stepDecimals(SheetGridSource& s, int step, int defaultDecimals) {
  styleCells(s, [=](const CellStyle& c) {
    CellStyle n = c;
    // An unset count starts from the default: with a default of 2, a step of -1 stores 1. Zero is
    // stored rather than unset, since unset would mean the default again.
    n.decimals = std::clamp(c.decimals.value_or(defaultDecimals) + step, 0, 8);
    return n;
  });
}

void SheetCellOps::growFont(SheetGridSource& s, double step) {
  styleCells(s, [step](const CellStyle& c) {
    CellStyle n = c;
    const double v = std::clamp(c.size.value_or(13.5) + step, 8.0, 32.0);
    // 13.5 is the size assumed for an unset style, so returning to it clears the field: 13.5 + 1
    // stores 14.5, and a step of -1 unsets it again. The exact comparison holds for steps a double
    // represents exactly, such as whole and half points.
    if (v == 13.5) n.size.reset();
    else n.size = v;
    return n;
  });
}

void SheetCellOps::applyPreset(SheetGridSource& s, CellPreset preset) {
  const CellStyle p = presetStyle(preset);
  // The normal preset discards the whole style instead of merging an empty one, which would set
  // nothing.
  styleCells(s, [&](const CellStyle& c) { return preset == CellPreset::normal ? CellStyle{} : c.merge(p); });
}

// Merges go by row: one is dropped when any target lies in its row, even if the target is outside
// the merged columns. Styles and merges change in one layout replacement.
void SheetCellOps::clearFormats(SheetGridSource& s) {
  const QStringList t = targets(s);
  QSet<QString> rows;
  for (const QString& k : t) rows.insert(splitCellKey(k).first);
  replaceLayout(s, [&](SheetLayout& l) {
    for (const QString& k : t) l.cells.remove(k);
    std::vector<CellMerge> kept;
    for (const CellMerge& m : l.merges)
      if (!rows.contains(m.row)) kept.push_back(m);
    l.merges = kept;
  });
}

// Falls back to the first target when no cell is active, and to a default style when there is no
// target either.
CellStyle SheetCellOps::activeStyle(const SheetGridSource& s) {
  std::optional<QString> key = s.activeCell();
  if (!key) {
    const QStringList t = targets(s);
    if (!t.isEmpty()) key = t.first();
  }
  return key ? styleAt(s.layout(), *key) : CellStyle{};
}

// Replaces the complete style map, so callers must pass an edited copy of the current one; styles
// missing from it are lost.
void SheetCellOps::setStyles(SheetGridSource& s, const QMap<QString, CellStyle>& styles) {
  replaceLayout(s, [&](SheetLayout& l) { l.cells = styles; });
}

// Continues the last run of digits in the top chosen cell of each column. "Item 09b" splits into
// "Item ", "09" and "b", and the next cells get "Item 10b" and "Item 11b". Columns whose seed has
// no digit are skipped.
void SheetCellOps::fillSeries(SheetGridSource& s, const TextOf& textOf) {
  const QStringList t = targets(s);
  const QStringList rows = rowsOf(s, t), cols = colsOf(s, t);
  // The lazy prefix leaves the whole digit run to the second group. A greedy one would keep all
  // but the last digit, and "19" would be followed by "110". The option lets the prefix span line
  // breaks.
  static const QRegularExpression seedPattern(QStringLiteral("^(.*?)([0-9]+)([^0-9]*)$"),
                                              QRegularExpression::DotMatchesEverythingOption);
  QMap<QString, QString> writes;
  for (const QString& col : cols) {
    if (!s.canType(col) || rows.isEmpty()) continue;
    const auto m = seedPattern.match(textOf(rows.first(), col));
    if (!m.hasMatch()) continue;
    const QString prefix = m.captured(1), digits = m.captured(2), suffix = m.captured(3);
    // The seed at index 0 stays untouched. The step counts chosen rows, not sheet rows, so gaps in
    // the selection leave no gaps in the series.
    for (int k = 1; k < rows.size(); ++k)
      writes.insert(cellKey(rows[k], col), prefix + addToDigits(digits, k) + suffix);
  }
  s.writeCells(writes);
}

// Writes a formula that applies the named function to a range. With at most one target it goes
// into the active cell and covers the rows above; with more, each suitable column gets one just
// below its last chosen cell.
void SheetCellOps::autoSum(SheetGridSource& s, const QString& name) {
  const QStringList chosen = s.cells();
  const QStringList work = chosen.size() >= 2 ? chosen : targets(s);
  const QStringList rows = s.rowKeys();
  const QStringList layoutCols = s.layoutColumns();
  auto letters = [&](const QString& col) { return FormulaText::letterOf(static_cast<int>(layoutCols.indexOf(col))); };
  auto resultColumn = [&](const QString& col) { return s.isNumeric(col) || col.startsWith(QLatin1String("c:")); };
  QMap<QString, QString> writes;
  if (work.size() <= 1) {
    const auto a = s.activeCell();
    if (!a) return;
    const auto [row, col] = splitCellKey(*a);
    if (!s.takesResult(col) || !resultColumn(col)) return;
    const int p = static_cast<int>(rows.indexOf(row));
    // The first row has nothing above it, and a row that is not found gives -1.
    if (p <= 0) return;
    const QString l = letters(col);
    // p is the zero-based index of the active row and so also the one-based number of the row
    // above. With p = 3 in column B and the name SUM, the text is "=SUM(B1:B3)".
    writes.insert(*a, QLatin1Char('=') + name + QLatin1Char('(') + l + QStringLiteral("1:") + l + QString::number(p) +
                          QLatin1Char(')'));
  } else {
    const QStringList workRows = rowsOf(s, work);
    const QSet<QString> workSet(work.begin(), work.end());
    for (const QString& col : colsOf(s, work)) {
      if (!resultColumn(col)) continue;
      QStringList inCol;
      for (const QString& r : workRows)
        if (workSet.contains(cellKey(r, col))) inCol << r;
      if (inCol.isEmpty()) continue;
      const int j = static_cast<int>(rows.indexOf(inCol.first())), k = static_cast<int>(rows.indexOf(inCol.last()));
      // The result needs an existing row below the range; no row is added for it.
      if (k + 1 >= rows.size()) continue;
      if (!s.takesResult(col)) continue;
      const QString l = letters(col);
      // Indexes become one-based row numbers: j = 1 and k = 3 give rows 2 to 4, and the formula
      // goes to rows[4], the fifth row. The range runs from first to last, so unchosen cells in
      // between are included.
      writes.insert(cellKey(rows[k + 1], col), QLatin1Char('=') + name + QLatin1Char('(') + l + QString::number(j + 1) +
                                                   QLatin1Char(':') + l + QString::number(k + 1) + QLatin1Char(')'));
    }
  }
  if (!writes.isEmpty()) s.writeCells(writes);
}

// Each key is computed once, before sorting. Descending order swaps the arguments instead of
// reversing the result, so rows with equal keys keep their order in both directions.
void SheetCellOps::sortRows(SheetGridSource& s, const std::function<QString(const QString&)>& keyOf, bool descending) {
  const QStringList rows = s.rowKeys();
  std::vector<std::pair<QString, QString>> keyed;
  keyed.reserve(static_cast<size_t>(rows.size()));
  for (const QString& r : rows) keyed.emplace_back(keyOf(r), r);
  std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
    return descending ? b.first < a.first : a.first < b.first;
  });
  QStringList order;
  for (const auto& k : keyed) order << k.second;
  s.reorderRows(order);
}

// Sorts by what the cells show, so "95%" compares as 95 and "$1,200" as 1200. Ascending order puts
// numbers first, then empty cells, then other texts; descending order is the opposite.
void SheetCellOps::sortByShown(SheetGridSource& s, const TextOf& textOf, const QString& column, bool descending) {
  const QStringList rows = s.rowKeys();
  std::vector<std::pair<SortKey, QString>> keyed;
  keyed.reserve(static_cast<size_t>(rows.size()));
  for (const QString& r : rows) {
    const QString t = textOf(r, column).trimmed();
    SortKey k;
    if (const auto n = sortNumber(t)) k.number = *n;
    else k.isText = true, k.text = t;
    keyed.emplace_back(k, r);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
    return descending ? keyLess(b.first, a.first) : keyLess(a.first, b.first);
  });
  QStringList order;
  for (const auto& k : keyed) order << k.second;
  s.reorderRows(order);
}

// Matches without regard to case and lists hits row by row, left to right. A blank query finds
// nothing instead of everything.
QStringList SheetCellOps::findCells(const SheetGridSource& s, const QString& query, const TextOf& textOf) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return {};
  QStringList out;
  const QStringList cols = s.layoutColumns();
  for (const QString& r : s.rowKeys())
    for (const QString& c : cols)
      if (textOf(r, c).toLower().contains(q)) out << cellKey(r, c);
  return out;
}

// Cells are found by their shown text but changed in their typed text. A formula whose result
// matches while its own text does not is therefore left alone. The return value counts changed
// cells, not single replacements.
int SheetCellOps::replaceCells(SheetGridSource& s, const QString& query, const QString& replacement,
                               const TextOf& textOf) {
  QMap<QString, QString> writes;
  if (!query.isEmpty()) {
    for (const QString& k : findCells(s, query, textOf)) {
      const auto [row, col] = splitCellKey(k);
      if (!s.canType(col)) continue;
      QString typed = s.typedText(row, col);
      if (!typed.contains(query, Qt::CaseInsensitive)) continue;
      typed.replace(query, replacement, Qt::CaseInsensitive);
      writes.insert(k, typed);
    }
  }
  s.writeCells(writes);
  return static_cast<int>(writes.size());
}

void SheetCellOps::clearAll(SheetGridSource& s) {
  clearContents(s);
  clearFormats(s);
}

// Numbers come before texts. The final comparison leaves just identical strings equal, so the
// order of the list does not depend on the order of the rows.
bool SheetCellOps::filterValueLess(const QString& a, const QString& b) {
  const auto x = cellNumber(a), y = cellNumber(b);
  if (x.has_value() != y.has_value()) return x.has_value();
  if (x && *x != *y) return *x < *y;
  return a < b;  // equal numbers ("5" and "5.0") and texts: code-unit order
}

// Values are trimmed before duplicates are dropped, so " a" and "a" are one entry, and all blank
// cells share a single empty one.
QStringList SheetCellOps::filterValues(const SheetGridSource& s, const QString& column, const TextOf& textOf) {
  QSet<QString> seen;
  QStringList out;
  for (const QString& r : s.rowKeys()) {
    const QString v = textOf(r, column).trimmed();
    if (seen.contains(v)) continue;
    seen.insert(v);
    out << v;
  }
  std::sort(out.begin(), out.end(), filterValueLess);
  return out;
}

// Copies the full rectangle of chosen rows and columns, including cells in it that were not
// chosen. Texts and styles have the same shape, which pasting relies on, and a cell without a
// style is recorded as having none.
CellClip SheetCellOps::copyCells(SheetGridSource& s, const TextOf& textOf) {
  const QStringList t = targets(s);
  const QStringList rows = rowsOf(s, t), cols = colsOf(s, t);
  CellClip clip;
  clip.columns = cols;
  const auto& styles = s.layout().cells;
  for (const QString& r : rows) {
    QStringList texts;
    std::vector<std::optional<CellStyle>> st;
    for (const QString& c : cols) {
      texts << textOf(r, c);
      const auto it = styles.constFind(cellKey(r, c));
      st.push_back(it == styles.constEnd() ? std::nullopt : std::optional<CellStyle>(it.value()));
    }
    clip.texts.push_back(texts);
    clip.styles.push_back(st);
  }
  s.setClip(clip);
  return clip;
}

// Removes a leading row-number column from columns, texts and styles alike, so the three keep
// matching indexes. Any other clip comes back unchanged.
CellClip SheetCellOps::dataPart(const CellClip& clip) {
  if (clip.columns.isEmpty() || clip.columns.first() != kNumber) return clip;
  CellClip out;
  out.columns = clip.columns.mid(1);
  for (QStringList row : clip.texts) {
    if (!row.isEmpty()) row.removeFirst();
    out.texts.push_back(row);
  }
  for (auto row : clip.styles) {
    if (!row.empty()) row.erase(row.begin());
    out.styles.push_back(row);
  }
  return out;
}

// Finds the top left cell, maps the block onto existing rows and placeholder keys, writes the
// texts in one call, and then applies styles if from is given.
PasteResult SheetCellOps::pasteCells(SheetGridSource& s, const std::vector<QStringList>& rows, const CellClip* from) {
  PasteResult result;
  const bool anyCell = std::any_of(rows.begin(), rows.end(), [](const QStringList& r) { return !r.isEmpty(); });
  if (!anyCell) return result;
  std::optional<QString> anchor = s.activeCell();
  if (!anchor) {
    const QStringList t = targets(s);
    if (!t.isEmpty()) anchor = t.first();
  }
  // Nothing chosen but a column without rows, or nothing at all: the block goes below the
  // last row, into that column or where the source puts such a block.
  std::optional<SheetGridSource::PasteTarget> planned;
  if (!anchor) {
    // An empty row key makes the row lookup below fail, so firstRow stays one past the last row
    // and the whole block becomes new rows.
    if (const auto column = s.chosenEmptyColumn()) anchor = cellKey(QString(), *column);
    else if (!from && (planned = s.pasteWithoutCell(rows))) anchor = cellKey(QString(), planned->column);
  } else if (!from) {
    const auto [row, col] = splitCellKey(*anchor);
    // For plain text the source may choose another column and reshape the block, unless the column
    // itself is chosen. The row stays the same.
    if (!s.columnChosen(col) && (planned = s.pasteFromCell(col, rows))) anchor = cellKey(row, planned->column);
  }
  // A plan is asked for only when from is null. With a clip the block is therefore the given rows,
  // and its indexes still fit from->styles.
  const std::vector<QStringList>& block = planned ? planned->rows : rows;
  const QStringList data = s.dataColumns();
  const QStringList rowKeys = s.rowKeys();
  int firstCol = 0;
  int firstRow = static_cast<int>(rowKeys.size());
  if (anchor) {
    const auto [row, col] = splitCellKey(*anchor);
    firstCol = std::max(0, static_cast<int>(data.indexOf(col)));
    const int r = static_cast<int>(rowKeys.indexOf(row));
    if (r >= 0) firstRow = r;
  }
  QMap<QString, QString> writes;
  struct Noted {
    QString row, col;
    std::optional<CellStyle> style;
  };
  std::vector<Noted> noted;
  int placeholders = 0;
  for (size_t i = 0; i < block.size(); ++i) {
    const long long target = firstRow + static_cast<long long>(i);
    QString rowKey;
    // With 10 rows, a start at index 8 and a block of 4, the first two lines reuse rows 8 and 9
    // and the others get "#paste0" and "#paste1".
    if (target < rowKeys.size()) {
      rowKey = rowKeys[static_cast<int>(target)];
    } else {
      if (placeholders >= kMaxPasteNewRows) {
        // The current line and all after it count as dropped.
        result.rowsDropped = static_cast<int>(block.size() - i);
        break;
      }
      rowKey = pasteRowKey(placeholders++);
    }
    ++result.rowsWritten;
    for (int j = 0; j < block[i].size(); ++j) {
      const int c = firstCol + j;
      // Cells past the last data column are left out; no columns are added.
      if (c >= data.size()) break;
      writes.insert(cellKey(rowKey, data[c]), block[i][j]);
      if (from) {
        std::optional<CellStyle> st;
        if (i < from->styles.size() && static_cast<size_t>(j) < from->styles[i].size()) st = from->styles[i][j];
        // Cells without a style are noted as well, so the paste can clear the style of the cell
        // they land on.
        noted.push_back({rowKey, data[c], st});
      }
    }
  }
  if (data.isEmpty()) return result;
  result.newRows = s.writeCells(writes, placeholders);
  if (from) {
    // The styles are read after writeCells, so that setStyles does not put back a map taken before
    // the rows were added.
    QMap<QString, CellStyle> styles = s.layout().cells;
    for (const Noted& n : noted) {
      QString row = n.row;
      if (const auto ord = pasteRowOrdinal(row)) {
        // The source may return fewer new rows than were asked for; styles meant for the others
        // have nowhere to go.
        if (*ord >= result.newRows.size()) continue;
        row = result.newRows[*ord];
      }
      const QString k = cellKey(row, n.col);
      if (n.style && !n.style->isEmpty()) styles.insert(k, *n.style);
      else styles.remove(k);
    }
    setStyles(s, styles);
  }
  return result;
}

// Carriage returns and trailing line feeds go first, so a final line break does not add an empty
// row. Five lines with maxRows 3 yield three rows and set dropped to 2.
std::vector<QStringList> SheetCellOps::splitPasteText(const QString& text, int maxRows, int* dropped) {
  if (dropped) *dropped = 0;
  QString t = text;
  t.remove(QLatin1Char('\r'));
  while (t.endsWith(QLatin1Char('\n'))) t.chop(1);  // empty lines at the end
  std::vector<QStringList> rows;
  if (t.isEmpty()) return rows;
  const long long total = static_cast<long long>(t.count(QLatin1Char('\n'))) + 1;
  maxRows = std::max(0, maxRows);
  if (dropped && total > maxRows) *dropped = static_cast<int>(std::min<long long>(total - maxRows, 1 << 30));
  // Only the lines that can be used are split, however long the text is.
  qsizetype at = 0;
  while (static_cast<int>(rows.size()) < maxRows && at <= t.size()) {
    qsizetype nl = t.indexOf(QLatin1Char('\n'), at);
    if (nl < 0) nl = t.size();
    rows.push_back(t.mid(at, nl - at).split(QLatin1Char('\t')));
    // The last line has no line feed, so nl is the text size and at moves one past it, which ends
    // the loop.
    at = nl + 1;
  }
  return rows;
}

namespace {
// The clipboard text of the last copy in this app that took the row-number column, so
// that another grid pasting that text (it has its own clip) also drops the row numbers.
QString& lastNumberedText() {
  static QString text;
  return text;
}
}  // namespace

// The copy is taken before a cut clears the cells, so clip and text still hold the contents.
// Cutting empties the texts but leaves the formats.
CopyOutcome SheetCellOps::copyOut(SheetGridSource& s, const TextOf& textOf, bool cut) {
  const CellClip clip = copyCells(s, textOf);
  CopyOutcome out;
  out.text = clip.tsv();
  // A copy without row numbers resets the shared text, so an earlier numbered copy no longer
  // matches.
  lastNumberedText() = !clip.texts.empty() && clip.columns.value(0) == kNumber ? out.text : QString();
  if (cut) clearContents(s);
  for (const auto& r : clip.texts) out.cells += static_cast<int>(r.size());
  return out;
}

// Uses the grid's own clip when the text is empty or is exactly what that clip produced; this is
// the path that can carry styles. Any other text is pasted as plain values, and blank text without
// a matching clip returns nullopt.
std::optional<PasteResult> SheetCellOps::pasteText(SheetGridSource& s, const QString& text, bool valuesOnly) {
  if (s.clip() && (text.isEmpty() || text == s.clip()->tsv())) {
    const CellClip block = dataPart(*s.clip());
    return pasteCells(s, block.texts, valuesOnly ? nullptr : &block);
  }
  if (text.trimmed().isEmpty()) return std::nullopt;
  // Lines past what the sheet's rows plus the cap can take are never split.
  int dropped = 0;
  // The limit is computed in long long and capped, so it fits an int.
  const int maxRows = static_cast<int>(std::min<long long>(s.rowKeys().size() + 1LL + kMaxPasteNewRows, 1 << 30));
  auto rows = splitPasteText(text, maxRows, &dropped);
  // Rows copied with their row numbers in another grid of this app go into the
  // columns they came from, as they do when pasted back into their own grid.
  if (!lastNumberedText().isEmpty() && text == lastNumberedText())
    for (QStringList& row : rows)
      if (!row.isEmpty()) row.removeFirst();
  PasteResult r = pasteCells(s, rows);
  // Adds lines that were never split to those pasteCells turned away, so the caller sees one
  // total.
  r.rowsDropped += dropped;
  return r;
}
