#include "core/export/xlsx_refs.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& refPattern() {
  static const QRegularExpression re(QStringLiteral(
      "(\\[[^\\]]*\\])?(?:'((?:[^']|'')+)'!|([A-Za-z_\\\\\\x{A1}-\\x{FFFF}][A-Za-z0-9_.\\x{A1}-\\x{FFFF}]*)!)?"
      "(?:(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7})(?::(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7}))?"
      "|(\\$?)([0-9]{1,7}):(\\$?)([0-9]{1,7})|(\\$?)([A-Za-z]{1,3}):(\\$?)([A-Za-z]{1,3}))"));
  return re;
}

const QRegularExpression& threeDPattern() {
  static const QRegularExpression re(
      QStringLiteral("(?:'[^']*:[^']*'|[A-Za-z_][A-Za-z0-9_.]*:[A-Za-z_][A-Za-z0-9_.]*)!"));
  return re;
}

bool asciiAlnum(char16_t u) { return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'); }
bool wide(char16_t u) { return u >= 0xA1; }

bool identBefore(char16_t u) {
  return asciiAlnum(u) || wide(u) || u == '_' || u == '.' || u == '$' || u == '\\' || u == ']' || u == '\'' ||
         u == '!' || u == '#';
}

bool identAfter(char16_t u) {
  return asciiAlnum(u) || wide(u) || u == '_' || u == '.' || u == '(' || u == '[' || u == '!';
}

int lettersValue(QStringView s) {
  int n = 0;
  for (const QChar c : s) n = n * 26 + (c.toUpper().unicode() - 'A' + 1);
  return n;
}

int digitsValue(QStringView s) {
  int n = 0;
  for (const QChar c : s) n = n * 10 + (c.unicode() - '0');
  return n;
}

std::optional<XlsxRef> fromMatch(const QRegularExpressionMatch& m) {
  XlsxRef r;
  const qsizetype start = m.capturedStart(0);
  qsizetype len = m.capturedLength(1) > 0 ? m.capturedLength(1) : 0;
  if (m.hasCaptured(2)) {
    len += m.capturedLength(2) + 3;
    r.sheet = m.captured(2).replace(QLatin1String("''"), QLatin1String("'"));
  } else if (m.hasCaptured(3)) {
    len += m.capturedLength(3) + 1;
    r.sheet = m.captured(3);
  }
  r.prefix = m.captured(0).left(len);
  r.external = m.capturedLength(1) > 0 || (m.hasCaptured(2) && m.captured(2).startsWith(QLatin1Char('[')));
  (void)start;
  if (m.hasCaptured(5)) {
    r.ac1 = m.capturedLength(4) > 0;
    r.c1 = lettersValue(m.capturedView(5));
    r.ar1 = m.capturedLength(6) > 0;
    r.r1 = digitsValue(m.capturedView(7));
    if (m.hasCaptured(9)) {
      r.kind = XlsxRef::Area;
      r.ac2 = m.capturedLength(8) > 0;
      r.c2 = lettersValue(m.capturedView(9));
      r.ar2 = m.capturedLength(10) > 0;
      r.r2 = digitsValue(m.capturedView(11));
    } else {
      r.kind = XlsxRef::Cell;
    }
  } else if (m.hasCaptured(13)) {
    r.kind = XlsxRef::Rows;
    r.ar1 = m.capturedLength(12) > 0;
    r.r1 = digitsValue(m.capturedView(13));
    r.ar2 = m.capturedLength(14) > 0;
    r.r2 = digitsValue(m.capturedView(15));
  } else {
    r.kind = XlsxRef::Columns;
    r.ac1 = m.capturedLength(16) > 0;
    r.c1 = lettersValue(m.capturedView(17));
    r.ac2 = m.capturedLength(18) > 0;
    r.c2 = lettersValue(m.capturedView(19));
  }
  if (!r.valid()) return std::nullopt;
  return r;
}

bool rowOk(int r) { return r >= 1 && r <= kXlsxMaxRow; }
bool colOk(int c) { return c >= 1 && c <= kXlsxMaxCol; }

QString cellText(int c, int r) { return columnLetters(c) + QString::number(r); }

}  // namespace

QString columnLetters(int n) {
  QString out;
  while (n >= 1) {
    out.prepend(QChar(char16_t('A' + (n - 1) % 26)));
    n = (n - 1) / 26;
  }
  return out;
}

int xlsxColumnIndex(const QString& text) {
  const QString t = text.trimmed().toUpper();
  bool ok = !t.isEmpty() && t.size() <= 3;
  for (const QChar c : t) ok = ok && c >= QLatin1Char('A') && c <= QLatin1Char('Z');
  if (!ok) throw XlsxRefused(QLatin1Char('"') + text + QLatin1String("\" is not a column letter"));
  return lettersValue(t);
}

