#pragma once

// Cell operations over any grid source: targets, fills, styles, borders, merges,
// series, AutoSum, sorting, find and replace, and the data side of copy and paste.
// They change the sheet only through the source (one writeCells or setLayout per action).

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/sheet_grid/grid_records.h"
#include "core/sheet_grid/sheet_grid_source.h"

using TextOf = std::function<QString(const QString& row, const QString& column)>;

enum class BorderMode { none, all, outside, bottom, top, left, right, thickBottom };
enum class CellPreset { normal, good, bad, neutral, note, warning, heading, input, calculation, total };

// The most rows a single paste may add below the sheet. Text beyond it is left out
// and the paste says so; it keeps a stray huge clipboard from freezing the grid.
inline constexpr int kMaxPasteNewRows = 5000;

struct PasteResult {
  int rowsWritten = 0;  // block rows that landed in the sheet, new rows included
  int rowsDropped = 0;  // block rows left out by kMaxPasteNewRows
  QStringList newRows;  // keys of the rows the paste added
};

// What a copy hands to the clipboard: the block as text, and how many cells it holds.
struct CopyOutcome {
  QString text;
  int cells = 0;
};

// The data side of the grid's operations; the system clipboard and every text the user
// sees belong to the view (core/widgets/grid_clipboard.h).
struct SheetCellOps {
  static CellStyle presetStyle(CellPreset preset);

  // Targets: the chosen cells, else every layout cell of the chosen rows.
  static QStringList targets(const SheetGridSource& s);
  static QStringList rowsOf(const SheetGridSource& s, const QStringList& keys);
  static QStringList colsOf(const SheetGridSource& s, const QStringList& keys);

  // Fills.
  static void fillDown(SheetGridSource& s, const TextOf& textOf);
  static void fillUp(SheetGridSource& s, const TextOf& textOf);
  static void fillRight(SheetGridSource& s, const TextOf& textOf);
  static void fillLeft(SheetGridSource& s, const TextOf& textOf);
  static void clearContents(SheetGridSource& s);
  static void selectActiveRow(SheetGridSource& s);
  static void selectActiveColumn(SheetGridSource& s);

  // Formatting.
  static void styleCells(SheetGridSource& s, const std::function<CellStyle(const CellStyle&)>& update);
  static bool allCells(const SheetGridSource& s, const std::function<bool(const CellStyle&)>& test);
  static void toggleBold(SheetGridSource& s);
  static void toggleItalic(SheetGridSource& s);
  static void toggleUnderline(SheetGridSource& s);
  static void toggleWrap(SheetGridSource& s);
  static void setBorders(SheetGridSource& s, BorderMode mode);
  static void mergeCenter(SheetGridSource& s);
  static void indent(SheetGridSource& s, int step);
  static void stepDecimals(SheetGridSource& s, int step, int defaultDecimals);
  static void growFont(SheetGridSource& s, double step);
  static void applyPreset(SheetGridSource& s, CellPreset preset);
  static void clearFormats(SheetGridSource& s);
  static CellStyle activeStyle(const SheetGridSource& s);
  static void setStyles(SheetGridSource& s, const QMap<QString, CellStyle>& styles);

  // Data.
  static void fillSeries(SheetGridSource& s, const TextOf& textOf);
  static void autoSum(SheetGridSource& s, const QString& name);
  static void sortRows(SheetGridSource& s, const std::function<QString(const QString&)>& keyOf, bool descending);
  static void sortByShown(SheetGridSource& s, const TextOf& textOf, const QString& column, bool descending);
  static QStringList findCells(const SheetGridSource& s, const QString& query, const TextOf& textOf);
  static int replaceCells(SheetGridSource& s, const QString& query, const QString& replacement, const TextOf& textOf);
  static void clearAll(SheetGridSource& s);
  // The distinct trimmed values shown in a column, in the filter dialog's order:
  // values that read as numbers first, in numeric order, then the other texts in
  // code-unit order. Comparing "numbers as numbers, any other pair as texts" alone
  // is not transitive (9 < 10 < "1a" < 9), which a sort must never be given.
  static QStringList filterValues(const SheetGridSource& s, const QString& column, const TextOf& textOf);
  static bool filterValueLess(const QString& a, const QString& b);

  // Clipboard data.
  static CellClip copyCells(SheetGridSource& s, const TextOf& textOf);
  // Pastes a block at the active cell; with `from` also the clip's styles.
  static PasteResult pasteCells(SheetGridSource& s, const std::vector<QStringList>& rows,
                                const CellClip* from = nullptr);
  // Clipboard text as rows of cells: carriage returns dropped, trailing empty lines
  // removed, lines split at tabs; at most `maxRows` rows are kept and `dropped`
  // receives how many were left out.
  static std::vector<QStringList> splitPasteText(const QString& text, int maxRows, int* dropped = nullptr);
  // A clip without its row-number column, so that pasting it lands in the columns it came from.
  static CellClip dataPart(const CellClip& clip);

  // A copy of the chosen cells (a cut also clears them): keeps the clip on the source and
  // gives the text for the clipboard.
  static CopyOutcome copyOut(SheetGridSource& s, const TextOf& textOf, bool cut = false);
  // Pastes what the clipboard holds at the active cell: the source's own clip when the
  // text is its own (or empty), else the text split into cells. None when there is
  // nothing to paste.
  static std::optional<PasteResult> pasteText(SheetGridSource& s, const QString& clipboardText,
                                              bool valuesOnly = false);
};
