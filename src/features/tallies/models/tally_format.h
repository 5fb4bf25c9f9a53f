#pragma once

// Tally numbers as shown and typed. Stored values are in ft, in, lb/ft, lb, bbl and ppg;
// every call takes the app's current unit choices, while the count of length decimals and
// the fraction choice come from the tally settings.

#include "features/tallies/models/tally_settings.h"

#include <QString>
#include <optional>

class TallyFormat {
 public:
  explicit TallyFormat(TallySettings settings = {}) : settings_(std::move(settings)) {}

  const TallySettings& settings() const { return settings_; }

  // Display; the empty text for none.
  QString length(std::optional<double> ft, std::optional<int> decimals = std::nullopt) const;
  QString lengthWithUnit(std::optional<double> ft, std::optional<int> decimals = std::nullopt) const;
  QString size(std::optional<double> inches) const;
  QString weightPerFt(std::optional<double> lbPerFt) const;
  QString weight(std::optional<double> lb) const;
  QString volume(std::optional<double> bbl) const;
  QString mud(std::optional<double> ppg) const;

  // A whole number with thousands commas, halves away from zero.
  static QString grouped(double value);
  // Fixed decimals after a nudge of 1e-9 away from zero, so that 1.005 shows as 1.01;
  // a negative zero loses its sign.
  static QString fixed(double value, int decimals);

  QString lengthUnit() const;
  QString sizeUnit() const;
  QString weightPerFtUnit() const;
  QString weightUnit() const;
  QString volumeUnit() const;
  QString mudUnit() const;

  // Typed text in the shown unit back to the stored unit; none when the text is not a
  // finite number.
  static std::optional<double> parseNumber(const QString& text, bool compact = false);
  std::optional<double> parseLength(const QString& text, bool compact = false) const;
  std::optional<double> parseSize(const QString& text) const;
  std::optional<double> parseWeightPerFt(const QString& text) const;
  std::optional<double> parseMud(const QString& text) const;

  static constexpr double kFtToM = 0.3048;
  static constexpr double kInToMm = 25.4;
  static constexpr double kLbFtToKgM = 1.4881639435695537;
  static constexpr double kLbToKg = 0.45359237;
  static constexpr double kPpgToPcf = 7.480519480519482;
  static constexpr double kPpgToSg = 0.11982642731689665;
  static constexpr double kPpgToKgM3 = 119.82642731689664;

 private:
  // The app's current unit for each quantity, asked afresh on every call.
  static bool metres();
  static bool millimetres();
  static bool kgPerM();
  static MudUnit mudChoice();
  TallySettings settings_;
};
