#pragma once

#include <QString>
#include <optional>
#include <vector>

enum class MeasurementSystem { metric, imperial };

namespace measurementsystem {
QString label(MeasurementSystem s);   // "Metric", "Imperial"
QString suffix(MeasurementSystem s);  // "mm", "in"
}  // namespace measurementsystem

enum class HandToolKind {
  combinationSpanner,
  openEndSpanner,
  ringSpanner,
  ratchetingSpanner,
  sixPointSocket,
  twelvePointSocket,
  crowfootWrench,
  hammerWrench,
};

namespace handtoolkind {
std::vector<HandToolKind> all();
QString title(HandToolKind k);
QString description(HandToolKind k);
}  // namespace handtoolkind

struct ToolSizeOption {
  QString label;      // "13 mm", "1/2 in"
  double difference;  // millimetres, never negative
};

struct ToolSizeEquivalence {
  double millimeters;
  MeasurementSystem system;
  ToolSizeOption nearestMetric;
  ToolSizeOption nearestImperial;
  QString exactConversion() const;  // "0.5118 in", "14.287 mm"
};

struct ToolSizeChoice {
  QString value;  // written into the size field: "13", "1-1/16"
  QString label;  // "13 mm", "1-1/16 in"
  double millimeters;
};

struct HammerWrenchSize {
  QString boltLabel;
  double boltDiameter;  // inches
  QString acrossFlatsLabel;
  double acrossFlats;  // inches
  QString boltMetricLabel() const;
  QString acrossFlatsMetricLabel() const;
};

enum class HammerWrenchInputKind { boltDiameter, acrossFlats };

struct HammerWrenchResult {
  HammerWrenchSize size;
  double enteredInches;
  HammerWrenchInputKind inputKind;
  bool isExact() const;
};

class ToolEquivalenceCalculator {
 public:
  // A size typed in the system's unit, positive and finite, or none. The system's own
  // unit words are dropped; a text that ends in the other system's unit ("13 in" in
  // metric) is not read, rather than taken as 13 mm.
  static std::optional<double> parseSize(const QString& text, MeasurementSystem system);
  static std::optional<ToolSizeEquivalence> calculate(const QString& text, MeasurementSystem system);
  static std::vector<ToolSizeChoice> selectableSizes(MeasurementSystem system);
};

class HammerWrenchCalculator {
 public:
  static const std::vector<HammerWrenchSize>& table();
  static std::optional<HammerWrenchResult> calculate(const QString& text, MeasurementSystem system);
  static std::optional<HammerWrenchResult> fromAcrossFlats(const QString& text, MeasurementSystem system);
};
