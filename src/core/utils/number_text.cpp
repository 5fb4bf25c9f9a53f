#include "core/utils/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <string>

namespace numtext {

QString shortest(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

  // Shortest round-trip digits in scientific form, then laid out by magnitude, in buffers on
  // the stack: a worked-out sheet writes tens of thousands of figures.
  char sci[40];
  const char* end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
  const char* p = sci;
  const bool negative = *p == '-';
  if (negative) ++p;
  const char* e = std::find(p, end, 'e');
  char digits[24];  // at most 17 significant digits
  int count = 0;
  for (const char* q = p; q < e; ++q)
    if (*q != '.') digits[count++] = *q;
  const char* exponentAt = e + 1;
  if (*exponentAt == '+') ++exponentAt;
  int exponent = 0;
  std::from_chars(exponentAt, end, exponent);

  char out[64];  // the longest: 21 integer digits and 17 more, or six zeros and 17 digits
  int n = 0;
  if (negative) out[n++] = '-';
  auto put = [&](const char* from, int k) {
    std::memcpy(out + n, from, static_cast<size_t>(k));
    n += k;
  };
  auto zeros = [&](int k) {
    std::memset(out + n, '0', static_cast<size_t>(k));
    n += k;
  };
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e21 || magnitude < 1e-6) {
    out[n++] = digits[0];
    if (count > 1) {
      out[n++] = '.';
      put(digits + 1, count - 1);
    }
    out[n++] = 'e';
    out[n++] = exponent >= 0 ? '+' : '-';
    n = static_cast<int>(std::to_chars(out + n, out + sizeof out, std::abs(exponent)).ptr - out);
  } else if (exponent >= 0) {
    const int intLen = exponent + 1;
    if (count <= intLen) {
      put(digits, count);
      zeros(intLen - count);
      put(".0", 2);
    } else {
      put(digits, intLen);
      out[n++] = '.';
      put(digits + intLen, count - intLen);
    }
  } else {
    put("0.", 2);
    zeros(-exponent - 1);
    put(digits, count);
  }
  return QString::fromLatin1(out, n);
}

QString fixed(double value, int decimals) {
  if (!std::isfinite(value)) return shortest(value);
  if (decimals < 0) decimals = 0;
  if (decimals > 20) decimals = 20;
  // Round half away from zero on the shortest decimal form, so 1.005 with 2 gives "1.01"
  // the way a person reading the stored digits expects.
  // Fixed notation of the largest double needs over 300 digits.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
  if (res.ec != std::errc()) return shortest(value);
  std::string s(buf, res.ptr);
  auto dot = s.find('.');
  std::string intPart = dot == std::string::npos ? s : s.substr(0, dot);
  std::string frac = dot == std::string::npos ? std::string() : s.substr(dot + 1);
  bool roundUp = frac.size() > static_cast<size_t>(decimals) && frac[decimals] >= '5';
  frac.resize(decimals, '0');
  std::string all = intPart + frac;
  if (roundUp) {
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0) {
      if (all[i] == '9') {
        all[i] = '0';
        --i;
      } else {
        ++all[i];
        break;
      }
    }
    if (i < 0) all = std::string(1, '1') + all;
  }
  std::string out = decimals > 0 ? all.substr(0, all.size() - decimals) + "." + all.substr(all.size() - decimals) : all;
  bool allZero = true;
  for (char c : all)
    if (c != '0') allZero = false;
  QString text = QString::fromStdString(out);
  if (value < 0 && !allZero) text.prepend(u'-');
  return text;
}

}  // namespace numtext
