#include "core/utils/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace numtext {

QString shortest(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

  // Shortest round-trip digits in scientific form, then laid out by magnitude.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  const bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  const auto ePos = sci.find('e');
  std::string mantissa = sci.substr(0, ePos);
  const int exponent = std::stoi(sci.substr(ePos + 1));
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;

  const double magnitude = std::fabs(value);
  std::string out;
  if (magnitude >= 1e21 || magnitude < 1e-6) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += "e";
    out += exponent >= 0 ? "+" : "-";
    out += std::to_string(std::abs(exponent));
  } else if (exponent >= 0) {
    const size_t intLen = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intLen) {
      out = digits + std::string(intLen - digits.size(), '0') + ".0";
    } else {
      out = digits.substr(0, intLen) + "." + digits.substr(intLen);
    }
  } else {
    out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  QString text = QString::fromStdString(out);
  if (negative) text.prepend(u'-');
  return text;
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