XlsxPos xlsxRef(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([1-9][0-9]*)$"));
  const auto m = re.match(text.trimmed());
  if (!m.hasMatch()) throw XlsxRefused(QStringLiteral("cell must look like \"B3\""));
  const int col = lettersValue(m.capturedView(1));
  const QStringView digits = m.capturedView(2);
  if (col > kXlsxMaxCol || digits.size() > 7 || digitsValue(digits) > kXlsxMaxRow)
    throw XlsxRefused(QStringLiteral("cell must lie within A1:XFD1048576"));
  return {col, digitsValue(digits)};
}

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
    if (s[i] < '0' || s[i] > '9' || d >= 9) return std::nullopt;
    row = row * 10 + (s[i] - '0');
  }
  return XlsxPos{col, static_cast<int>(row)};
}

std::optional<XlsxPos> xlsxCellPos(const QString& text) { return xlsxCellPos(text.toUtf8().constData()); }

std::optional<XlsxRange> xlsxRangeOf(const QString& text) {
  auto cell = [](QStringView s) -> std::optional<XlsxPos> {
    int i = 0;
    if (i < s.size() && s[i] == QLatin1Char('$')) ++i;
    int col = 0, letters = 0;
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

bool XlsxRef::valid() const {
  switch (kind) {
    case Cell: return rowOk(r1) && colOk(c1);
    case Area: return rowOk(r1) && colOk(c1) && rowOk(r2) && colOk(c2);
    case Rows: return rowOk(r1) && rowOk(r2);
    case Columns: return colOk(c1) && colOk(c2);
  }
  return false;
}

QString XlsxRef::text() const {
  auto one = [](bool ac, int c, bool ar, int r) {
    return (ac ? QStringLiteral("$") : QString()) + columnLetters(c) + (ar ? QStringLiteral("$") : QString()) +
           QString::number(r);
  };
  const QString d = QStringLiteral("$");
  switch (kind) {
    case Cell: return prefix + one(ac1, c1, ar1, r1);
    case Area: return prefix + one(ac1, c1, ar1, r1) + QLatin1Char(':') + one(ac2, c2, ar2, r2);
    case Rows:
      return prefix + (ar1 ? d : QString()) + QString::number(r1) + QLatin1Char(':') + (ar2 ? d : QString()) +
             QString::number(r2);
    case Columns:
      return prefix + (ac1 ? d : QString()) + columnLetters(c1) + QLatin1Char(':') + (ac2 ? d : QString()) +
             columnLetters(c2);
  }
  return prefix;
}

void XlsxRef::swapRows() {
  std::swap(r1, r2);
  std::swap(ar1, ar2);
}

std::optional<XlsxRefMatch> xlsxRefAt(const QString& text, int pos) {
  const auto m = refPattern().match(text, pos, QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption);
  if (!m.hasMatch()) return std::nullopt;
  return XlsxRefMatch{static_cast<int>(m.capturedLength(0)), m.hasCaptured(5), fromMatch(m)};
}

QString xlsxMapRefs(const QString& formula, const XlsxRefChange& change) {
  // Excel's own limit: longer texts are not formulas it wrote, and are not scanned.
  if (formula.size() > kXlsxMaxFormula)
    throw XlsxRefused(QStringLiteral("a formula of more than 8192 characters cannot be moved safely here"));
  const qsizetype n = formula.size();
  QString out;
  bool changed = false;
  qsizetype copied = 0;  // formula[copied, i) is still to be copied to out
  qsizetype i = 0;
  while (i < n) {
    const char16_t u = formula[i].unicode();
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
      const auto three = threeDPattern().match(formula, i, QRegularExpression::NormalMatch,
                                               QRegularExpression::AnchorAtOffsetMatchOption);
      if (three.hasMatch())
        throw XlsxRefused(QStringLiteral(
            "a formula refers to several sheets at once (like Sheet1:Sheet3!A1), which cannot be moved safely here"));
      const auto m = refPattern().match(formula, i, QRegularExpression::NormalMatch,
                                        QRegularExpression::AnchorAtOffsetMatchOption);
      if (m.hasMatch()) {
        const qsizetype end = i + m.capturedLength(0);
        if (end >= n || !identAfter(formula[end].unicode())) {
          if (const auto ref = fromMatch(m)) {
            if (const auto text = change(*ref)) {
              if (!changed) out.reserve(n + 16);
              out += QStringView(formula).mid(copied, i - copied);
              out += *text;
              copied = end;
              changed = true;
            }
            i = end;
            continue;
          }
        }
      }
    }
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

QString xlsxTranslate(const QString& formula, int dr, int dc) {
  if (dr == 0 && dc == 0) return formula;
  return xlsxMapRefs(formula, [&](const XlsxRef& ref) -> std::optional<QString> {
    if (ref.external) return std::nullopt;
    XlsxRef r = ref;
    // Offsets are bounded by the sheet; the sums cannot overflow.
    if (r.kind != XlsxRef::Columns) {
      if (!r.ar1) r.r1 += dr;
      if ((r.kind == XlsxRef::Area || r.kind == XlsxRef::Rows) && !r.ar2) r.r2 += dr;
    }
    if (r.kind != XlsxRef::Rows) {
      if (!r.ac1) r.c1 += dc;
      if ((r.kind == XlsxRef::Area || r.kind == XlsxRef::Columns) && !r.ac2) r.c2 += dc;
    }
    if (!r.valid())
      throw XlsxRefused(QStringLiteral("copying \"=") + formula +
                        QStringLiteral("\" would point above row 1 or left of column A"));
    const QString t = r.text();
    if (t == ref.text()) return std::nullopt;
    return t;
  });
}

std::optional<int> RowShift::row(int r) const {
  if (r < first) return r;
  if (!deleting) return r + count;
  if (r < first + count) return std::nullopt;
  return r - count;
}

bool RowShift::targets(const std::optional<QString>& name) const {
  return name && name->trimmed().toLower() == sheet.trimmed().toLower();
}

QString RowShift::rowsText() const {
  if (count == 1) return QStringLiteral("row ") + QString::number(first);
  return QStringLiteral("rows ") + QString::number(first) + QChar(0x2013) + QString::number(first + count - 1);
}

QString xlsxShiftFormula(const QString& formula, const std::optional<QString>& ownSheet, const RowShift& move,
                         QStringList* breaking, bool repoint, const std::function<void(const QString&)>& widened) {
  return xlsxMapRefs(formula, [&](const XlsxRef& ref) -> std::optional<QString> {
    if (ref.external || ref.kind == XlsxRef::Columns) return std::nullopt;
    if (!move.targets(ref.sheet ? ref.sheet : ownSheet)) return std::nullopt;
    const QString before = ref.text();
    XlsxRef r = ref;
    if (r.kind == XlsxRef::Cell) {
      const auto nr = move.row(r.r1);
      if (nr && *nr <= kXlsxMaxRow) {
        r.r1 = *nr;
      } else if (!nr && repoint && !r.ar1) {
        r.r1 = move.first;
        return r.text();
      } else {
        if (breaking) breaking->append(before);
        return std::nullopt;
      }
    } else {
      if (r.r2 < r.r1) r.swapRows();
      const bool widens = !move.deleting && r.r1 == move.first && r.r1 < r.r2;
      const int last = move.first + move.count - 1;
      if (move.deleting) {
        if (r.r1 >= move.first && r.r1 <= last) r.r1 = move.first;
        else if (r.r1 > last) r.r1 -= move.count;
        if (r.r2 > last) r.r2 -= move.count;
        else if (r.r2 >= move.first) r.r2 = move.first - 1;
        if (r.r2 < r.r1) {
          if (breaking) breaking->append(before);
          return std::nullopt;
        }
      } else {
        if (r.r2 >= move.first) r.r2 = std::min(r.r2 + move.count, kXlsxMaxRow);
        if (r.r1 >= move.first && !widens) r.r1 += move.count;
        if (r.r1 > kXlsxMaxRow) {
          // Pushed off the bottom of the sheet: nothing is left to point at.
          if (breaking) breaking->append(before);
          return std::nullopt;
        }
      }
      if (widens && widened) widened(r.text());
    }
    const QString t = r.text();
    if (t == before) return std::nullopt;
    return t;
  });
}

QString xlsxShiftSqref(const QString& list, const RowShift& move) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QStringList out;
  const int last = move.first + move.count - 1;
  for (const QString& piece : list.split(blanks, Qt::SkipEmptyParts)) {
    const auto range = xlsxRangeOf(piece);
    if (!range) {
      out << piece;
      continue;
    }
    if (!piece.contains(QLatin1Char(':'))) {
      const auto nr = move.row(range->r1);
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
      if (r2 >= move.first) r2 = std::min(r2 + move.count, kXlsxMaxRow);
      if (r1 >= move.first) r1 = std::min(r1 + move.count, kXlsxMaxRow);
    }
    out << cellText(range->c1, r1) + QLatin1Char(':') + cellText(range->c2, r2);
  }
  return out.join(QLatin1Char(' '));
}

QString xlsxEscape(const QString& text) {
  QString t = text;
  t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  t.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  t.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  t.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  t.replace(QLatin1Char('\''), QLatin1String("&apos;"));
  return t;
}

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
