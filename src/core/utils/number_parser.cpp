#include "core/utils/number_parser.h"

// Interim reader: plain decimals only. The full grammar replaces this.
std::optional<double> NumberParser::parse(const QString& text, bool) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<long long> NumberParser::parseInt(const QString& text) {
  auto v = parse(text);
  if (!v || *v != static_cast<double>(static_cast<long long>(*v))) return std::nullopt;
  return static_cast<long long>(*v);
}

QString NumberParser::normalizeDigits(const QString& text) { return text; }
