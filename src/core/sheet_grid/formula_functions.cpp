// The spreadsheet function table.

#include <QRandomGenerator>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/sheet_grid/formula.h"
#include "core/sheet_grid/formula_node.h"

namespace {

using Fn = FormulaFunction;

const QString kValue = QStringLiteral("#VALUE!");
const QString kNum = QStringLiteral("#NUM!");
const QString kDiv = QStringLiteral("#DIV/0!");
const QString kNA = QStringLiteral("#N/A");

[[noreturn]] void raise(const QString& code) { throw FnError{CellValue::error(code)}; }
[[noreturn]] void raise(const CellValue& v) { throw FnError{v}; }

double num(FnArgs& a, int i) {
  if (i >= a.count() || a.isMissing(i)) return 0;
  const CellValue v = a.scalar(i);
  if (v.isError()) raise(v);
  const auto n = v.asNumber();
  if (!n) raise(kValue);
  return *n;
}

std::vector<double> nums(FnArgs& a, bool countOnly = false) {
  std::vector<double> out;
  for (int i = 0; i < a.count(); ++i) {
    if (a.isMissing(i)) {
      if (!countOnly) out.push_back(0);
      continue;
    }
    if (a.isRef(i)) {
      const CellRange r = a.block(i);
      for (const CellValue& v : r.values) {
        if (v.isError()) {
          if (countOnly) continue;
          raise(v);
        }
        if (v.isNumber()) out.push_back(v.numberValue());
      }
      continue;
    }
    const CellValue v = a.scalar(i);
    switch (v.kind()) {
      case CellKind::CellError:
        if (countOnly) break;
        raise(v);
      case CellKind::CellEmpty:
        if (!countOnly) out.push_back(0);
        break;
      case CellKind::CellBool: out.push_back(v.boolValue() ? 1 : 0); break;
      case CellKind::CellText: {
        const auto n = v.asNumber();
        if (n) out.push_back(*n);
        else if (!countOnly) raise(kValue);
        break;
      }
      case CellKind::CellNumber: out.push_back(v.numberValue()); break;
    }
  }
  return out;
}

std::vector<double> rangeNums(const CellRange& r) {
  std::vector<double> out;
  for (const CellValue& v : r.values) {
    if (v.isError()) raise(v);
    if (v.isNumber()) out.push_back(v.numberValue());
  }
  return out;
}

bool boolArg(FnArgs& a, int i) {
  const CellValue v = a.scalar(i);
  if (v.isError()) raise(v);
  const auto b = v.asBool();
  if (!b) raise(kValue);
  return *b;
}

std::vector<bool> bools(FnArgs& a) {
  std::vector<bool> out;
  for (int i = 0; i < a.count(); ++i) {
    if (a.isMissing(i)) {
      out.push_back(false);
      continue;
    }
    if (a.isRef(i)) {
      for (const CellValue& v : a.block(i).values) {
        if (v.isError()) raise(v);
        if (v.isNumber() || v.isBool()) out.push_back(*v.asBool());
      }
      continue;
    }
    out.push_back(boolArg(a, i));
  }
  if (out.empty()) raise(kValue);
  return out;
}

// A whole number from a double, kept in a range where the arithmetic below is safe.
int clampedInt(double v, int lo, int hi) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
}

int digitsArg(FnArgs& a) {
  if (a.count() < 2) return 0;
  return clampedInt(std::trunc(num(a, 1)), -400, 400);
}

// Rounds to 15 significant digits, which removes the noise of binary fractions.
// 15 significant digits, written and read back; both steps are correctly rounded, as
// printf's "%.14e" and strtod are, at a fraction of their cost.
double fix(double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  char buf[64];
  const auto written = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  double out = x;
  // Only the largest doubles round up past the range: they read back as an infinity.
  if (std::from_chars(buf, written.ptr, out, std::chars_format::scientific).ec == std::errc::result_out_of_range)
    return std::copysign(INFINITY, x);
  return out;
}

double clean(double x) {
  const double f = fix(x);
  return f == 0 ? 0.0 : f;
}

enum class Round { near, up, down };

