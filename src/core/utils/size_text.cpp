#include "core/utils/size_text.h"

#include "core/units/unit_text.h"

#include "core/utils/number_text.h"

#include <QGuiApplication>
#include <cmath>

namespace {

// Beyond this, doubles have no fractional part left to show and whole-number
// arithmetic on them stops being exact.
constexpr double kExactLimit = 9007199254740992.0;  // 2^53

QString trimDecimals(QString s) {
  if (!s.contains(u'.')) return s;
  while (s.endsWith(u'0')) s.chop(1);
  if (s.endsWith(u'.')) s.chop(1);
  return s;
}

QString wholeText(double w) { return QString::number(w + 0.0, 'f', 0); }  // + 0.0 folds -0 into 0

double roundedTo(double x, int d) { return numtext::fixed(x, d).toDouble(); }

}  // namespace

QString SizeText::inches(double x) {
  if (!std::isfinite(x) || x <= 0) return kNoSize;
  const double n = std::round(x * 16);  // halves away from zero
  if (!std::isfinite(n) || n > kExactLimit || std::fabs(x - n / 16) > 0.004000001)
    return trimDecimals(numtext::fixed(x, 3)) + kInchMark;
  const long long sixteenths = static_cast<long long>(n);
  const long long whole = sixteenths / 16;
  long long num = sixteenths % 16;
  if (num == 0) return QString::number(whole) + kInchMark;
  long long den = 16;
  while (num % 2 == 0) {
    num /= 2;
    den /= 2;
  }
  const QString frac = QStringLiteral("%1/%2").arg(num).arg(den);
  return (whole == 0 ? frac : QStringLiteral("%1 %2").arg(whole).arg(frac)) + kInchMark;
}

std::optional<QString> SizeText::fraction(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  // Sizes are positive; a negative value is written as the sign and the fraction
  // of its size ("-4 1/2"), which reads back to the same value.
  if (x < 0) {
    auto positive = fraction(-x);
    if (!positive || *positive == QStringLiteral("0")) return positive;
    return QStringLiteral("-") + *positive;
  }
  const double w = std::floor(x);
  const double f = x - w;
  if (f == 0 || std::fabs(f) < 0.000001) return wholeText(w);
  for (int d : {2, 4, 8, 16, 32, 64}) {
    const double k = std::round(d * f);
    if (std::fabs(d * f - k) >= 0.0001) continue;
    if (k == d) return wholeText(w + 1);
    if (k == 0) return wholeText(w);
    const QString frac = QStringLiteral("%1/%2").arg(static_cast<int>(k)).arg(d);
    return w == 0 ? frac : wholeText(w) + u' ' + frac;
  }
  return std::nullopt;
}

namespace {

constexpr char16_t kLri = 0x2066, kFsi = 0x2068, kPdi = 0x2069;

// True when the text is one isolate from its first character to its last.
bool isOneRun(const QString& text, char16_t opener) {
  if (text.size() < 2 || text.front() != QChar(opener) || text.back() != QChar(kPdi)) return false;
  int depth = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == 0x2066 || c == 0x2067 || c == 0x2068) ++depth;
    else if (c == kPdi && --depth == 0) return i == text.size() - 1;
  }
  return false;
}

}  // namespace

QString SizeText::ltr(const QString& text) {
  if (text.isEmpty() || text == kNoSize || isOneRun(text, kLri)) return text;
  return QChar(kLri) + text + QChar(kPdi);
}

QString SizeText::figure(const QString& text) {
  if (!QGuiApplication::isRightToLeft()) return text;
  return ltr(text);
}

QString SizeText::named(const QString& name, const QString& figures) {
  if (figures.isEmpty()) return name;
  if (!QGuiApplication::isRightToLeft()) return name + u' ' + figures;
  return own(name + u' ' + ltr(figures));
}

QString SizeText::own(const QString& text) {
  if (text.isEmpty() || isOneRun(text, kFsi)) return text;
  return QChar(kFsi) + text + QChar(kPdi);
}

QString SizeText::readingSide(const QString& text) {
  if (text.isEmpty() || !QGuiApplication::isRightToLeft()) return text;
  return QChar(0x200F) + text;  // right-to-left mark
}

QString FactorText::format(double value) const {
  QString s = numtext::fixed(value, decimals);
  const qsizetype dot = s.indexOf(u'.');
  if (dot < 0) return s;
  const qsizetype keep = dot + 1 + 4;
  while (s.size() > keep && s.endsWith(u'0')) s.chop(1);
  return s;
}

FactorText FactorText::forCard(double factor, double length, double volume, std::optional<double> hole,
                               std::optional<double> string) {
  // The volume as the sheets show it: rounded to 2 decimals.
  const QString target = UnitFormat::fixed(2, volume);
  for (int d = 4; d <= 9; ++d) {
    const double r = roundedTo(factor, d);
    if (UnitFormat::fixed(2, r * length) != target) continue;
    if (!hole || !string) return FactorText{d};
    if (numtext::fixed(roundedTo(*hole, d) - roundedTo(*string, d), d) == numtext::fixed(r, d)) return FactorText{d};
  }
  return FactorText{6};
}

QString SizeText::fractionGlyphs(const QString& text) {
  static const struct {
    const char* from;
    QChar to;
  } kFractions[] = {{"1/2", QChar(0x00BD)}, {"1/4", QChar(0x00BC)}, {"3/4", QChar(0x00BE)}, {"1/8", QChar(0x215B)},
                    {"3/8", QChar(0x215C)}, {"5/8", QChar(0x215D)}, {"7/8", QChar(0x215E)}};
  // A fraction is replaced only where no digit (or decimal point) joins it on either side,
  // so the "5/8" of "15/8" and the "1/1" of "11/16" stay part of their numbers.
  auto joins = [](QChar c) { return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(','); };
  QString out = text;
  for (const auto& f : kFractions) {
    const QString from = QString::fromLatin1(f.from);
    int at = 0;
    while ((at = out.indexOf(from, at)) >= 0) {
      const int end = at + from.size();
      const bool before = at > 0 && (joins(out[at - 1]) || out[at - 1] == QLatin1Char('/'));
      const bool after = end < out.size() && (joins(out[end]) || out[end] == QLatin1Char('/'));
      if (before || after) {
        at = end;
        continue;
      }
      out.replace(at, from.size(), QString(f.to));
      at += 1;
    }
  }
  return out;
}
