/*
 * Finds cell references in formula text and rewrites them when a formula is copied or when rows
 * are inserted or deleted. The formula functions share one left-to-right walk, mapRefsAt, which
 * asks Scanner for a reference wherever one may begin and lets a callback choose the replacement.
 * Text that no callback changes keeps its spelling. XlsxCopied does that walk once and replays the
 * recorded spots for many offsets. What cannot be rewritten faithfully is refused by throwing
 * XlsxRefused or, in a row shift, reported to the caller as a broken reference. Rows and columns
 * count from 1 here, unlike the 0-based cells of the reader.
 */
#include "core/export/xlsx_refs.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <type_traits>

namespace {

const QRegularExpression& threeDPattern() {
  static const QRegularExpression re(
      QStringLiteral("(?:'[^']*:[^']*'|[A-Za-z_][A-Za-z0-9_.]*:[A-Za-z_][A-Za-z0-9_.]*)!"));
  return re;
}

bool asciiAlnum(char16_t u) { return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'); }
// Tests single UTF-16 units, so both halves of a surrogate pair count as name characters too.
bool wide(char16_t u) { return u >= 0xA1; }

// A reference cannot begin right after one of these. In "LOG10(A1)" the scan at "L" reads a cell
// LOG10, which identAfter turns down for its "("; this test then keeps "OG10" and "G10" from being
// tried.
bool identBefore(char16_t u) {
  return asciiAlnum(u) || wide(u) || u == '_' || u == '.' || u == '$' || u == '\\' || u == ']' || u == '\'' ||
         u == '!' || u == '#';
}

// A reference cannot end right before one of these: the text is then a longer name, a function
// call or a sheet prefix.
bool identAfter(char16_t u) {
  return asciiAlnum(u) || wide(u) || u == '_' || u == '.' || u == '(' || u == '[' || u == '!';
}

// Base 26 without a zero: "AB" is 1 * 26 + 2 = 28. Callers pass ASCII letters, three at most, so
// the sum stays small.
int lettersValue(QStringView s) {
  int n = 0;
  for (const QChar c : s) n = n * 26 + (c.toUpper().unicode() - 'A' + 1);
  return n;
}

// The caller checks the length first; seven digits fit an int.
int digitsValue(QStringView s) {
  int n = 0;
  for (const QChar c : s) n = n * 10 + (c.unicode() - '0');
  return n;
}

bool isLetter(char16_t u) { return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'); }
bool isDigit(char16_t u) { return u >= '0' && u <= '9'; }
// A digit cannot start a plain sheet name, so in an unquoted 2024!A1 nothing is offered for
// change: the "!" also keeps A1 from being read by itself.
bool nameStart(char16_t u) { return isLetter(u) || u == '_' || u == '\\' || wide(u); }
bool nameChar(char16_t u) { return isLetter(u) || isDigit(u) || u == '_' || u == '.' || wide(u); }

// One reference at a position, read as the grammar's regular expression would (book part,
// then a quoted, a plain or no sheet part, then a cell or area, whole rows or whole
// columns), by hand: it runs for every place a reference may begin in every formula moved.
struct Scanner {
  // A view, so the formula must outlive the scanner; n is its length.
  QStringView t;
  qsizetype n;

  // "$"? then 1-3 letters; gives the position after them, or -1.
  qsizetype letters(qsizetype i, bool* abs, int* value) const {
    *abs = i < n && t[i] == u'$';
    if (*abs) ++i;
    qsizetype j = i;
    int v = 0;
    // Stops after three letters. In "ABCD1" the "D" is left over, digits() fails on it, and so no
    // cell is read.
    while (j < n && isLetter(t[j].unicode()) && j - i < 3) {
      v = v * 26 + (QChar(t[j]).toUpper().unicode() - 'A' + 1);
      ++j;
    }
    // *abs is already written when this fails, which is why reference() clears its result between
    // attempts.
    if (j == i) return -1;
    *value = v;
    return j;
  }
  // "$"? then 1-7 digits.
  qsizetype digits(qsizetype i, bool* abs, int* value) const {
    *abs = i < n && t[i] == u'$';
    if (*abs) ++i;
    qsizetype j = i;
    int v = 0;
    // Seven digits keep the value within an int. An eighth is left unread, and mapRefsAt then
    // rejects the match because a digit follows it. Leading zeros are accepted, so "A01" is row 1.
    while (j < n && isDigit(t[j].unicode()) && j - i < 7) {
      v = v * 10 + (t[j].unicode() - '0');
      ++j;
    }
    if (j == i) return -1;
    *value = v;
    return j;
  }
  // A cell: letters then digits (the letters must end where the digits, or their "$", begin).
  qsizetype cell(qsizetype i, bool* ac, int* c, bool* ar, int* r) const {
    const qsizetype j = letters(i, ac, c);
    if (j < 0) return -1;
    return digits(j, ar, r);
  }
  // The reference part at i into ref; the position after it, or -1.
  qsizetype reference(qsizetype i, XlsxRef& ref, bool* columnPart) const {
    // Cells are tried before whole rows and whole columns.
    qsizetype j = cell(i, &ref.ac1, &ref.c1, &ref.ar1, &ref.r1);
    if (j >= 0) {
      *columnPart = true;
      ref.kind = XlsxRef::Cell;
      if (j < n && t[j] == u':') {
        XlsxRef second;
        const qsizetype k = cell(j + 1, &second.ac1, &second.c1, &second.ar1, &second.r1);
        // When no cell follows the ":", the first cell stands alone: "A1:INDEX(...)" gives A1 and
        // leaves the rest to the walk.
        if (k >= 0) {
          ref.kind = XlsxRef::Area;
          ref.ac2 = second.ac1, ref.c2 = second.c1, ref.ar2 = second.ar1, ref.r2 = second.r1;
          return k;
        }
      }
      return j;
    }
    // Keeps the prefix parts and drops what the failed cell attempt wrote. For "$1:$3" letters()
    // has already set ac1 from the "$", which is no column mark here.
    ref = XlsxRef{ref.prefix, ref.sheet, ref.external};
    j = digits(i, &ref.ar1, &ref.r1);
    if (j >= 0 && j < n && t[j] == u':') {
      const qsizetype k = digits(j + 1, &ref.ar2, &ref.r2);
      if (k >= 0) {
        *columnPart = false;
        ref.kind = XlsxRef::Rows;
        return k;
      }
    }
    // The same for the failed row attempt: "$A:$C" has left ar1 set.
    ref = XlsxRef{ref.prefix, ref.sheet, ref.external};
    j = letters(i, &ref.ac1, &ref.c1);
    if (j >= 0 && j < n && t[j] == u':') {
      const qsizetype k = letters(j + 1, &ref.ac2, &ref.c2);
      if (k >= 0) {
        *columnPart = false;
        ref.kind = XlsxRef::Columns;
        return k;
      }
    }
    return -1;
  }

  std::optional<XlsxRefMatch> at(qsizetype pos) const {
    // Book part: tried with, then without.
    qsizetype bookEnd = -1;
    // A book part such as "[1]" ends at the first "]" after it.
    if (pos < n && t[pos] == u'[') {
      const qsizetype close = t.indexOf(u']', pos + 1);
      if (close >= 0) bookEnd = close + 1;
    }
    for (const qsizetype start : {bookEnd, pos}) {
      if (start < 0) continue;
      // Sheet part: quoted, then plain, then none.
      struct Sheet {
        qsizetype after;
        std::optional<QString> name;
      };
      // Candidates in the order they are tried. The one without a sheet is added last and
      // unconditionally, so at least one exists.
      Sheet sheets[3];  // at most a quoted, a plain and no sheet part
      int count = 0;
      if (start < n && t[start] == u'\'') {
        QString name;
        qsizetype j = start + 1;
        while (j < n) {
          if (t[j] != u'\'') {
            name += t[j++];
          } else if (j + 1 < n && t[j + 1] == u'\'') {
            // A doubled quote stands for one: 'It''s'!A1 names the sheet It's.
            name += u'\'';
            j += 2;
          } else {
            break;
          }
        }
        // The name counts only when it is not empty and its closing quote is followed by "!".
        if (!name.isEmpty() && j + 1 < n && t[j] == u'\'' && t[j + 1] == u'!') sheets[count++] = {j + 2, name};
      }
      if (start < n && nameStart(t[start].unicode())) {
        qsizetype j = start + 1;
        while (j < n && nameChar(t[j].unicode())) ++j;
        if (j < n && t[j] == u'!') sheets[count++] = {j + 1, t.mid(start, j - start).toString()};
      }
      sheets[count++] = {start, std::nullopt};
      for (int k = 0; k < count; ++k) {
        const Sheet& sh = sheets[k];
        XlsxRef ref;
        // Book, sheet and "!" exactly as written, so a rewrite replaces the address and leaves the
        // prefix alone.
        ref.prefix = t.mid(pos, sh.after - pos).toString();
        ref.sheet = sh.name;
        // Another workbook shows either as a bracket before the sheet, [1]Sheet1!A1, or inside the
        // quotes, '[Book.xlsx]Sheet1'!A1.
        ref.external = start != pos || (sh.name && sh.after > start && t[start] == u'\'' && sh.name->startsWith(u'['));
        bool columnPart = false;
        const qsizetype end = reference(sh.after, ref, &columnPart);
        if (end < 0) continue;
        XlsxRefMatch m;
        m.length = static_cast<int>(end - pos);
        m.columnPart = columnPart;
        // An address outside the grid, such as A0, still gives a match with its length but without
        // a ref, so that callers can tell it from no match.
        if (ref.valid()) m.ref = ref;
        return m;
      }
    }
    return std::nullopt;
  }
};

bool rowOk(int r) { return r >= 1 && r <= kXlsxMaxRow; }
bool colOk(int c) { return c >= 1 && c <= kXlsxMaxCol; }

QString cellText(int c, int r) { return columnLetters(c) + QString::number(r); }

}  // namespace

// The inverse of lettersValue. The n - 1 makes up for the missing zero: 28 gives "B" from 27 % 26,
// then 27 / 26 = 1 gives "A", so "AB". Zero or less gives an empty string.
QString columnLetters(int n) {
  QString out;
  while (n >= 1) {
    out.prepend(QChar(char16_t('A' + (n - 1) % 26)));
    n = (n - 1) / 26;
  }
  return out;
}

// Checks the form, not the sheet's width: "ZZZ" is accepted and gives 18278.
int xlsxColumnIndex(const QString& text) {
  const QString t = text.trimmed().toUpper();
  bool ok = !t.isEmpty() && t.size() <= 3;
  for (const QChar c : t) ok = ok && c >= QLatin1Char('A') && c <= QLatin1Char('Z');
  if (!ok) throw XlsxRefused(QLatin1Char('"') + text + QLatin1String("\" is not a column letter"));
  return lettersValue(t);
}

// Accepts "$" marks and either case and drops both; a row with a leading zero does not match.
XlsxPos xlsxRef(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([1-9][0-9]*)$"));
  const auto m = re.match(text.trimmed());
  if (!m.hasMatch()) throw XlsxRefused(QStringLiteral("cell must look like \"B3\""));
  const int col = lettersValue(m.capturedView(1));
  const QStringView digits = m.capturedView(2);
  // The length is tested before digitsValue runs, because the pattern allows any number of digits
  // and a long row would overflow.
  if (col > kXlsxMaxCol || digits.size() > 7 || digitsValue(digits) > kXlsxMaxRow)
    throw XlsxRefused(QStringLiteral("cell must lie within A1:XFD1048576"));
  return {col, digitsValue(digits)};
}

// The strict form: capitals and digits without "$" or blanks. The grid is not checked, so "A0"
// gives row 0. Null gives nothing.
std::optional<XlsxPos> xlsxCellPos(const char* s) {
  if (!s) return std::nullopt;
  int i = 0, col = 0;
  while (s[i] >= 'A' && s[i] <= 'Z') {
    if (i == 3) return std::nullopt;
    col = col * 26 + (s[i] - 'A' + 1);
    ++i;
  }
  if (i == 0 || s[i] == 0) return std::nullopt;
  long long row = 0;
  int d = 0;
  for (; s[i]; ++i, ++d) {
    // Nine digits at most, so the row fits the int it is cast to.
    if (s[i] < '0' || s[i] > '9' || d >= 9) return std::nullopt;
    row = row * 10 + (s[i] - '0');
  }
  return XlsxPos{col, static_cast<int>(row)};
}

// The UTF-8 copy lives until the call returns, and the result holds numbers, not pointers into it.
std::optional<XlsxPos> xlsxCellPos(const QString& text) { return xlsxCellPos(text.toUtf8().constData()); }

// Puts the corners in order: "B5:A2" gives columns 1 to 2 and rows 2 to 5. A single cell gives a
// range with equal corners. Whole rows or columns such as "A:C" give nothing, and the grid is not
// checked.
std::optional<XlsxRange> xlsxRangeOf(const QString& text) {
  auto cell = [](QStringView s) -> std::optional<XlsxPos> {
    int i = 0;
    if (i < s.size() && s[i] == QLatin1Char('$')) ++i;
    int col = 0, letters = 0;
    // isLetter() also accepts letters outside ASCII, for which the subtraction of "A" would be
    // meaningless.
    while (i < s.size() && s[i].isLetter() && s[i].unicode() < 128) {
      if (++letters > 3) return std::nullopt;
      col = col * 26 + (s[i].toUpper().unicode() - 'A' + 1);
      ++i;
    }
    if (letters == 0) return std::nullopt;
    if (i < s.size() && s[i] == QLatin1Char('$')) ++i;
    if (i >= s.size()) return std::nullopt;
    long long row = 0;
    int digits = 0;
    for (; i < s.size(); ++i) {
      const char16_t u = s[i].unicode();
      if (u < '0' || u > '9' || ++digits > 9) return std::nullopt;
      row = row * 10 + (u - '0');
    }
    return XlsxPos{col, static_cast<int>(row)};
  };
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  const auto a = cell(colon < 0 ? QStringView(text) : QStringView(text).left(colon));
  if (!a) return std::nullopt;
  XlsxPos b = *a;
  if (colon >= 0) {
    const auto bb = cell(QStringView(text).mid(colon + 1));
    if (!bb) return std::nullopt;
    b = *bb;
  }
  return XlsxRange{std::min(a->col, b.col), std::max(a->col, b.col), std::min(a->row, b.row), std::max(a->row, b.row)};
}

// Checks just the numbers its kind uses; the others may hold anything.
bool XlsxRef::valid() const {
  switch (kind) {
    case Cell: return rowOk(r1) && colOk(c1);
    case Area: return rowOk(r1) && colOk(c1) && rowOk(r2) && colOk(c2);
    case Rows: return rowOk(r1) && rowOk(r2);
    case Columns: return colOk(c1) && colOk(c2);
  }
  return false;
}

namespace {

// A reference's text put together in place: it is written for every reference a row move
// or a copy changes, tens of thousands of times on a long sheet.
struct RefText {
  // put() does not check for room. The longest address an int can give is two cells of 20 units
  // ("$", 7 letters, "$", a sign and 10 digits) and a ":", 41 in all.
  char16_t at[48];
  int n = 0;

  void put(char16_t c) { at[n++] = c; }
  void letters(int c) {
    char16_t back[8];
    int k = 0;
    while (c >= 1) {
      back[k++] = char16_t('A' + (c - 1) % 26);
      c = (c - 1) / 26;
    }
    while (k) at[n++] = back[--k];
  }
  void number(int r) {
    // Widened before the sign is turned, since the lowest int has no positive counterpart.
    long long v = r;
    if (v < 0) {
      put(u'-');
      v = -v;
    }
    char16_t back[12];
    int k = 0;
    // Runs at least once, so zero is written as "0".
    do {
      back[k++] = char16_t('0' + v % 10);
      v /= 10;
    } while (v);
    while (k) at[n++] = back[--k];
  }
  void cell(bool ac, int c, bool ar, int r) {
    if (ac) put(u'$');
    letters(c);
    if (ar) put(u'$');
    number(r);
  }
  QString after(const QString& prefix) const {
    QString out;
    out.reserve(prefix.size() + n);
    out += prefix;
    out.append(reinterpret_cast<const QChar*>(at), n);
    return out;
  }
};

}  // namespace

namespace {

// The address part of a reference (no prefix), with the given numbers.
void putAddress(RefText& t, const XlsxRef& ref, int c1, int r1, int c2, int r2) {
  // The kind and the "$" marks come from ref and the numbers from the arguments, so a moved
  // address can be written without copying the strings in ref.
  switch (ref.kind) {
    case XlsxRef::Cell: t.cell(ref.ac1, c1, ref.ar1, r1); break;
    case XlsxRef::Area:
      t.cell(ref.ac1, c1, ref.ar1, r1);
      t.put(u':');
      t.cell(ref.ac2, c2, ref.ar2, r2);
      break;
    case XlsxRef::Rows:
      if (ref.ar1) t.put(u'$');
      t.number(r1);
      t.put(u':');
      if (ref.ar2) t.put(u'$');
      t.number(r2);
      break;
    case XlsxRef::Columns:
      if (ref.ac1) t.put(u'$');
      t.letters(c1);
      t.put(u':');
      if (ref.ac2) t.put(u'$');
      t.letters(c2);
      break;
  }
}

}  // namespace

// The prefix comes back as written but the address in one fixed form: "a01" gives "A1".
QString XlsxRef::text() const {
  RefText t;
  putAddress(t, *this, c1, r1, c2, r2);
  return t.after(prefix);
}

// The "$" marks travel with their rows: A$5:A2 becomes A2:A$5. The columns stay where they are.
void XlsxRef::swapRows() {
  std::swap(r1, r2);
  std::swap(ar1, ar2);
}

// Does not look at the characters around the match, as mapRefsAt does: at the start of "LOG10(" it
// gives a cell LOG10.
std::optional<XlsxRefMatch> xlsxRefAt(const QString& text, int pos) {
  return Scanner{QStringView(text), text.size()}.at(pos);
}

namespace {

// Every reference of the formula offered to `change` with where it stands (start and end);
// the text comes back with the references it rewrote (the text `change` gives, or the text
// of the reference it gives). Where the references stand does not
// depend on what `change` gives.
template <class Change>
QString mapRefsAt(const QString& formula, Change&& change) {
  // Excel's own limit: longer texts are not formulas it wrote, and are not scanned.
  if (formula.size() > kXlsxMaxFormula)
    throw XlsxRefused(QStringLiteral("a formula of more than 8192 characters cannot be moved safely here"));
  const qsizetype n = formula.size();
  const Scanner scanner{QStringView(formula), n};
  // A reference across sheets needs both a ":" and a "!".
  const bool mayBeThreeD = formula.contains(QLatin1Char(':')) && formula.contains(QLatin1Char('!'));
  QString out;
  bool changed = false;
  qsizetype copied = 0;  // formula[copied, i) is still to be copied to out
  qsizetype i = 0;
  while (i < n) {
    const char16_t u = formula[i].unicode();
    // A string literal is stepped over whole, so "A1" inside it stays text. A doubled quote does
    // not end it, and an unclosed one runs to the end of the formula.
    if (u == '"') {
      qsizetype j = i + 1;
      while (j < n) {
        if (formula[j] == QLatin1Char('"')) {
          if (j + 1 < n && formula[j + 1] == QLatin1Char('"')) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      i = j < n ? j + 1 : n;
      continue;
    }
    if (i == 0 || !identBefore(formula[i - 1].unicode())) {
      if (mayBeThreeD) {
        const auto three = threeDPattern().match(formula, i, QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption);
        // Without this, the walk would pass over "Sheet1:" and take Sheet3!A1 for a reference to
        // that one sheet. The exception drops the whole rewrite, never leaving it half done.
        if (three.hasMatch())
          throw XlsxRefused(QStringLiteral(
              "a formula refers to several sheets at once (like Sheet1:Sheet3!A1), which cannot be moved safely here"));
      }
      const auto m = scanner.at(i);
      if (m) {
        const qsizetype end = i + m->length;
        if (end >= n || !identAfter(formula[end].unicode())) {
          if (const auto& ref = m->ref) {
            // No value means that the reference stays as written. Its text is then copied along
            // with what surrounds it at the next change or at the end.
            if (const auto text = change(i, end, *ref)) {
              if (!changed) out.reserve(n + 16);
              out += QStringView(formula).mid(copied, i - copied);
              // The callback returns either finished text or an XlsxRef, and the branch is chosen
              // when compiling.
              if constexpr (std::is_same_v<std::decay_t<decltype(*text)>, XlsxRef>) {
                // A moved reference is written in place, as its text() would write it.
                RefText t;
                putAddress(t, *text, text->c1, text->r1, text->c2, text->r2);
                out += text->prefix;
                out.append(reinterpret_cast<const QChar*>(t.at), t.n);
              } else {
                out += *text;
              }
              copied = end;
              changed = true;
            }
            // Goes past the whole reference, changed or not; otherwise the B2 of A1:B2 would be
            // offered again as a cell.
            i = end;
            continue;
          }
        }
      }
    }
    // Brackets hold names, as in Table1[Col A1], and may be nested. This comes after the scan
    // because a reference to another workbook begins with "[" as well.
    if (u == '[') {
      int depth = 0;
      qsizetype j = i;
      for (; j < n; ++j) {
        if (formula[j] == QLatin1Char('[')) ++depth;
        else if (formula[j] == QLatin1Char(']') && --depth == 0) break;
      }
      i = j < n ? j + 1 : n;
      continue;
    }
    // A quoted name that began no reference. One with a doubled quote is passed as two quoted
    // pieces in a row, which ends at the same place.
    if (u == '\'') {
      const qsizetype j = formula.indexOf(QLatin1Char('\''), i + 1);
      i = j < 0 ? n : j + 1;
      continue;
    }
    ++i;
  }
  if (!changed) return formula;
  out += QStringView(formula).mid(copied);
  return out;
}

}  // namespace

QString xlsxMapRefs(const QString& formula, const XlsxRefChange& change) {
  return mapRefsAt(formula, [&](qsizetype, qsizetype, const XlsxRef& ref) { return change(ref); });
}

namespace {

// A reference copied dr rows down and dc columns right, written after its prefix to `t`;
// false when it reads the same.
bool translatedInto(RefText& t, const XlsxRef& ref, int dr, int dc, const QString& formula) {
  // Parts marked "$" stay and the others move: $A1:B$2 copied one down and one right becomes
  // $A2:C$2. References to other workbooks are left alone.
  if (ref.external) return false;
  int r1 = ref.r1, r2 = ref.r2, c1 = ref.c1, c2 = ref.c2;
  // Offsets are bounded by the sheet; the sums cannot overflow.
  if (ref.kind != XlsxRef::Columns) {
    if (!ref.ar1) r1 += dr;
    if ((ref.kind == XlsxRef::Area || ref.kind == XlsxRef::Rows) && !ref.ar2) r2 += dr;
  }
  if (ref.kind != XlsxRef::Rows) {
    if (!ref.ac1) c1 += dc;
    if ((ref.kind == XlsxRef::Area || ref.kind == XlsxRef::Columns) && !ref.ac2) c2 += dc;
  }
  // Holds the moved numbers just for the check; any that leaves the grid refuses the whole copy.
  XlsxRef moved;
  moved.kind = ref.kind;
  moved.c1 = c1, moved.r1 = r1, moved.c2 = c2, moved.r2 = r2;
  if (!moved.valid())
    throw XlsxRefused(QStringLiteral("copying \"=") + formula +
                      QStringLiteral("\" would point above row 1 or left of column A"));
  // Nothing has been put into t at this point, and the caller keeps the original characters.
  if (r1 == ref.r1 && r2 == ref.r2 && c1 == ref.c1 && c2 == ref.c2) return false;
  putAddress(t, ref, c1, r1, c2, r2);
  return true;
}

std::optional<QString> translated(const XlsxRef& ref, int dr, int dc, const QString& formula) {
  RefText t;
  if (!translatedInto(t, ref, dr, dc, formula)) return std::nullopt;
  return t.after(ref.prefix);
}

}  // namespace

QString xlsxTranslate(const QString& formula, int dr, int dc) {
  // Returns before the walk, so a zero offset refuses nothing, not even a formula across several
  // sheets.
  if (dr == 0 && dc == 0) return formula;
  return mapRefsAt(formula, [&](qsizetype, qsizetype, const XlsxRef& ref) { return translated(ref, dr, dc, formula); });
}

// The walk runs here for its callback alone and its result is dropped. It throws for the same
// formulas as xlsxTranslate with an offset that is not zero.
XlsxCopied::XlsxCopied(const QString& formula) : formula_(formula) {
  canonical_ = true;
  mapRefsAt(formula, [&](qsizetype start, qsizetype end, const XlsxRef& ref) -> std::optional<QString> {
    // Recorded from left to right without overlap, which at() and writes() rely on when they copy
    // the text between spots.
    spots_.push_back({start, end, ref});
    // A reference a row offset rewrites is written back in the form text() gives.
    const bool relativeRow = ref.kind != XlsxRef::Columns &&
                             (!ref.ar1 || ((ref.kind == XlsxRef::Area || ref.kind == XlsxRef::Rows) && !ref.ar2));
    // "a1" or "A01" clears the flag, because a row offset would change its spelling along with its
    // number.
    if (!ref.external && relativeRow && QStringView(formula).mid(start, end - start) != ref.text()) canonical_ = false;
    return std::nullopt;
  });
}

QString XlsxCopied::at(int dr, int dc) const {
  if (dr == 0 && dc == 0) return formula_;
  QString out;
  qsizetype copied = 0;
  for (const Spot& spot : spots_) {
    RefText t;
    if (!translatedInto(t, spot.ref, dr, dc, formula_)) continue;
    // Zero means that nothing is written yet; the end of a spot is never 0, since a reference has
    // at least one character.
    if (copied == 0) out.reserve(formula_.size() + 16);
    out += QStringView(formula_).mid(copied, spot.start - copied);
    out += spot.ref.prefix;
    out.append(reinterpret_cast<const QChar*>(t.at), t.n);
    copied = spot.end;
  }
  if (copied == 0) return formula_;
  out += QStringView(formula_).mid(copied);
  return out;
}

// Tells whether at() would give exactly this text, comparing piece by piece instead of building
// the string. For "A1+B1" one row down, the pieces "A2", "+" and "B2" must follow one another in
// text.
bool XlsxCopied::writes(int dr, int dc, QStringView text) const {
  if (dr == 0 && dc == 0) return text == formula_;
  const QStringView f(formula_);
  bool same = true;
  qsizetype copied = 0, at = 0;  // f[copied, ...) stands at text[at, ...)
  auto follows = [&](QStringView piece) {
    // The length is tested before the comparison, which would otherwise read past the end of text.
    // Once a piece differs, same stays false.
    if (same && at + piece.size() <= text.size() && std::equal(piece.begin(), piece.end(), text.begin() + at))
      at += piece.size();
    else same = false;
  };
  // Every reference is moved, as at() moves them all, so that the same ones are refused.
  for (const Spot& spot : spots_) {
    RefText t;
    if (!translatedInto(t, spot.ref, dr, dc, formula_)) continue;
    follows(f.mid(copied, spot.start - copied));
    follows(spot.ref.prefix);
    follows(QStringView(t.at, t.n));
    copied = spot.end;
  }
  follows(f.mid(copied));
  // Also turns down a text that goes on after the last piece.
  return same && at == text.size();
}

// Where a row ends up, or nothing when it is deleted. With rows 3 and 4 deleted, 2 stays 2, 3 and
// 4 give nothing and 5 becomes 3. An insertion can give a row past the grid, which the callers
// handle.
std::optional<int> RowShift::row(int r) const {
  if (r < first) return r;
  if (!deleting) return r + count;
  if (r < first + count) return std::nullopt;
  return r - count;
}

// Names match without regard to case or outer blanks; a missing name matches no sheet.
bool RowShift::targets(const std::optional<QString>& name) const {
  // The same text is the common case (every reference of the moved sheet's own formulas):
  // answered without a lowered copy of either name.
  return name && (*name == sheet || name->trimmed().toLower() == sheet.trimmed().toLower());
}

QString RowShift::rowsText() const {
  if (count == 1) return QStringLiteral("row ") + QString::number(first);
  return QStringLiteral("rows ") + QString::number(first) + QChar(0x2013) + QString::number(first + count - 1);
}

QString xlsxShiftFormula(const QString& formula, const std::optional<QString>& ownSheet, const RowShift& move,
                         QStringList* breaking, bool repoint, const std::function<void(const QString&)>& widened) {
  return mapRefsAt(formula, [&](qsizetype, qsizetype, const XlsxRef& ref) -> std::optional<XlsxRef> {
    // Whole columns span every row, so a row shift leaves them as they are.
    if (ref.external || ref.kind == XlsxRef::Columns) return std::nullopt;
    // A reference without a sheet part belongs to the sheet the formula is in.
    if (!move.targets(ref.sheet ? ref.sheet : ownSheet)) return std::nullopt;
    XlsxRef r = ref;
    if (r.kind == XlsxRef::Cell) {
      const auto nr = move.row(r.r1);
      // A cell pushed past the last row is reported as broken, like a deleted one.
      if (nr && *nr <= kXlsxMaxRow) {
        r.r1 = *nr;
      } else if (!nr && repoint && !r.ar1) {
        // The target is deleted, but a relative reference may take the row that now stands in its
        // place. One with "$" on the row is reported instead.
        r.r1 = move.first;
        return r;
      } else {
        // The formula keeps this reference unchanged and the walk goes on, so breaking collects
        // all of them in one call.
        if (breaking) breaking->append(ref.text());
        return std::nullopt;
      }
    } else {
      // The tests below need the upper row first.
      if (r.r2 < r.r1) r.swapRows();
      // Rows inserted at the first row of a taller range join it: two rows at 3 turn A3:A6 into
      // A3:A8. A4:A6 moves to A6:A8, and the one-row A3:B3 moves to A5:B5.
      const bool widens = !move.deleting && r.r1 == move.first && r.r1 < r.r2;
      const int last = move.first + move.count - 1;
      // Cuts the deleted rows out of the range. With rows 3 and 4 deleted, A2:A3 becomes A2:A2 and
      // A3:A6 becomes A3:A4, while A3:A4 ends up with its last row above its first and counts as
      // broken.
      if (move.deleting) {
        if (r.r1 >= move.first && r.r1 <= last) r.r1 = move.first;
        else if (r.r1 > last) r.r1 -= move.count;
        if (r.r2 > last) r.r2 -= move.count;
        else if (r.r2 >= move.first) r.r2 = move.first - 1;
        if (r.r2 < r.r1) {
          if (breaking) breaking->append(ref.text());
          return std::nullopt;
        }
      } else {
        // A range reaching the bottom of the sheet keeps its end there.
        if (r.r2 >= move.first) r.r2 = std::min(r.r2 + move.count, kXlsxMaxRow);
        if (r.r1 >= move.first && !widens) r.r1 += move.count;
        if (r.r1 > kXlsxMaxRow) {
          // Pushed off the bottom of the sheet: nothing is left to point at.
          if (breaking) breaking->append(ref.text());
          return std::nullopt;
        }
      }
      if (widens && widened) widened(r.text());
    }
    // Keeps the spelling of a reference whose address did not change.
    if (r.sameAddress(ref)) return std::nullopt;
    return r;
  });
}

// Shifts a list of ranges separated by blanks. Unlike in xlsxShiftFormula, rows inserted at a
// range's first row move all of it: two rows at 3 turn A3:A6 into A5:A8. Pieces are rebuilt from
// numbers, so "$" marks are dropped.
QString xlsxShiftSqref(const QString& list, const RowShift& move) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QStringList out;
  const int last = move.first + move.count - 1;
  for (const QString& piece : list.split(blanks, Qt::SkipEmptyParts)) {
    const auto range = xlsxRangeOf(piece);
    if (!range) {
      // What is not a cell or an area, whole columns for instance, is passed on as it is.
      out << piece;
      continue;
    }
    if (!piece.contains(QLatin1Char(':'))) {
      const auto nr = move.row(range->r1);
      // Deleted cells and ranges leave the list, so the result can be empty.
      if (!nr) continue;
      out << cellText(range->c1, std::clamp(*nr, 1, kXlsxMaxRow));
      continue;
    }
    int r1 = range->r1, r2 = range->r2;
    if (move.deleting) {
      if (r1 >= move.first && r1 <= last) r1 = move.first;
      else if (r1 > last) r1 -= move.count;
      if (r2 > last) r2 -= move.count;
      else if (r2 >= move.first) r2 = move.first - 1;
      if (r2 < r1) continue;
    } else {
      // Rows pushed past the bottom are held at the last row instead of being dropped.
      if (r2 >= move.first) r2 = std::min(r2 + move.count, kXlsxMaxRow);
      if (r1 >= move.first) r1 = std::min(r1 + move.count, kXlsxMaxRow);
    }
    out << cellText(range->c1, r1) + QLatin1Char(':') + cellText(range->c2, r2);
  }
  return out.join(QLatin1Char(' '));
}

QString xlsxEscape(const QString& text) {
  QString t = text;
  // The ampersand goes first; later it would also hit those of the new entities and turn "&lt;"
  // into "&amp;lt;".
  t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  t.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  t.replace(QLatin1Char('\''), QLatin1String("&apos;"));
  return t;
}

// A plain search for the name in the spellings it can have in a formula or in XML: quotes doubled
// or not, escaped in full, by the ampersand alone or not at all. It errs towards true: "Data" is
// also found in "Database".
bool xlsxMentions(const QString& text, const QString& sheet) {
  QString amp = sheet;
  amp.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  QString doubled = sheet;
  doubled.replace(QLatin1Char('\''), QLatin1String("''"));
  QString doubledAmp = doubled;
  doubledAmp.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  for (const QString& v : {sheet, xlsxEscape(sheet), amp, doubled, xlsxEscape(doubled), doubledAmp})
    if (text.contains(v, Qt::CaseInsensitive)) return true;
  return false;
}

double xlsxNumber(QStringView text, bool* ok) {
  // An optional minus, digits, and a point only between digits: read the same by any
  // correctly rounding reader, so the result is QString::toDouble's to the last bit.
  constexpr qsizetype kLongest = 32;
  const qsizetype n = text.size();
  if (n > 0 && n <= kLongest) {
    char plain[kLongest];
    bool point = false, digits = false, fits = true;
    for (qsizetype i = 0; i < n && fits; ++i) {
      const char16_t u = text[i].unicode();
      if (u >= '0' && u <= '9') digits = true;
      else if (u == '-' && i == 0) {
      } else if (u == '.' && !point && digits && i + 1 < n) point = true;
      else fits = false;
      plain[i] = static_cast<char>(u);
    }
    double v = 0;
    if (fits && digits) {
      const auto [end, error] = std::from_chars(plain, plain + n, v);
      // Taken only when the whole text was read without a range error.
      if (error == std::errc() && end == plain + n) {
        if (ok) *ok = true;
        return v;
      }
    }
  }
  return text.toDouble(ok);
}
