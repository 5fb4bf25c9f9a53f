#pragma once

// Cell positions and formula references of the workbook patch: A1 texts read and written,
// references found in formula text, moved when a formula is copied and when rows of a sheet
// are inserted or deleted.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

struct OfficePastBounds;

// A refusal of the workbook patch: one English sentence that becomes the failed line of the
// operation. Anything else thrown out of an operation ends the whole call.
struct XlsxRefused : std::runtime_error {
  explicit XlsxRefused(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromUtf8(what()); }
  // The package bound that a part met, when that is the reason.
  std::shared_ptr<const OfficePastBounds> pastBounds;
};

inline constexpr int kXlsxMaxRow = 1048576;
inline constexpr int kXlsxMaxCol = 16384;
inline constexpr int kXlsxMaxFormula = 8192;

// 1-based column number to letters: 1 "A", 27 "AA"; 0 or less gives "".
QString columnLetters(int n);
// One to three letters (trimmed, either case) to a column number; refuses anything else.
int xlsxColumnIndex(const QString& text);

struct XlsxPos {
  int col = 0;
  int row = 0;
  bool operator==(const XlsxPos& o) const { return col == o.col && row == o.row; }
  bool operator<(const XlsxPos& o) const { return row != o.row ? row < o.row : col < o.col; }
};

// An A1 text given by an operation ("b3", "$B$3"); refuses what is not one, and cells beyond
// A1:XFD1048576, which Excel would not open.
XlsxPos xlsxRef(const QString& text);
// A cell's "r" value: capitals then digits, else none.
std::optional<XlsxPos> xlsxCellPos(const QString& text);
std::optional<XlsxPos> xlsxCellPos(const char* text);

struct XlsxRange {
  int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
};
// One cell or two joined by ":" (optional "$", either case), bounds in ascending order.
std::optional<XlsxRange> xlsxRangeOf(const QString& text);

// One parsed reference of a formula.
struct XlsxRef {
  enum Kind { Cell, Area, Rows, Columns };
  QString prefix;                // book and sheet part as written, with "!"
  std::optional<QString> sheet;  // unquoted sheet name
  bool external = false;
  Kind kind = Cell;
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  bool ac1 = false, ar1 = false, ac2 = false, ar2 = false;

  bool valid() const;
  QString text() const;
  void swapRows();
  // Same kind, numbers and marks (the prefix aside): the written text would be the same.
  bool sameAddress(const XlsxRef& o) const {
    return kind == o.kind && c1 == o.c1 && r1 == o.r1 && c2 == o.c2 && r2 == o.r2 && ac1 == o.ac1 && ar1 == o.ar1 &&
           ac2 == o.ac2 && ar2 == o.ar2;
  }
};

// Every reference of a formula, outside text literals, brackets and quoted runs, offered to
// the change; the text comes back unchanged (the same string) when the change rewrote none.
// Refuses a reference across several sheets.
using XlsxRefChange = std::function<std::optional<QString>(const XlsxRef&)>;
QString xlsxMapRefs(const QString& formula, const XlsxRefChange& change);

// A reference matched at a position of a formula: its length, whether it has a column part
// (a cell or a cell range) and the parsed reference (none when it is no valid reference).
struct XlsxRefMatch {
  int length = 0;
  bool columnPart = false;
  std::optional<XlsxRef> ref;
};
std::optional<XlsxRefMatch> xlsxRefAt(const QString& text, int pos);

// The formula as it reads when copied dr rows down and dc columns right.
QString xlsxTranslate(const QString& formula, int dr, int dc);

// A formula read once for its references, to be copied to many rows: at(dr, dc) is what
// xlsxTranslate(formula, dr, dc) gives (refusals too), without reading the formula again.
// Reading it refuses what xlsxMapRefs refuses.
class XlsxCopied {
 public:
  explicit XlsxCopied(const QString& formula);
  QString at(int dr, int dc) const;
  // Whether at(dr, dc) would be `text`, told without writing it; refuses where at() refuses.
  bool writes(int dr, int dc, QStringView text) const;
  // Whether every reference a row offset rewrites is written as the copy would write it, so
  // that a copy dr rows down, copied dr rows back up, gives this formula again.
  bool canonical() const { return canonical_; }

 private:
  struct Spot {
    qsizetype start, end;
    XlsxRef ref;
  };
  QString formula_;
  std::vector<Spot> spots_;
  bool canonical_ = true;
};

// One move of rows on one sheet.
struct RowShift {
  QString sheet;
  int first = 1;
  int count = 1;
  bool deleting = false;

  // A row's number after the move; none when it is deleted.
  std::optional<int> row(int r) const;
  bool targets(const std::optional<QString>& name) const;
  QString rowsText() const;
};

// The formula after the row move. References that cannot follow go to `breaking` (when
// given); `repoint` moves a deleted relative cell to the row that followed the block.
QString xlsxShiftFormula(const QString& formula, const std::optional<QString>& ownSheet, const RowShift& move,
                         QStringList* breaking, bool repoint, const std::function<void(const QString&)>& widened = {});
// A blank-separated range list after the row move; empty when every range went.
QString xlsxShiftSqref(const QString& list, const RowShift& move);
// Whether a part's text can refer to the sheet in one of its written forms.
bool xlsxMentions(const QString& text, const QString& sheet);
// "&", "<", ">", the double quote and the apostrophe as their entities.
QString xlsxEscape(const QString& text);

// A number read as QString::toDouble reads it. A plain decimal ("-12.5", "30"), what a sheet
// stores in nearly every cell, is read without the locale's machinery: the patch reads every
// number of a large sheet several times over.
double xlsxNumber(QStringView text, bool* ok = nullptr);
