#pragma once

#include <QString>
#include <optional>

// Reads the numbers crews type: thousands and decimal commas, Arabic-Indic
// digits, fractions and mixed numbers, trailing unit marks. Never throws; a text
// it cannot read gives std::nullopt. A null QString counts as an absent text.
class NumberParser {
 public:
  static std::optional<double> parse(const QString& text, bool compact = false);
  static std::optional<long long> parseInt(const QString& text);
  static QString normalizeDigits(const QString& text);
};
