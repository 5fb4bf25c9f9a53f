#include "core/export/number_format.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// ---- the code in sections and tokens

enum class Tok {
  Literal,   // text shown as it is
  Digit,     // 0, # or ?
  Point,     // the decimal point
  Comma,     // a thousands separator or a scaling comma
  Percent,   // %
  Exponent,  // E+ or E-
  Slash,     // the fraction bar
  Fixed,     // a denominator written out in digits ("?/8", "# ?/16")
  At,        // the text value
  Date,      // y, m, d, h, s, AM/PM, elapsed [h] [m] [s], sub-seconds
  General,   // the word General
};

struct Token {
  Tok kind;
  QString text;  // literal text, the digit character, the date code ("yyyy", "[h]", ".00", "AM/PM")
};

struct Section {
  std::vector<Token> tokens;
  QString color;
  // A condition such as [>=100]: the operator and the bound.
  QString op;
  double bound = 0;
  bool hasDate = false, hasDigits = false, hasAt = false, hasGeneral = false;
};

QString colorOf(const QString& name) {
  static const QHash<QString, QString> colors{{"black", "000000"}, {"blue", "0000FF"},    {"cyan", "00FFFF"},
                                              {"green", "00FF00"}, {"magenta", "FF00FF"}, {"red", "FF0000"},
                                              {"white", "FFFFFF"}, {"yellow", "FFFF00"}};
  return colors.value(name.toLower());
}

QStringList splitSections(const QString& code) {
  QStringList out;
  QString current;
  bool quoted = false;
  int bracket = 0;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (quoted) {
      current += c;
      if (c == u'"') quoted = false;
      continue;
    }
    if (c == u'\\' && i + 1 < code.size()) {
      current += c;
      current += code[++i];
      continue;
    }
    if (c == u'"') quoted = true;
    else if (c == u'[') ++bracket;
    else if (c == u']' && bracket > 0) --bracket;
    else if (c == u';' && bracket == 0) {
      out << current;
      current.clear();
      continue;
    }
    current += c;
  }
  out << current;
  return out;
}

