#include "core/sheet_grid/formula_text.h"

#include <algorithm>

#include "core/sheet_grid/cell_value.h"
#include "core/sheet_grid/formula.h"

namespace {

// Row numbers beyond this are clamped while reading, so no digit run can overflow.
constexpr long long kMaxRowNumber = 1LL << 30;

bool isLetter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isWord(QChar c) {
  return isLetter(c) || isDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$');
}

long long readRow(QStringView digits) {
  long long v = 0;
  for (QChar c : digits) {
    v = v * 10 + (c.unicode() - '0');
    if (v > kMaxRowNumber * 10) v = kMaxRowNumber * 10;  // stays far from overflow
  }
  return v;
}

// Matchers anchored at p; return the end or -1.
int matchLetters(const QString& s, int p, bool& fixed, int& index) {
  fixed = false;
  if (p < s.size() && s[p] == QLatin1Char('$')) fixed = true, ++p;
  int q = p;
  while (q < s.size() && isLetter(s[q]) && q - p < 4) ++q;
  const int len = q - p;
  if (len < 1 || len > 3) return -1;
  index = FormulaText::indexOfLetters(s.mid(p, len));
  return q;
}

int matchDigits(const QString& s, int p, bool& fixed, long long& row) {
  fixed = false;
  if (p < s.size() && s[p] == QLatin1Char('$')) fixed = true, ++p;
  int q = p;
  while (q < s.size() && isDigit(s[q])) ++q;
  if (q == p) return -1;
  row = readRow(QStringView(s).mid(p, q - p));
  return q;
}

bool endsWell(const QString& s, int end) { return end >= s.size() || (!isWord(s[end]) && s[end] != QLatin1Char('(')); }

std::optional<A1Ref> matchAt(const QString& s, int p) {
  A1Ref r;
  int idx = 0, idx2 = 0;
  long long row = 0, row2 = 0;
  bool f1 = false, f2 = false;
  // column range
  int e = matchLetters(s, p, f1, idx);
  if (e >= 0 && e < s.size() && s[e] == QLatin1Char(':')) {
    const int e2 = matchLetters(s, e + 1, f2, idx2);
    if (e2 >= 0 && endsWell(s, e2)) {
      r.start = p, r.end = e2, r.column = idx, r.columnFixed = f1, r.column2 = idx2, r.column2Fixed = f2;
      return r;
    }
  }
  // row range
  e = matchDigits(s, p, f1, row);
  if (e >= 0 && e < s.size() && s[e] == QLatin1Char(':')) {
    const int e2 = matchDigits(s, e + 1, f2, row2);
    if (e2 >= 0 && endsWell(s, e2)) {
      r.start = p, r.end = e2, r.row = row, r.rowFixed = f1, r.row2 = row2, r.row2Fixed = f2;
      return r;
    }
  }
  // cell
  e = matchLetters(s, p, f1, idx);
  if (e >= 0) {
    const int e2 = matchDigits(s, e, f2, row);
    if (e2 >= 0 && endsWell(s, e2)) {
      r.start = p, r.end = e2, r.column = idx, r.columnFixed = f1, r.row = row, r.rowFixed = f2;
      return r;
    }
  }
  return std::nullopt;
}

int skipString(const QString& s, int p) {  // p at the opening quote; returns the index after the literal
  int q = p + 1;
  while (q < s.size()) {
    if (s[q] == QLatin1Char('"')) {
      if (q + 1 < s.size() && s[q + 1] == QLatin1Char('"')) {
        q += 2;
        continue;
      }
      return q + 1;
    }
    ++q;
  }
  return s.size();
}

}  // namespace

bool FormulaText::isFormula(const QString& text) { return text.trimmed().startsWith(QLatin1Char('=')); }

QString FormulaText::letterOf(int index) {
  QString out;
  long long n = static_cast<long long>(index) + 1;
  while (n >= 1) {
    out.prepend(QChar(static_cast<char16_t>('A' + (n - 1) % 26)));
    n = (n - 1) / 26;
  }
  return out;
}

