#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// One unit of a converter category; values convert through the category's base unit.
struct Unit {
  QString name;
  QString symbol;
  std::function<double(double)> toBase;
  std::function<double(double)> fromBase;
  std::function<QString(double)> formatter;                     // empty: the screen formats
  std::function<std::optional<double>(const QString&)> parser;  // empty: the general reader
  std::optional<QString> example;

  static Unit multiplier(const QString& name, const QString& symbol, double multiplier);
};

struct UnitCategory {
  QString name;
  std::vector<Unit> units;  // the first is the base unit
};

struct UnitConversionMatch {
  const UnitCategory* category = nullptr;
  const Unit* from = nullptr;
  const Unit* to = nullptr;
  double convert(double value) const { return to->fromBase(from->toBase(value)); }
};

// The sixteen categories, built once; their names, units and order are an interface.
const std::vector<UnitCategory>& allUnitCategories();
// The first category that holds both units, named by name or symbol; none otherwise.
std::optional<UnitConversionMatch> findUnitConversion(const QString& from, const QString& to);

// Fractional-inch and feet-and-inch readers and writers of the length units.
namespace fractional_inches {
QString formatInches(int denominator, double inches);      // "12 3/16"
QString formatFeetInches(int denominator, double inches);  // "3ft 5-3/16in"
std::optional<double> parseInches(const QString& text);
std::optional<double> parseFeetInches(const QString& text);
}  // namespace fractional_inches