Section parseSection(const QString& code) {
  Section s;
  auto literal = [&](const QString& t) {
    if (!s.tokens.empty() && s.tokens.back().kind == Tok::Literal) s.tokens.back().text += t;
    else s.tokens.push_back({Tok::Literal, t});
  };
  const qsizetype n = code.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = code[i];
    const QChar lower = c.toLower();
    if (c == u'"') {
      const qsizetype end = code.indexOf(u'"', i + 1);
      literal(code.mid(i + 1, (end < 0 ? n : end) - i - 1));
      i = end < 0 ? n : end;
    } else if (c == u'\\') {
      if (i + 1 < n) literal(QString(code[++i]));
    } else if (c == u'_') {
      // Room as wide as the next character: a blank in text.
      ++i;
      literal(QStringLiteral(" "));
    } else if (c == u'*') {
      ++i;  // a fill to the cell's width: nothing in text
    } else if (c == u'[') {
      const qsizetype end = code.indexOf(u']', i + 1);
      const QString inner = code.mid(i + 1, (end < 0 ? n : end) - i - 1);
      i = end < 0 ? n : end;
      const QString low = inner.toLower();
      if (inner.startsWith(u'$')) {
        const qsizetype dash = inner.indexOf(u'-');
        const QString symbol = inner.mid(1, (dash < 0 ? inner.size() : dash) - 1);
        if (!symbol.isEmpty()) literal(symbol);
      } else if (!low.isEmpty() && (low[0] == u'h' || low[0] == u'm' || low[0] == u's') &&
                 std::all_of(low.begin(), low.end(), [&](QChar x) { return x == low[0]; })) {
        s.tokens.push_back({Tok::Date, QStringLiteral("[") + low + QStringLiteral("]")});
        s.hasDate = true;
      } else if (!low.isEmpty() && (low[0] == u'<' || low[0] == u'>' || low[0] == u'=')) {
        qsizetype k = 0;
        while (k < low.size() && (low[k] == u'<' || low[k] == u'>' || low[k] == u'=')) ++k;
        bool ok = false;
        const double b = low.mid(k).trimmed().toDouble(&ok);
        if (ok) {
          s.op = low.left(k);
          s.bound = b;
        }
      } else if (!colorOf(low).isEmpty()) {
        s.color = colorOf(low);
      }
    } else if (c >= u'1' && c <= u'9' && !s.tokens.empty() && s.tokens.back().kind == Tok::Slash) {
      // Digits right after the bar name the denominator itself: "?/10" shows tenths.
      QString den(c);
      while (i + 1 < n && code[i + 1].isDigit()) den += code[++i];
      s.tokens.push_back({Tok::Fixed, den});
    } else if (c == u'0' || c == u'#' || c == u'?') {
      s.tokens.push_back({Tok::Digit, QString(c)});
      s.hasDigits = true;
    } else if (c == u'.') {
      // Sub-seconds after a seconds code, else the decimal point.
      const bool afterSeconds = std::any_of(s.tokens.rbegin(), s.tokens.rend(), [](const Token& t) {
        return t.kind == Tok::Date && (t.text.startsWith(u's') || t.text.startsWith(QLatin1String("[s")));
      });
      if (afterSeconds && i + 1 < n && code[i + 1] == u'0') {
        QString sub = QStringLiteral(".");
        while (i + 1 < n && code[i + 1] == u'0') sub += code[++i];
        s.tokens.push_back({Tok::Date, sub});
      } else {
        s.tokens.push_back({Tok::Point, QStringLiteral(".")});
      }
    } else if (c == u',') {
      s.tokens.push_back({Tok::Comma, QStringLiteral(",")});
    } else if (c == u'%') {
      s.tokens.push_back({Tok::Percent, QStringLiteral("%")});
    } else if ((lower == u'e') && i + 1 < n && (code[i + 1] == u'+' || code[i + 1] == u'-') && s.hasDigits) {
      s.tokens.push_back({Tok::Exponent, QString(code[i + 1])});
      ++i;
    } else if (c == u'/' && s.hasDigits && !s.hasDate) {
      s.tokens.push_back({Tok::Slash, QStringLiteral("/")});
    } else if (c == u'@') {
      s.tokens.push_back({Tok::At, QString()});
      s.hasAt = true;
    } else if (code.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
      s.tokens.push_back({Tok::General, QString()});
      s.hasGeneral = true;
      i += 6;
    } else if (code.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
      s.tokens.push_back({Tok::Date, QStringLiteral("AM/PM")});
      s.hasDate = true;
      i += 4;
    } else if (code.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
      s.tokens.push_back({Tok::Date, QStringLiteral("A/P")});
      s.hasDate = true;
      i += 2;
    } else if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's') {
      QString run;
      while (i < n && code[i].toLower() == lower) run += code[i++].toLower();
      --i;
      s.tokens.push_back({Tok::Date, run});
      s.hasDate = true;
    } else if (lower == u'e' && !s.hasDigits) {
      s.tokens.push_back({Tok::Date, QStringLiteral("yyyy")});  // the era year reads as the year
      s.hasDate = true;
    } else {
      literal(QString(c));
    }
  }
  return s;
}

// ---- numbers

// The value rounded half away from zero to `decimals` places, at most 15 significant digits,
// as its integer digits (no leading zeros, empty for 0) and exactly `decimals` fraction digits.
std::pair<QString, QString> fixedDigits(double v, int decimals) {
  v = std::fabs(v);
  if (v == 0 || !std::isfinite(v)) return {QString(), QString(decimals, u'0')};
  const QString e = QString::number(v, 'e', 14);  // d.dddddddddddddde±x
  const qsizetype at = e.indexOf(u'e');
  QString digits = e.left(at);
  digits.remove(u'.');
  const int exp10 = e.mid(at + 1).toInt();
  // The digits stand for 0.d1d2... x 10^(exp10 + 1).
  const int point = exp10 + 1;
  const int keep = point + decimals;
  if (keep < 0) return {QString(), QString(decimals, u'0')};
  QString kept = digits.left(std::min<qsizetype>(keep, digits.size()));
  const bool up = keep < digits.size() && digits[keep] >= u'5';
  while (kept.size() < keep) kept += u'0';
  int lead = point;
  if (up) {
    qsizetype k = kept.size() - 1;
    while (k >= 0 && kept[k] == u'9') kept[k--] = u'0';
    if (k >= 0) kept[k] = QChar(kept[k].unicode() + 1);
    else {
      kept.prepend(u'1');
      ++lead;
    }
  }
  QString whole, fraction;
  if (lead <= 0) {
    fraction = QString(-lead, u'0') + kept;
  } else {
    whole = kept.left(lead);
    while (whole.size() < lead) whole += u'0';
    fraction = kept.mid(lead);
  }
  fraction = fraction.left(decimals);
  while (fraction.size() < decimals) fraction += u'0';
  while (whole.startsWith(u'0')) whole.remove(0, 1);
  return {whole, fraction};
}