// 10 to the power d; whole powers up to 1e22 are exact doubles, as std::pow gives them.
double powerOfTen(int d) {
  static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  return d >= 0 && d <= 22 ? kExact[d] : std::pow(10.0, d);
}

double roundTo(double x, int d, Round mode) {
  const double scale = powerOfTen(d);
  // A power of ten beyond any double: everything rounds to 0; finer than any digit: unchanged.
  if (scale == 0) return 0;
  const double scaled = fix(x * scale);
  if (!std::isfinite(scaled)) return clean(x);
  double r = 0;
  switch (mode) {
    case Round::near: r = std::round(scaled); break;
    case Round::up: r = std::signbit(scaled) ? std::floor(scaled) : std::ceil(scaled); break;
    case Round::down: r = std::trunc(scaled); break;
  }
  const double out = r / scale;
  return std::isfinite(out) ? clean(out) : clean(x);
}

// Case-insensitive whole-text match with "*", "?" and "~" escapes.
bool wildcard(const QString& pattern, const QString& text) {
  struct P {
    int type;  // 0 literal, 1 any one, 2 any run
    QChar c;
  };
  std::vector<P> ps;
  const QString p = pattern.toLower();
  for (int i = 0; i < p.size(); ++i) {
    const QChar c = p[i];
    if (c == QLatin1Char('~') && i + 1 < p.size()) ps.push_back({0, p[++i]});
    else if (c == QLatin1Char('*')) ps.push_back({2, {}});
    else if (c == QLatin1Char('?')) ps.push_back({1, {}});
    else ps.push_back({0, c});
  }
  const QString t = text.toLower();
  size_t pi = 0;
  int ti = 0;
  long starP = -1;
  int starT = 0;
  while (ti < t.size()) {
    if (pi < ps.size() && ps[pi].type == 2) {
      starP = static_cast<long>(pi++);
      starT = ti;
    } else if (pi < ps.size() && (ps[pi].type == 1 || ps[pi].c == t[ti])) {
      ++pi;
      ++ti;
    } else if (starP >= 0) {
      pi = static_cast<size_t>(starP) + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < ps.size() && ps[pi].type == 2) ++pi;
  return pi == ps.size();
}

using Test = std::function<bool(const CellValue&)>;

Test criteria(const CellValue& crit) {
  if (crit.isError()) raise(crit);
  if (crit.isNumber() || crit.isBool()) return [crit](const CellValue& v) { return compareCells(v, crit) == 0; };
  const QString s = crit.asText();
  QString op = QStringLiteral("=");
  QString operand = s;
  for (const char* o : {">=", "<=", "<>", ">", "<", "="}) {
    if (s.startsWith(QLatin1String(o))) {
      op = QLatin1String(o);
      operand = s.mid(op.size());
      break;
    }
  }
  if (const auto n = CellValue::parseNumber(operand)) {
    const double x = *n;
    return [op, x](const CellValue& v) {
      std::optional<double> c;
      if (v.isNumber()) c = v.numberValue();
      else if (v.isText()) c = CellValue::parseNumber(v.textValue());
      if (!c) return op == QLatin1String("<>");
      if (op == QLatin1String("=")) return *c == x;
      if (op == QLatin1String("<>")) return *c != x;
      if (op == QLatin1String(">")) return *c > x;
      if (op == QLatin1String("<")) return *c < x;
      if (op == QLatin1String(">=")) return *c >= x;
      return *c <= x;
    };
  }
  if (operand.isEmpty()) {
    const bool notEqual = op == QLatin1String("<>");
    return [notEqual](const CellValue& v) {
      const bool blank = v.isEmpty() || (v.isText() && v.textValue().isEmpty());
      return notEqual ? !blank : blank;
    };
  }
  if (op != QLatin1String("=") && op != QLatin1String("<>")) {
    const CellValue t = CellValue::text(operand);
    return [op, t](const CellValue& v) {
      if (!v.isText()) return false;
      const int c = compareCells(v, t);
      if (op == QLatin1String(">")) return c > 0;
      if (op == QLatin1String("<")) return c < 0;
      if (op == QLatin1String(">=")) return c >= 0;
      return c <= 0;
    };
  }
  const bool equal = op == QLatin1String("=");
  return [equal, operand](const CellValue& v) {
    if (equal) return !v.isError() && wildcard(operand, v.asText());
    return v.isError() || !wildcard(operand, v.asText());
  };
}

std::vector<size_t> matchAll(FnArgs& a, int p, const CellRange& sized) {
  const int pairs = a.count() - p;
  if (pairs < 2 || pairs % 2 != 0) raise(kValue);
  std::vector<size_t> kept(sized.values.size());
  for (size_t i = 0; i < kept.size(); ++i) kept[i] = i;
  for (int i = p; i + 1 < a.count(); i += 2) {
    const CellRange b = a.block(i);
    if (b.rows != sized.rows || b.columns != sized.columns) raise(kValue);
    const Test t = criteria(a.scalar(i + 1));
    std::vector<size_t> next;
    for (size_t k : kept)
      if (k < b.values.size() && t(b.values[k])) next.push_back(k);
    kept = std::move(next);
  }
  return kept;
}

// Numbers of a conditional sum at the aligned positions of the passing cells.
std::vector<double> alignedNums(FnArgs& a) {
  const CellRange crit = a.block(0);
  const Test t = criteria(a.scalar(1));
  const CellRange target = (a.count() < 3 || a.isMissing(2)) ? crit : a.block(2);
  std::vector<double> out;
  const int c = std::max(1, crit.columns);
  for (size_t k = 0; k < crit.values.size(); ++k) {
    if (!t(crit.values[k])) continue;
    const int row = static_cast<int>(k) / c, col = static_cast<int>(k) % c;
    if (row >= target.rows || col >= target.columns) continue;
    const CellValue v = target.at(row, col);
    if (v.isError()) raise(v);
    if (v.isNumber()) out.push_back(v.numberValue());
  }
  return out;
}

std::vector<double> keptNums(FnArgs& a) {
  const CellRange sum = a.block(0);
  std::vector<double> out;
  for (size_t k : matchAll(a, 1, sum)) {
    const CellValue& v = sum.values[k];
    if (v.isError()) raise(v);
    if (v.isNumber()) out.push_back(v.numberValue());
  }
  return out;
}

double sumOf(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s;
}

double variance(const std::vector<double>& v, bool sample) {
  const size_t n = v.size();
  if ((sample && n < 2) || (!sample && n < 1)) raise(kDiv);
  const double mean = sumOf(v) / static_cast<double>(n);
  double s = 0;
  for (double x : v) s += (x - mean) * (x - mean);
  return s / static_cast<double>(sample ? n - 1 : n);
}

CellValue kth(FnArgs& a, bool largest) {
  std::vector<double> v = rangeNums(a.block(0));
  std::sort(v.begin(), v.end());
  const double k = std::ceil(num(a, 1));
  if (!(k >= 1 && k <= static_cast<double>(v.size()))) raise(kNum);
  const size_t i = static_cast<size_t>(k) - 1;
  return CellValue::number(largest ? v[v.size() - 1 - i] : v[i]);
}

QRandomGenerator& randomGen() {
  static QRandomGenerator gen(QRandomGenerator::securelySeeded());
  return gen;
}

CellValue n(double x) { return CellValue::number(x); }

// A function of one number, called with the first argument.
template <auto F>
CellValue unary(FnArgs& a) {
  return n(F(num(a, 0)));
}

CellValue roundDown(FnArgs& a) {
  const double x = num(a, 0);
  return n(roundTo(x, digitsArg(a), Round::down));
}

struct FunctionRow {
  const char* name;
  CellValue (*call)(FnArgs&);
};

// The functions by name, each with its call.
const FunctionRow kFunctionRows[] = {
    {"SUM", [](FnArgs& a) { return n(sumOf(nums(a))); }},
    {"PRODUCT",
     [](FnArgs& a) {
       const auto v = nums(a);
       if (v.empty()) return n(0);
       double p = 1;
       for (double x : v) p *= x;
       return n(p);
     }},
    {"AVERAGE",
     [](FnArgs& a) {
       const auto v = nums(a);
       if (v.empty()) raise(kDiv);
       return n(sumOf(v) / static_cast<double>(v.size()));
     }},
    {"COUNT", [](FnArgs& a) { return n(static_cast<double>(nums(a, true).size())); }},
    {"COUNTA",
     [](FnArgs& a) {
       double c = 0;
       for (int i = 0; i < a.count(); ++i) {
         if (!a.isRef(i)) {
           c += 1;
           continue;
         }
         for (const CellValue& v : a.block(i).values)
           if (!v.isEmpty()) c += 1;
       }
       return n(c);
     }},
    {"COUNTBLANK",
     [](FnArgs& a) {
       double c = 0;
       for (const CellValue& v : a.block(0).values)
         if (v.isEmpty() || (v.isText() && v.textValue().isEmpty())) c += 1;
       return n(c);
     }},
    {"MIN",
     [](FnArgs& a) {
       const auto v = nums(a);
       return n(v.empty() ? 0 : *std::min_element(v.begin(), v.end()));
     }},
    {"MAX",
     [](FnArgs& a) {
       const auto v = nums(a);
       return n(v.empty() ? 0 : *std::max_element(v.begin(), v.end()));
     }},
    {"MEDIAN",
     [](FnArgs& a) {
       auto v = nums(a);
       if (v.empty()) raise(kNum);
       std::sort(v.begin(), v.end());
       const size_t m = v.size() / 2;
       return n(v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2);
     }},
    {"LARGE", [](FnArgs& a) { return kth(a, true); }},
    {"SMALL", [](FnArgs& a) { return kth(a, false); }},
    {"RANK",
     [](FnArgs& a) {
       const double x = num(a, 0);
       const auto v = rangeNums(a.block(1));
       const bool ascending = a.count() > 2 && !a.isMissing(2) && num(a, 2) != 0;
       if (std::find(v.begin(), v.end(), x) == v.end()) raise(kNA);
       double r = 1;
       for (double y : v)
         if (ascending ? y < x : y > x) r += 1;
       return n(r);
     }},
    {"STDEV", [](FnArgs& a) { return n(std::sqrt(variance(nums(a), true))); }},
    {"STDEVP", [](FnArgs& a) { return n(std::sqrt(variance(nums(a), false))); }},
    {"VAR", [](FnArgs& a) { return n(variance(nums(a), true)); }},
    {"SUMPRODUCT",
     [](FnArgs& a) {
       if (a.count() == 0) raise(kValue);
       std::vector<CellRange> blocks;
       for (int i = 0; i < a.count(); ++i) blocks.push_back(a.block(i));
       for (const auto& b : blocks) {
         if (b.rows != blocks[0].rows || b.columns != blocks[0].columns || b.values.size() != blocks[0].values.size())
           raise(kValue);
         for (const auto& v : b.values)
           if (v.isError()) raise(v);
       }
       double s = 0;
       for (size_t k = 0; k < blocks[0].values.size(); ++k) {
         double p = 1;
         for (const auto& b : blocks) p *= b.values[k].isNumber() ? b.values[k].numberValue() : 0;
         s += p;
       }
       return n(s);
     }},
    {"SUMIF", [](FnArgs& a) { return n(sumOf(alignedNums(a))); }},
    {"SUMIFS", [](FnArgs& a) { return n(sumOf(keptNums(a))); }},
    {"AVERAGEIF",
     [](FnArgs& a) {
       const auto v = alignedNums(a);
       if (v.empty()) raise(kDiv);
       return n(sumOf(v) / static_cast<double>(v.size()));
     }},
    {"AVERAGEIFS",
     [](FnArgs& a) {
       const auto v = keptNums(a);
       if (v.empty()) raise(kDiv);
       return n(sumOf(v) / static_cast<double>(v.size()));
     }},
    {"COUNTIF",
     [](FnArgs& a) {
       const CellRange b = a.block(0);
       const Test t = criteria(a.scalar(1));
       double c = 0;
       for (const auto& v : b.values)
         if (t(v)) c += 1;
       return n(c);
     }},
    {"COUNTIFS",
     [](FnArgs& a) {
       const CellRange sized = a.block(0);
       return n(static_cast<double>(matchAll(a, 0, sized).size()));
     }},
    {"ABS", unary<([](double x) { return std::fabs(x); })>},
    {"SIGN", unary<([](double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : x); })>},
    {"ROUND",
     [](FnArgs& a) {
       const double x = num(a, 0);
       return n(roundTo(x, digitsArg(a), Round::near));
     }},
    {"ROUNDUP",
     [](FnArgs& a) {
       const double x = num(a, 0);
       return n(roundTo(x, digitsArg(a), Round::up));
     }},
    {"ROUNDDOWN", roundDown},
    {"TRUNC", roundDown},
    {"INT", unary<([](double x) { return std::floor(x); })>},
    {"MROUND",
     [](FnArgs& a) {
       const double x = num(a, 0), b = num(a, 1);
       if (b == 0) return n(0);
       if (x != 0 && ((x < 0) != (b < 0))) raise(kNum);
       return n(clean(std::round(x / b) * b));
     }},
    {"CEILING",
     [](FnArgs& a) {
       const double x = num(a, 0);
       const double b = a.count() < 2 ? 1 : num(a, 1);
       if (b == 0) return n(0);
       if (x > 0 && b < 0) raise(kNum);
       return n(clean(std::ceil(fix(x / b)) * b));
     }},
    {"FLOOR",
     [](FnArgs& a) {
       const double x = num(a, 0);
       const double b = a.count() < 2 ? 1 : num(a, 1);
       if (b == 0) {
         if (x == 0) return n(0);
         raise(kDiv);
       }
       if (x > 0 && b < 0) raise(kNum);
       return n(clean(std::floor(fix(x / b)) * b));
     }},
    {"MOD",
     [](FnArgs& a) {
       const double x = num(a, 0), b = num(a, 1);
       if (b == 0) raise(kDiv);
       return n(clean(x - b * std::floor(x / b)));
     }},
    {"POWER",
     [](FnArgs& a) {
       const double x = num(a, 0);
       return powerOf(x, num(a, 1));
     }},
    {"SQRT",
     [](FnArgs& a) {
       const double x = num(a, 0);
       if (x < 0) raise(kNum);
       return n(std::sqrt(x));
     }},
    {"EXP", unary<([](double x) { return std::exp(x); })>},
    {"LN",
     [](FnArgs& a) {
       const double x = num(a, 0);
       if (x <= 0) raise(kNum);
       return n(std::log(x));
     }},
    {"LOG",
     [](FnArgs& a) {
       const double x = num(a, 0);
       const double b = (a.count() < 2 || a.isMissing(1)) ? 10 : num(a, 1);
       if (x <= 0 || b <= 0) raise(kNum);
       if (b == 1) raise(kDiv);
       return n(std::log(x) / std::log(b));
     }},
    {"LOG10",
     [](FnArgs& a) {
       const double x = num(a, 0);
       if (x <= 0) raise(kNum);
       return n(std::log(x) / 2.302585092994046);
     }},
    {"PI", [](FnArgs&) { return n(3.141592653589793); }},
    {"SIN", unary<([](double x) { return std::sin(x); })>},
    {"COS", unary<([](double x) { return std::cos(x); })>},
    {"TAN", unary<([](double x) { return std::tan(x); })>},
    {"ASIN",
     [](FnArgs& a) {
       const double x = num(a, 0);
       if (std::fabs(x) > 1) raise(kNum);
       return n(std::asin(x));
     }},
    {"ACOS",
     [](FnArgs& a) {
       const double x = num(a, 0);
       if (std::fabs(x) > 1) raise(kNum);
       return n(std::acos(x));
     }},
    {"ATAN", unary<([](double x) { return std::atan(x); })>},
    {"ATAN2",
     [](FnArgs& a) {
       const double x = num(a, 0), y = num(a, 1);
       if (x == 0 && y == 0) raise(kDiv);
       return n(std::atan2(y, x));
     }},
    {"RADIANS", unary<([](double x) { return x * 3.141592653589793 / 180; })>},
    {"DEGREES", unary<([](double x) { return x * 180 / 3.141592653589793; })>},
    {"RAND", [](FnArgs&) { return n(randomGen().generateDouble()); }},
    {"RANDBETWEEN",
     [](FnArgs& a) {
       const double lo = std::ceil(num(a, 0)), hi = std::floor(num(a, 1));
       if (!(hi >= lo)) raise(kNum);
       // Whole numbers beyond 2^53 are not exact doubles; such bounds are refused.
       constexpr double kExact = 9007199254740992.0;
       if (std::fabs(lo) > kExact || std::fabs(hi) > kExact) raise(kNum);
       const auto span = static_cast<quint64>(hi - lo) + 1;
       return n(lo + static_cast<double>(randomGen().bounded(static_cast<quint64>(0), span)));
     }},
    {"IF",
     [](FnArgs& a) {
       if (a.count() == 0) raise(kValue);
       if (boolArg(a, 0)) {
         if (a.count() == 1) return CellValue::boolean(true);
         if (a.isMissing(1)) return n(0);
         return a.scalar(1);
       }
       if (a.count() < 3) return CellValue::boolean(false);
       if (a.isMissing(2)) return n(0);
       return a.scalar(2);
     }},
    {"IFS",
     [](FnArgs& a) {
       if (a.count() < 2 || a.count() % 2) raise(kValue);
       for (int i = 0; i + 1 < a.count(); i += 2)
         if (boolArg(a, i)) return a.scalar(i + 1);
       raise(kNA);
     }},
    {"AND",
     [](FnArgs& a) {
       const auto v = bools(a);
       return CellValue::boolean(std::all_of(v.begin(), v.end(), [](bool b) { return b; }));
     }},
    {"OR",
     [](FnArgs& a) {
       const auto v = bools(a);
       return CellValue::boolean(std::any_of(v.begin(), v.end(), [](bool b) { return b; }));
     }},
    {"XOR",
     [](FnArgs& a) {
       const auto v = bools(a);
       return CellValue::boolean(std::count(v.begin(), v.end(), true) % 2 == 1);
     }},
    {"NOT", [](FnArgs& a) { return CellValue::boolean(!boolArg(a, 0)); }},
    {"IFERROR",
     [](FnArgs& a) {
       const CellValue v = a.scalar(0);
       return v.isError() ? a.scalar(1) : v;
     }},
    {"IFNA",
     [](FnArgs& a) {
       const CellValue v = a.scalar(0);
       return v == CellValue::error(kNA) ? a.scalar(1) : v;
     }},
    {"SWITCH",
     [](FnArgs& a) {
       if (a.count() < 3) raise(kValue);
       const CellValue e = a.scalar(0);
       if (e.isError()) raise(e);
       int i = 1;
       for (; i + 1 < a.count(); i += 2)
         if (compareCells(a.scalar(i), e) == 0) return a.scalar(i + 1);
       if (i < a.count()) return a.scalar(i);
       raise(kNA);
     }},
    {"TRUE", [](FnArgs&) { return CellValue::boolean(true); }},
    {"FALSE", [](FnArgs&) { return CellValue::boolean(false); }},
    {"ISBLANK", [](FnArgs& a) { return CellValue::boolean(a.scalar(0).isEmpty()); }},
    {"ISNUMBER", [](FnArgs& a) { return CellValue::boolean(a.scalar(0).isNumber()); }},
    {"ISTEXT", [](FnArgs& a) { return CellValue::boolean(a.scalar(0).isText()); }},
    {"ISERROR", [](FnArgs& a) { return CellValue::boolean(a.scalar(0).isError()); }},
    {"ISNA", [](FnArgs& a) { return CellValue::boolean(a.scalar(0) == CellValue::error(kNA)); }},
};

std::map<QString, Fn> build() {
  std::map<QString, Fn> t;
  for (const FunctionRow& r : kFunctionRows) t.emplace(QLatin1String(r.name), r.call);
  return t;
}

}  // namespace

const std::map<QString, FormulaFunction>& kFormulaFunctions() {
  static const std::map<QString, FormulaFunction> table = build();
  return table;
}
