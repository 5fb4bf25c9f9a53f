#include "features/datasheets/controllers/datasheet_query.h"

#include "features/datasheets/models/tubular_data.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Whole digits as a double: a run too long for an integer stays a (large) double.
double digitsValue(QStringView s) {
  double v = 0;
  for (QChar c : s) v = v * 10 + (c.unicode() - u'0');
  return v;
}

std::optional<int> wholeNumber(const QString& word) {
  qsizetype i = 0;
  if (i < word.size() && (word[i] == u'+' || word[i] == u'-')) ++i;
  if (i == word.size() || word.size() - i > 9) return std::nullopt;
  for (qsizetype k = i; k < word.size(); ++k)
    if (word[k] < u'0' || word[k] > u'9') return std::nullopt;
  return word.toInt();
}

bool near(const std::optional<double>& a, double b, double within) { return a && std::abs(*a - b) < within; }

bool hasLetterAndDigit(const QString& w) {
  bool letter = false, digit = false;
  for (QChar c : w) {
    letter = letter || (c >= u'a' && c <= u'z');
    digit = digit || (c >= u'0' && c <= u'9');
  }
  return letter && digit;
}

}  // namespace

QString DatasheetQuery::normalize(const QString& text) {
  QString t = text.toLower();
  for (QChar& c : t)
    if (c == u'"' || c == QChar(0x201D)) c = u' ';
  t.remove(QLatin1Char(','));
  return t.simplified();
}

DatasheetQuery DatasheetQuery::parse(const QString& text) {
  static const QRegularExpression weightRe(QStringLiteral(R"((\d+(?:\.\d+)?)\s*(#|ppf|lbs?/ft|lb\b|lbs\b))"));
  static const QRegularExpression fractionRe(QStringLiteral(R"((\d+)\s*[\s-]\s*(\d+)/(\d+))"));
  static const QRegularExpression decimalRe(QStringLiteral(R"((?<![\w.])(\d{1,2}\.\d+)(?:\s*(?:in|inch|inches)\b)?)"));
  static const QRegularExpression inchWordRe(QStringLiteral(R"(\b(in|inch|inches)\b)"));
  static const QRegularExpression digitRe(QStringLiteral(R"(\d)"));

  DatasheetQuery q;
  QString t = normalize(text);

  if (const auto m = weightRe.match(t); m.hasMatch()) {
    if (const auto w = tubular::literal(m.captured(1))) {
      q.weightLbFt = *w;
      t.replace(m.capturedStart(), m.capturedLength(), QStringLiteral(" "));
    }
  }
  if (const auto m = fractionRe.match(t); m.hasMatch()) {
    const double den = digitsValue(m.capturedView(3));
    if (den != 0) {
      const double v = digitsValue(m.capturedView(1)) + digitsValue(m.capturedView(2)) / den;
      if (std::isfinite(v)) {
        q.sizeInches = v;
        t.replace(m.capturedStart(), m.capturedLength(), QStringLiteral(" "));
      }
    }
  }
  if (!q.sizeInches) {
    if (const auto m = decimalRe.match(t); m.hasMatch() && !t.left(m.capturedStart()).contains(digitRe)) {
      if (const auto v = tubular::literal(m.captured(1))) {
        q.sizeInches = *v;
        t.replace(m.capturedStart(), m.capturedLength(), QStringLiteral(" "));
      }
    }
  }
  t.replace(inchWordRe, QStringLiteral(" "));
  t.replace(QLatin1Char('-'), QLatin1Char(' '));
  for (const QString& piece : t.split(QLatin1Char(' '))) {
    const QString w = piece.trimmed();
    if (!w.isEmpty()) q.words << w;
  }
  if (!q.sizeInches && !q.words.isEmpty()) {
    const auto whole = wholeNumber(q.words.front());
    if (whole && *whole >= 1 && *whole <= 36) q.wholeInches = *whole;
  }
  return q;
}

std::optional<int> DatasheetQuery::score(const TubularData& row) const {
  if (isEmpty()) return 0;
  const TubularSearchKeys& keys = row.searchKeys();
  const std::optional<double>& od = keys.od;
  int s = 0;
  if (sizeInches) {
    if (!od || std::abs(*od - *sizeInches) > 0.002) return std::nullopt;
    s = 100;
  }
  if (weightLbFt) {
    if (!near(row.nominalWeight, *weightLbFt, 0.06) && !near(row.adjustedWeight, *weightLbFt, 0.06))
      return std::nullopt;
    s += 40;
  }
  for (int i = 0; i < words.size(); ++i) {
    const QString& w = words[i];
    if (i == 0 && wholeInches && od && std::floor(*od) == *wholeInches) {
      s += *od == *wholeInches ? 60 : 50;
      continue;
    }
    if (!weightLbFt && (sizeInches || (wholeInches && i > 0))) {
      if (const auto f = tubular::literal(w)) {
        if (near(row.nominalWeight, *f, 0.06) || near(row.adjustedWeight, *f, 0.06)) {
          s += 40;
          continue;
        }
      }
    }
    bool prefix = false;
    for (const QString& rw : keys.words)
      if (rw.startsWith(w)) {
        prefix = true;
        break;
      }
    if (prefix) {
      s += 2;
      continue;
    }
    if (hasLetterAndDigit(w) && keys.compact.contains(w)) {
      s += 1;
      continue;
    }
    return std::nullopt;
  }
  return s;
}