QString grouped(const QString& digits) {
  QString out;
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    out += digits[i];
    const qsizetype left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += u',';
  }
  return out;
}

QString general(double v) {
  if (v == 0) return QStringLiteral("0");
  if (!std::isfinite(v)) return QStringLiteral("#NUM!");
  const double a = std::fabs(v);
  if (v == std::trunc(v) && a < 1e21) return QString::number(v, 'f', 0);
  if (a >= 1e21 || a < 1e-9) {
    QString t = QString::number(v, 'E', 14);
    const qsizetype at = t.indexOf(u'E');
    QString mantissa = t.left(at);
    if (mantissa.contains(u'.')) {
      while (mantissa.endsWith(u'0')) mantissa.chop(1);
      if (mantissa.endsWith(u'.')) mantissa.chop(1);
    }
    const int exp = t.mid(at + 1).toInt();
    return mantissa + (exp < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) + QString::number(std::abs(exp));
  }
  // Fifteen significant digits, written out in full.
  const int magnitude = static_cast<int>(std::floor(std::log10(a)));
  const int decimals = std::clamp(14 - magnitude, 0, 30);
  auto [whole, fraction] = fixedDigits(v, decimals);
  while (fraction.endsWith(u'0')) fraction.chop(1);
  QString out = (v < 0 ? QStringLiteral("-") : QString()) + (whole.isEmpty() ? QStringLiteral("0") : whole);
  if (!fraction.isEmpty()) out += u'.' + fraction;
  return out;
}

