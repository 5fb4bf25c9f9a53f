#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <vector>

// Bounds of one sheet as the reader gives it. The cells kept are bounded, not the rectangle
// they span: one value in the last row of the grid is one cell more, and readers downstream
// walk the cells (a layout shows a run of empty rows as one empty row).
struct XlsxSheetBounds {
  static constexpr int kMaxColumns = 1024;
  static constexpr qint64 kMaxCells = 200000;  // cells with values (styled empty ones besides)
  // The cells kept for the whole book: a workbook of many large sheets (or one that lists
  // one large sheet many times) keeps its first sheets whole and the rest cut.
  static constexpr qint64 kMaxBookCells = 1000000;
  // The grid a spreadsheet has: a cell or row numbered past it is left out, as they leave it.
  static constexpr int kGridRows = 1048576;
  static constexpr int kGridColumns = 16384;
};

// A cell's style as the workbook writes it, resolved from the styles part.
struct XlsxStyle {
  bool bold = false;
  QString horizontal;                // "center", "right", "left", ... or empty
  QString fontColor = "none";        // eight hexadecimal digits (ARGB), or "none"
  QString fillColor = "none";        // eight hexadecimal digits (ARGB), or "none"
  QString numberFormat = "General";  // the format code; built-in formats mapped to theirs
  bool date = false;                 // the format shows numbers as dates or times
};

struct XlsxCell {
  enum class Kind { Empty, Text, Real, Whole, Formula, Other };
  Kind kind = Kind::Empty;
  QString text;       // Text: the text; Formula: without "="; Other: the reader's text
  double number = 0;  // Real and Whole
  int style = -1;     // index into XlsxBook::styles, -1 without a style
  // Formula: the result the file stored with it, as written, and whether it is a text;
  // a date (Other): its serial number as written.
  QString cached;
  bool cachedIsText = false;
  bool hasCached = false;  // Formula: the file stored a result at all
  QString type;            // the cell's "t" attribute ("s", "str", "b", "e", "d", ...)
};

struct XlsxSheet {
  QString name;
  QString part;
  int rowCount = 0;  // the extent of the cells kept holding values (a row far down counts)
  int columnCount = 0;
  bool cut = false;  // cells past the bounds were left out
  // The cells with values it had room for: XlsxSheetBounds::kMaxCells, or less when the
  // workbook's bound (kMaxBookCells) left it less.
  qint64 room = XlsxSheetBounds::kMaxCells;
  int pastGrid = 0;  // cells (with values) numbered past the grid's last row or column, left out
  // The extent of every cell holding a value, also past the bounds (rows and columns).
  int rowsInSheet = 0;
  int columnsInSheet = 0;
  bool hidden = false;       // the workbook hides the sheet ("hidden" or "veryHidden")
  bool veryHidden = false;   // only a macro shows it again
  bool rightToLeft = false;  // the sheet is laid out from the right
  std::set<int> hiddenRows;  // 0-based
  std::set<int> hiddenColumns;
  QStringList merges;                             // "A1:B2"
  std::map<int, double> widths;                   // 0-based column -> width in characters
  std::map<std::pair<int, int>, XlsxCell> cells;  // (row, column), 0-based
  const XlsxCell* cell(int row, int column) const;
};

struct XlsxBook {
  std::vector<XlsxSheet> sheets;  // in the workbook's order
  bool date1904 = false;          // dates count from 1904-01-01
  std::vector<XlsxStyle> styles;  // the cell formats (cellXfs) in order
  const XlsxStyle* styleOf(const XlsxCell& cell) const;
};

// Reads a workbook package through OfficePackage and pugixml: shared and inline strings,
// numbers, formulas with their stored results, truth values and dates, the cell formats
// (colours given directly, by the theme or by the old palette), merges, column widths, what
// the workbook hides and the sheets' direction. Worksheets are read piece by piece, so a
// large sheet costs the cells kept, not its XML; a part the workbook lists under several
// names is unpacked once, and every listing shows it.
// Throws std::runtime_error for bytes that are not a readable workbook (not a package, no
// workbook part, malformed XML) and OfficePastBounds past the package bounds.
class XlsxReader {
 public:
  static XlsxBook read(const QByteArray& bytes);
  // The code of a built-in number format, "General" for an unknown one.
  static QString builtInFormat(int id);
  // "B3" -> (2, 1); false for a text that is no reference.
  static bool parseRef(const QString& ref, int& row, int& column);
};