int FormulaText::indexOfLetters(const QString& letters) {
  long long v = 0;
  for (QChar c : letters.toUpper()) {
    v = v * 26 + (c.unicode() - 64);
    if (v > 1'000'000'000LL) return 1'000'000'000;
  }
  return static_cast<int>(v - 1);
}

std::vector<A1Ref> FormulaText::scan(const QString& text) {
  std::vector<A1Ref> out;
  int p = 0;
  const int n = text.size();
  while (p < n) {
    if (text[p] == QLatin1Char('"')) {
      p = skipString(text, p);
      continue;
    }
    if (p > 0 && isWord(text[p - 1])) {
      ++p;
      continue;
    }
    if (auto r = matchAt(text, p)) {
      out.push_back(*r);
      p = r->end;
      continue;
    }
    if (isWord(text[p])) {
      while (p < n && isWord(text[p])) ++p;
    } else {
      ++p;
    }
  }
  return out;
}

QString FormulaText::rewrite(const QString& text, const std::function<QString(const A1Ref&)>& callback) {
  QString out;
  int at = 0;
  for (const A1Ref& r : scan(text)) {
    out += QStringView(text).mid(at, r.start - at);
    out += callback(r);
    at = r.end;
  }
  out += QStringView(text).mid(at);
  return out;
}

QString FormulaText::rewriteStored(const QString& text,
                                   const std::function<QString(const QString&, const QString&)>& callback) {
  QString out;
  const int n = text.size();
  int p = 0;
  while (p < n) {
    const QChar c = text[p];
    if (c == QLatin1Char('"')) {
      const int q = skipString(text, p);
      out += QStringView(text).mid(p, q - p);
      p = q;
      continue;
    }
    if (c == QLatin1Char('{')) {
      int j = p + 1;
      while (j < n && text[j] != QLatin1Char('@') && text[j] != QLatin1Char('}')) ++j;
      if (j > p + 1 && j < n && text[j] == QLatin1Char('@')) {
        int k = j + 1;
        while (k < n && text[k] != QLatin1Char('}')) ++k;
        if (k > j + 1 && k < n) {
          out += callback(text.mid(p + 1, j - p - 1), text.mid(j + 1, k - j - 1));
          p = k + 1;
          continue;
        }
      }
    }
    out += c;
    ++p;
  }
  return out;
}

QString FormulaText::a1(const A1Ref& r) {
  const QString d = QStringLiteral("$");
  if (!r.row && r.column2) {
    return (r.columnFixed ? d : QString()) + letterOf(r.column.value_or(0)) + QLatin1Char(':') +
           (r.column2Fixed ? d : QString()) + letterOf(*r.column2);
  }
  if (!r.column && r.row2) {
    return (r.rowFixed ? d : QString()) + QString::number(r.row.value_or(1)) + QLatin1Char(':') +
           (r.row2Fixed ? d : QString()) + QString::number(*r.row2);
  }
  return (r.columnFixed ? d : QString()) + letterOf(r.column.value_or(0)) + (r.rowFixed ? d : QString()) +
         QString::number(r.row.value_or(1));
}

QString FormulaText::show(const QString& stored, int here, bool relative) const {
  return rewriteStored(stored, [&](const QString& c, const QString& r) -> QString {
    const int ci = columns_.indexOf(c);
    const QString colText = ci >= 0 ? letterOf(ci) : QLatin1Char('[') + c + QLatin1Char(']');
    QString rowText;
    if (r.startsWith(QLatin1Char('+')) || r.startsWith(QLatin1Char('-'))) {
      bool ok = false;
      long long off = r.toLongLong(&ok);
      if (!ok) off = 0;
      // Far beyond any sheet either way; keeps the sum below from overflowing.
      off = std::clamp(off, -4'000'000'000'000'000'000LL, 4'000'000'000'000'000'000LL);
      rowText = QString::number(off + here + 1);
    } else if (r != QLatin1String("*")) {
      const int ri = rows_.indexOf(r);
      rowText =
          ri >= 0 ? (relative ? QStringLiteral("$") : QString()) + QString::number(ri + 1) : QStringLiteral("#REF!");
    }
    if (r == QLatin1String("*")) return colText;
    if (c == QLatin1String("*")) return rowText;
    if (rowText == QLatin1String("#REF!")) return rowText;
    return colText + rowText;
  });
}

QString FormulaText::store(const QString& a1Text, bool relative) const {
  const QString ref = QStringLiteral("#REF!");
  auto rowPart = [&](long long number, bool fixed) -> QString {
    if (relative && !fixed) return QStringLiteral("+") + QString::number(number - 1);
    if (number < 1 || number > rows_.size()) throw FormulaError(ref);
    return rows_[static_cast<int>(number - 1)];
  };
  auto colKey = [&](int index) -> QString {
    if (index < 0 || index >= columns_.size()) throw FormulaError(ref);
    return columns_[index];
  };
  const QString out = rewrite(a1Text.trimmed(), [&](const A1Ref& r) -> QString {
    if (!r.row && r.column2) {
      return QLatin1Char('{') + colKey(*r.column) + QStringLiteral("@*}:{") + colKey(*r.column2) +
             QStringLiteral("@*}");
    }
    if (!r.column && r.row2) {
      return QStringLiteral("{*@") + rowPart(*r.row, r.rowFixed) + QStringLiteral("}:{*@") +
             rowPart(*r.row2, r.row2Fixed) + QLatin1Char('}');
    }
    return QLatin1Char('{') + colKey(*r.column) + QLatin1Char('@') + rowPart(*r.row, r.rowFixed) + QLatin1Char('}');
  });
  Formula::parse(out);
  return out;
}

std::function<QString(const A1Ref&)> shiftColumns(int by) {
  return [by](const A1Ref& r) {
    if (!r.column && r.row2) return FormulaText::a1(r);
    A1Ref s = r;
    auto move = [by](int v) { return static_cast<int>(std::max(0LL, static_cast<long long>(v) + by)); };
    if (s.column && !s.columnFixed) s.column = move(*s.column);
    if (s.column2 && !s.column2Fixed) s.column2 = move(*s.column2);
    return FormulaText::a1(s);
  };
}

std::function<QString(const A1Ref&)> shiftRows(long long by) {
  return [by](const A1Ref& r) {
    if (!r.row && r.column2) return FormulaText::a1(r);
    A1Ref s = r;
    auto move = [by](long long v) { return std::clamp(v + by, 1LL, kMaxRowNumber); };
    if (s.row && !s.rowFixed) s.row = move(*s.row);
    if (s.row2 && !s.row2Fixed) s.row2 = move(*s.row2);
    return FormulaText::a1(s);
  };
}