QString numberSection(double v, const Section& s, bool withMinus) {
  std::vector<Token> t = s.tokens;
  for (const Token& k : t)
    if (k.kind == Tok::Percent) v *= 100;
  // Commas right after the last integer placeholder scale by a thousand each; a comma
  // between integer placeholders groups the thousands.
  qsizetype point = -1, exponent = -1;
  for (qsizetype i = 0; i < static_cast<qsizetype>(t.size()); ++i) {
    if (t[i].kind == Tok::Point && point < 0) point = i;
    if (t[i].kind == Tok::Exponent && exponent < 0) exponent = i;
  }
  const qsizetype intEnd = point >= 0 ? point : exponent >= 0 ? exponent : static_cast<qsizetype>(t.size());
  bool group = false;
  qsizetype lastDigit = -1, firstDigit = -1;
  for (qsizetype i = 0; i < intEnd; ++i)
    if (t[i].kind == Tok::Digit) {
      if (firstDigit < 0) firstDigit = i;
      lastDigit = i;
    }
  const qsizetype fracEnd = exponent >= 0 ? exponent : static_cast<qsizetype>(t.size());
  // Commas after the last placeholder of all, decimals included ("#,##0.0,"), scale too.
  qsizetype lastPlace = -1;
  for (qsizetype i = 0; i < fracEnd; ++i)
    if (t[i].kind == Tok::Digit) lastPlace = i;
  for (qsizetype i = 0; i < fracEnd; ++i) {
    if (t[i].kind != Tok::Comma) continue;
    if (i < intEnd && i > firstDigit && i < lastDigit) group = true;
    else if ((i < intEnd && i > lastDigit && lastDigit >= 0) || (lastPlace >= 0 && i > lastPlace)) v /= 1000;
  }
  int decimals = 0;
  if (point >= 0)
    for (qsizetype i = point + 1; i < fracEnd; ++i) decimals += t[i].kind == Tok::Digit;
  int exp10 = 0;
  if (exponent >= 0 && v != 0 && std::isfinite(v)) {
    int intPlaces = 0;
    for (qsizetype i = 0; i < intEnd; ++i) intPlaces += t[i].kind == Tok::Digit;
    exp10 = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    if (intPlaces > 1) exp10 = static_cast<int>(std::floor(static_cast<double>(exp10) / intPlaces)) * intPlaces;
    else if (intPlaces == 0) exp10 += 1;
    v /= std::pow(10.0, exp10);
    // Rounding can carry the mantissa to the next power of ten.
    const auto [w, f] = fixedDigits(v, decimals);
    if (intPlaces <= 1 && w.size() > std::max(1, intPlaces)) {
      v /= 10;
      exp10 += 1;
    }
  }
  auto [whole, fraction] = fixedDigits(v, decimals);
  QString out;
  if (withMinus) {
    const bool nonZero =
        !whole.isEmpty() || std::any_of(fraction.begin(), fraction.end(), [](QChar c) { return c != u'0'; });
    if (nonZero) out += u'-';
  }
  // The integer part: digits fill the placeholders from the right; more digits than
  // placeholders go to the first one.
  if (group) {
    int zeros = 0;
    for (qsizetype i = 0; i < intEnd; ++i) zeros += t[i].kind == Tok::Digit && t[i].text == QLatin1String("0");
    QString digits = whole;
    while (digits.size() < zeros) digits.prepend(u'0');
    bool written = false;
    for (qsizetype i = 0; i < intEnd; ++i) {
      if (t[i].kind == Tok::Literal) out += t[i].text;
      else if (t[i].kind == Tok::Digit && !written) {
        out += grouped(digits);
        written = true;
      }
    }
  } else {
    std::vector<QString> fill(static_cast<size_t>(intEnd));
    qsizetype d = whole.size();
    for (qsizetype i = intEnd - 1; i >= 0; --i) {
      if (t[i].kind != Tok::Digit) continue;
      if (d > 0) fill[static_cast<size_t>(i)] = whole[--d];
      else if (t[i].text == QLatin1String("0")) fill[static_cast<size_t>(i)] = QStringLiteral("0");
      else if (t[i].text == QLatin1String("?")) fill[static_cast<size_t>(i)] = QStringLiteral(" ");
      if (i == firstDigit && d > 0) fill[static_cast<size_t>(i)].prepend(whole.left(d));
    }
    if (firstDigit < 0 && !whole.isEmpty() && point < 0 && exponent < 0 && !s.hasDigits) out += whole;
    for (qsizetype i = 0; i < intEnd; ++i) {
      if (t[i].kind == Tok::Literal) out += t[i].text;
      else if (t[i].kind == Tok::Digit) out += fill[static_cast<size_t>(i)];
      else if (t[i].kind == Tok::Percent) out += u'%';
    }
  }
  if (point >= 0) {
    // Trailing zeros under "#" go, under "?" become blanks.
    std::vector<QString> fill;
    qsizetype d = 0;
    std::vector<qsizetype> places;
    for (qsizetype i = point + 1; i < fracEnd; ++i)
      if (t[i].kind == Tok::Digit) places.push_back(i);
    std::vector<QString> digitText(places.size());
    for (size_t k = 0; k < places.size(); ++k) digitText[k] = fraction[d++];
    for (size_t k = places.size(); k-- > 0;) {
      const QString& ph = t[static_cast<size_t>(places[k])].text;
      if (digitText[k] != QLatin1String("0") || ph == QLatin1String("0")) break;
      digitText[k] = ph == QLatin1String("?") ? QStringLiteral(" ") : QString();
    }
    out += u'.';
    size_t k = 0;
    for (qsizetype i = point + 1; i < fracEnd; ++i) {
      if (t[i].kind == Tok::Digit) out += digitText[k++];
      else if (t[i].kind == Tok::Literal) out += t[i].text;
      else if (t[i].kind == Tok::Percent) out += u'%';
    }
  }
  if (exponent >= 0) {
    out += u'E';
    if (exp10 < 0) out += u'-';
    else if (t[exponent].text == QLatin1String("+")) out += u'+';
    int places = 0;
    QString after;
    for (qsizetype i = exponent + 1; i < static_cast<qsizetype>(t.size()); ++i) {
      if (t[i].kind == Tok::Digit) ++places;
      else if (t[i].kind == Tok::Literal) after += t[i].text;
      else if (t[i].kind == Tok::Percent) after += u'%';
    }
    QString e = QString::number(std::abs(exp10));
    while (e.size() < places) e.prepend(u'0');
    out += e + after;
  }
  return out;
}

