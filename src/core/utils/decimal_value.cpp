#include "core/utils/decimal_value.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

double decimalValue(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  double value = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // The reader leaves the value alone when the result is out of range; which way it
    // went follows from the decimal magnitude: where the first non-zero digit stands
    // relative to the point, plus the exponent (saturated).
    const auto ePos = s.find_first_of("eE");
    const std::string_view mant = s.substr(0, ePos);
    long long exp10 = 0;
    if (ePos != std::string_view::npos) {
      size_t i = ePos + 1;
      bool expNeg = false;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNeg = s[i++] == '-';
      for (; i < s.size(); ++i)
        if (exp10 < 1'000'000'000LL) exp10 = exp10 * 10 + (s[i] - '0');
      if (expNeg) exp10 = -exp10;
    }
    const auto dot = mant.find('.');
    const long long intLen = static_cast<long long>(dot == std::string_view::npos ? mant.size() : dot);
    long long firstNonZero = -1;  // index among the digits
    long long idx = 0;
    for (char c : mant) {
      if (c == '.') continue;
      if (c != '0') {
        firstNonZero = idx;
        break;
      }
      ++idx;
    }
    const long long magnitude = firstNonZero < 0 ? 0 : intLen - firstNonZero + exp10;  // > 0: at least 1
    value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return negative ? -value : value;
}

namespace {
qsizetype digitRun(const QString& s, qsizetype i) {
  qsizetype n = 0;
  while (i + n < s.size() && s[i + n].unicode() >= '0' && s[i + n].unicode() <= '9') ++n;
  return n;
}
}  // namespace

bool isDecimalLiteral(const QString& s) {
  qsizetype i = 0;
  const qsizetype n = s.size();
  if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
  const qsizetype intDigits = digitRun(s, i);
  i += intDigits;
  if (intDigits > 0) {
    if (i < n && s[i] == u'.') {
      ++i;
      i += digitRun(s, i);
    }
  } else {
    if (i >= n || s[i] != u'.') return false;
    ++i;
    const qsizetype frac = digitRun(s, i);
    if (frac == 0) return false;
    i += frac;
  }
  if (i < n && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
    const qsizetype e = digitRun(s, i);
    if (e == 0) return false;
    i += e;
  }
  return i == n;
}

std::optional<double> decimalLiteral(const QString& text) {
  const QString t = text.trimmed();
  if (!isDecimalLiteral(t)) return std::nullopt;
  const double v = decimalValue(t.toStdString());
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}