// The closest fraction with a denominator of at most `maxDen` (continued fractions).
std::pair<long long, long long> closestFraction(double x, long long maxDen) {
  long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double r = x;
  for (int i = 0; i < 64; ++i) {
    const double a = std::floor(r);
    if (a > 1e15) break;
    const long long ai = static_cast<long long>(a);
    const long long q2 = q0 + ai * q1;
    if (q2 > maxDen) {
      // The best semiconvergent within the bound, if it beats the last convergent.
      const long long k = (maxDen - q0) / q1;
      const long long ps = p0 + k * p1, qs = q0 + k * q1;
      if (std::fabs(x - static_cast<double>(ps) / qs) < std::fabs(x - static_cast<double>(p1) / q1)) return {ps, qs};
      return {p1, q1};
    }
    const long long p2 = p0 + ai * p1;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    const double f = r - a;
    if (f < 1e-12) break;
    r = 1 / f;
  }
  return {p1, q1};
}

QString fractionSection(double v, const Section& s, bool withMinus) {
  const std::vector<Token>& t = s.tokens;
  const qsizetype count = static_cast<qsizetype>(t.size());
  qsizetype slash = -1;
  for (qsizetype i = 0; i < count; ++i)
    if (t[i].kind == Tok::Slash) slash = i;
  // The numerator's placeholders are the last run of digits before the bar; digits before
  // them (across a literal) are the whole part.
  qsizetype numStart = slash;
  while (numStart > 0 && t[numStart - 1].kind == Tok::Digit) --numStart;
  const qsizetype numPlaces = slash - numStart;
  bool hasWhole = false;
  for (qsizetype i = 0; i < numStart; ++i) hasWhole = hasWhole || t[i].kind == Tok::Digit;
  // The denominator: digits written out, or placeholders that bound it.
  QString fixed;
  int denPlaces = 0;
  qsizetype after = slash + 1;
  if (after < count && t[after].kind == Tok::Fixed) fixed = t[after++].text;
  else
    while (after < count && t[after].kind == Tok::Digit) {
      ++denPlaces;
      ++after;
    }
  const double a = std::fabs(v);
  long long whole = hasWhole ? static_cast<long long>(std::floor(a)) : 0;
  const double rest = a - static_cast<double>(whole);
  long long num = 0, den = 1;
  if (!fixed.isEmpty()) {
    den = std::max(1LL, fixed.toLongLong());
    // A half goes down: 1.5 quarters show as 1/4.
    num = static_cast<long long>(std::ceil(rest * static_cast<double>(den) - 0.5));
  } else {
    const long long maxDen = static_cast<long long>(std::pow(10.0, std::clamp(denPlaces, 1, 6))) - 1;
    std::tie(num, den) = closestFraction(rest, maxDen);
  }
  if (num >= den && hasWhole) {
    whole += num / den;
    num %= den;
  }
  QString out = withMinus && (whole != 0 || num != 0) ? QStringLiteral("-") : QString();
  // The whole part, and what stands between it and the numerator.
  for (qsizetype i = 0; i < numStart; ++i) {
    if (t[i].kind == Tok::Literal) out += t[i].text;
    else if (t[i].kind == Tok::Digit) {
      const bool last =
          std::none_of(t.begin() + i + 1, t.begin() + numStart, [](const Token& k) { return k.kind == Tok::Digit; });
      if (last) {
        if (whole != 0) out += QString::number(whole);
        else if (num == 0 || t[i].text == QLatin1String("0")) out += u'0';
      }
    }
  }
  if (num == 0 && hasWhole) {
    // No fraction left: blanks where its placeholders and bar stand (a denominator written
    // out takes none).
    out += QString(numPlaces + 1 + denPlaces, u' ');
  } else {
    QString numText = QString::number(num);
    while (numText.size() < numPlaces) numText.prepend(u' ');
    QString denText = fixed.isEmpty() ? QString::number(den) : fixed;
    while (denText.size() < denPlaces) denText += u' ';
    out += numText + u'/' + denText;
  }
  for (qsizetype i = after; i < count; ++i)
    if (t[i].kind == Tok::Literal) out += t[i].text;
  return out;
}

// ---- dates and times

// "m" is a minute right after an hour or right before a second, else a month.
bool minuteAt(const Section& s, size_t at) {
  for (size_t j = at; j-- > 0;) {
    const Token& k = s.tokens[j];
    if (k.kind != Tok::Date) continue;
    if (k.text.startsWith(u'h') || k.text.startsWith(QLatin1String("[h"))) return true;
    break;
  }
  for (size_t j = at + 1; j < s.tokens.size(); ++j) {
    const Token& k = s.tokens[j];
    if (k.kind != Tok::Date) continue;
    return k.text.startsWith(u's') || k.text.startsWith(QLatin1String("[s"));
  }
  return false;
}

// Whether the section shows a calendar date (a year, month or day), not only a time.
bool showsDay(const Section& s) {
  for (size_t i = 0; i < s.tokens.size(); ++i) {
    const Token& k = s.tokens[i];
    if (k.kind != Tok::Date) continue;
    const QChar c = k.text[0];
    if (c == u'y' || c == u'd' || (c == u'm' && !(k.text.size() <= 2 && minuteAt(s, i)))) return true;
  }
  return false;
}

QString dateSection(double v, const Section& s, bool date1904) {
  int subDigits = 0;
  bool twelve = false;
  for (const Token& k : s.tokens) {
    if (k.kind == Tok::Date && k.text.startsWith(u'.')) subDigits = std::max(subDigits, int(k.text.size()) - 1);
    if (k.kind == Tok::Date && (k.text == QLatin1String("AM/PM") || k.text == QLatin1String("A/P"))) twelve = true;
  }
  auto isMinute = [&](size_t at) { return minuteAt(s, at); };
  const bool dateShown = showsDay(s);
  bool clockShown = false, elapsed = false;
  for (size_t i = 0; i < s.tokens.size(); ++i) {
    const Token& k = s.tokens[i];
    if (k.kind != Tok::Date) continue;
    const QChar c = k.text[0];
    if (c == u'[') elapsed = true;
    else if (c == u'h' || c == u's' || c == u'.' || c == u'A' || (c == u'm' && k.text.size() <= 2 && isMinute(i)))
      clockShown = true;
  }
  const long long scale = static_cast<long long>(std::llround(std::pow(10.0, subDigits)));
  const long long perDay = 86400 * scale;
  if (!std::isfinite(v) || std::fabs(v) * static_cast<double>(perDay) > 9e15) return general(v);
  // A stored time carries the error of its last bits (13:45 is 0.57291666666666663): a tick
  // is counted when the value reaches it within a few units of its last place.
  const double slack = std::max(1.0, std::fabs(v)) * static_cast<double>(perDay) * 4e-15;
  long long days = 0, inDay = 0, totalTicks = 0;
  bool negative = false;
  if (elapsed) {
    // Elapsed time rounds to the unit shown last and carries: 59.6 s is [h]:mm 0:01.
    negative = v < 0;
    totalTicks = std::llround(std::fabs(v) * static_cast<double>(perDay));
  } else {
    // A clock drops the fraction of the unit it shows: 23:59:59.6 is 23:59:59, and a date
    // alone is the day the value falls in. Only a date shown with a time rolls over, when
    // the time shown would round up to midnight.
    const double day = std::floor(v + slack / static_cast<double>(perDay));
    days = static_cast<long long>(day);
    const double ticks = (v - day) * static_cast<double>(perDay);
    if (dateShown && clockShown && std::llround(ticks) >= perDay) {
      ++days;
    } else {
      // Seconds are cut; the digits after them round, short of the next second.
      const long long seconds = std::clamp<long long>(
          static_cast<long long>(std::floor(ticks / static_cast<double>(scale) + slack / static_cast<double>(scale))),
          0, 86399);
      const long long sub =
          std::clamp<long long>(std::llround(ticks - static_cast<double>(seconds * scale)), 0, scale - 1);
      inDay = seconds * scale + sub;
    }
  }
  const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
  const QDate date = base.addDays(days);
  if (!date.isValid()) return general(v);
  if (elapsed) inDay = totalTicks % perDay;
  const long long secondsInDay = inDay / scale;
  const long long sub = inDay % scale;
  const int hour = static_cast<int>(secondsInDay / 3600), minute = static_cast<int>(secondsInDay / 60 % 60),
            second = static_cast<int>(secondsInDay % 60);
  const long long totalSeconds = totalTicks / scale;
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  static const char* const kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  auto two = [](long long x) { return QStringLiteral("%1").arg(x, 2, 10, QLatin1Char('0')); };
  QString out = negative ? QStringLiteral("-") : QString();
  for (size_t i = 0; i < s.tokens.size(); ++i) {
    const Token& k = s.tokens[i];
    if (k.kind == Tok::Literal) {
      out += k.text;
      continue;
    }
    if (k.kind == Tok::Digit) {
      out += k.text == QLatin1String("0") ? QStringLiteral("0") : QString();
      continue;
    }
    if (k.kind == Tok::Comma || k.kind == Tok::Point || k.kind == Tok::Percent) {
      out += k.text;
      continue;
    }
    if (k.kind != Tok::Date) continue;
    const QString& c = k.text;
    const int len = static_cast<int>(c.size());
    if (c == QLatin1String("AM/PM")) out += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    else if (c == QLatin1String("A/P")) out += hour < 12 ? QStringLiteral("A") : QStringLiteral("P");
    else if (c.startsWith(u'.')) out += u'.' + QStringLiteral("%1").arg(sub, subDigits, 10, QLatin1Char('0'));
    else if (c.startsWith(QLatin1String("[h"))) {
      QString h = QString::number(totalSeconds / 3600);
      while (h.size() < len - 2) h.prepend(u'0');
      out += h;
    } else if (c.startsWith(QLatin1String("[m"))) {
      QString m = QString::number(totalSeconds / 60);
      while (m.size() < len - 2) m.prepend(u'0');
      out += m;
    } else if (c.startsWith(QLatin1String("[s"))) {
      QString x = QString::number(totalSeconds);
      while (x.size() < len - 2) x.prepend(u'0');
      out += x;
    } else if (c[0] == u'y') {
      out += len <= 2 ? two(date.year() % 100) : QString::number(date.year());
    } else if (c[0] == u'd') {
      if (len == 1) out += QString::number(date.day());
      else if (len == 2) out += two(date.day());
      else if (len == 3) out += QString::fromLatin1(kDays[date.dayOfWeek() - 1]).left(3);
      else out += QString::fromLatin1(kDays[date.dayOfWeek() - 1]);
    } else if (c[0] == u'h') {
      int h = hour;
      if (twelve) h = h % 12 == 0 ? 12 : h % 12;
      out += len == 1 ? QString::number(h) : two(h);
    } else if (c[0] == u's') {
      out += len == 1 ? QString::number(second) : two(second);
    } else if (c[0] == u'm') {
      if (len <= 2 && isMinute(i)) out += len == 1 ? QString::number(minute) : two(minute);
      else if (len == 1) out += QString::number(date.month());
      else if (len == 2) out += two(date.month());
      else if (len == 3) out += QString::fromLatin1(kMonths[date.month() - 1]).left(3);
      else if (len == 5) out += QString::fromLatin1(kMonths[date.month() - 1]).left(1);
      else out += QString::fromLatin1(kMonths[date.month() - 1]);
    }
  }
  return out;
}

struct Code {
  std::vector<Section> sections;
};

const Code& parsed(const QString& code) {
  thread_local QHash<QString, Code> cache;
  const auto it = cache.constFind(code);
  if (it != cache.cend()) return *it;
  if (cache.size() > 512) cache.clear();
  Code c;
  for (const QString& s : splitSections(code)) c.sections.push_back(parseSection(s));
  return *cache.insert(code, c);
}

bool meets(double v, const Section& s) {
  if (s.op == QLatin1String(">")) return v > s.bound;
  if (s.op == QLatin1String(">=")) return v >= s.bound;
  if (s.op == QLatin1String("<")) return v < s.bound;
  if (s.op == QLatin1String("<=")) return v <= s.bound;
  if (s.op == QLatin1String("=")) return v == s.bound;
  if (s.op == QLatin1String("<>")) return v != s.bound;
  return true;
}

}  // namespace

namespace numfmt {

QString builtIn(int id) {
  // clang-format off
  static const QHash<int, QString> codes{
      {0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"},
      {5, "\"$\"#,##0_);(\"$\"#,##0)"}, {6, "\"$\"#,##0_);[Red](\"$\"#,##0)"},
      {7, "\"$\"#,##0.00_);(\"$\"#,##0.00)"}, {8, "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
      {9, "0%"}, {10, "0.00%"}, {11, "0.00E+00"}, {12, "# ?/?"}, {13, "# ?\?/?\?"},
      {14, "m/d/yyyy"}, {15, "d-mmm-yy"}, {16, "d-mmm"}, {17, "mmm-yy"}, {18, "h:mm AM/PM"},
      {19, "h:mm:ss AM/PM"}, {20, "h:mm"}, {21, "h:mm:ss"}, {22, "m/d/yyyy h:mm"},
      {37, "#,##0_);(#,##0)"}, {38, "#,##0_);[Red](#,##0)"}, {39, "#,##0.00_);(#,##0.00)"},
      {40, "#,##0.00_);[Red](#,##0.00)"},
      {41, "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
      {42, "_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)"},
      {43, "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"},
      {44, "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)"},
      {45, "mm:ss"}, {46, "[h]:mm:ss"}, {47, "mm:ss.0"}, {48, "##0.0E+0"}, {49, "@"}};
  // clang-format on
  return codes.value(id);
}

bool showsDate(const QString& code) {
  if (code.isEmpty()) return false;
  const Code& c = parsed(code);
  return !c.sections.empty() && showsDay(c.sections.front());
}

bool isDateTime(const QString& code) {
  if (code.isEmpty()) return false;
  const Code& c = parsed(code);
  return !c.sections.empty() && c.sections.front().hasDate;
}

Shown number(double value, const QString& code, bool date1904) {
  if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) return {general(value), {}};
  if (!std::isfinite(value)) return {QStringLiteral("#NUM!"), {}};
  const Code& c = parsed(code);
  const std::vector<Section>& ss = c.sections;
  // The text section never shows a number.
  size_t count = ss.size();
  if (count >= 4 || (count > 1 && ss[count - 1].hasAt && !ss[count - 1].hasDigits)) --count;
  if (count == 0) return {general(value), {}};
  // A code of a text section alone shows numbers in the general way.
  if (count == 1 && ss[0].hasAt && !ss[0].hasDigits && !ss[0].hasDate) return {general(value), {}};
  size_t pick = 0;
  const bool conditional = !ss[0].op.isEmpty() || (count > 1 && !ss[1].op.isEmpty());
  if (conditional) {
    if (meets(value, ss[0])) pick = 0;
    else if (count > 1 && meets(value, ss[1])) pick = 1;
    else pick = std::min<size_t>(2, count - 1);
  } else if (value < 0 && count >= 2) {
    pick = 1;
  } else if (value == 0 && count >= 3) {
    pick = 2;
  }
  // Only a section that stands for every number writes the minus sign itself.
  const bool minus = value < 0 && (count == 1 || (conditional && ss[pick].op.isEmpty() && pick == count - 1));
  const Section& s = ss[pick];
  const double v = std::fabs(value);
  Shown out;
  out.color = s.color;
  if (s.hasGeneral && !s.hasDate) {
    QString t;
    for (const Token& k : s.tokens) {
      if (k.kind == Tok::Literal) t += k.text;
      else if (k.kind == Tok::General) t += general(minus ? -v : v);
    }
    out.text = t;
  } else if (s.hasDate) {
    out.text = dateSection(minus ? value : v, s, date1904);
  } else if (std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token& k) { return k.kind == Tok::Slash; })) {
    out.text = fractionSection(v, s, minus);
  } else if (!s.hasDigits) {
    // Literals only: "zero" for a zero, a sign for a negative number.
    QString t = minus ? QStringLiteral("-") : QString();
    for (const Token& k : s.tokens)
      if (k.kind == Tok::Literal) t += k.text;
    out.text = t;
  } else {
    out.text = numberSection(v, s, minus);
  }
  return out;
}

Shown text(const QString& value, const QString& code) {
  if (code.isEmpty()) return {value, {}};
  const Code& c = parsed(code);
  const Section* s = nullptr;
  if (c.sections.size() >= 4) s = &c.sections[3];
  else if (!c.sections.empty() && c.sections.back().hasAt) s = &c.sections.back();
  if (!s) return {value, {}};
  Shown out;
  out.color = s->color;
  for (const Token& k : s->tokens) {
    if (k.kind == Tok::Literal) out.text += k.text;
    else if (k.kind == Tok::At) out.text += value;
  }
  return out;
}

}  // namespace numfmt
