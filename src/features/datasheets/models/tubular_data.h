#pragma once

#include "core/utils/json_fwd.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

// What search and sorting read of a row, worked out once per row and shared by its copies.
struct TubularSearchKeys {
  QStringList words;         // the row's words: type, size, grade, thread, ... normalized
  QString compact;           // the same text without blanks
  std::optional<double> od;  // the size read as inches (the tubular lookup's reading)
  double sizeNumber = 0;     // the size read by the number reader, 0 when it does not read
};

// One row of the tubular catalogue: a drill pipe, heavy-weight pipe, collar, casing or tubing
// joint, or a wellhead flange. Set once and only read; rows are told apart by `id`. Diameters
// and lengths in inches, weights in lb/ft, pressures in psi, torques in ft-lbs, capacities in
// bbl/ft, yield strengths in thousands of pounds.
struct TubularData {
  QString id{};
  QString type{};
  QString size{};
  std::optional<double> nominalWeight{};
  std::optional<double> adjustedWeight{};
  std::optional<QString> grade{};
  std::optional<QString> thread{};
  std::optional<double> toolJointOD{};
  std::optional<double> toolJointID{};
  std::optional<double> pipeID{};
  std::optional<double> drift{};
  std::optional<double> fluidCapacity{};
  std::optional<double> fluidDisplacement{};
  std::optional<double> tensile{};
  std::optional<double> torsional{};
  std::optional<double> collapsePressure{};
  std::optional<double> burstPressure{};
  std::optional<double> wallThickness{};
  std::optional<double> muTorque{};
  std::optional<double> connOD{};
  std::optional<QString> connName{};
  std::optional<QString> remarks{};
  std::optional<QString> supplier{};
  std::optional<double> connLength{};
  std::optional<QString> jointLength{};
  std::optional<double> connID{};
  std::optional<double> driftLength{};
  std::optional<QString> threadsPerInch{};
  std::optional<double> makeupLoss{};
  std::optional<double> pipeYieldStrength{};
  std::optional<double> jointYieldStrength{};
  std::optional<double> minMut{};
  std::optional<double> optiMut{};
  std::optional<double> maxMut{};
  std::optional<QString> colorBand1{};
  std::optional<QString> colorBand2{};
  std::optional<QString> colorBand3{};
  std::optional<double> workingPressure{};
  std::optional<long long> studQty{};
  std::optional<QString> studDiameter{};
  std::optional<QString> studLength{};
  std::optional<QString> gasketType{};
  std::optional<QString> gasketNumber{};
  bool isCustom = false;

  // The 44 keys in their stored order, an absent field as null.
  Json toJson() const;
  // Reads a stored row. Throws TubularFormatError for a missing or blank "id", "type" or
  // "size" (in that order); any other value that does not read is absent (false for
  // "isCustom"), also a number that is not finite.
  static TubularData fromJson(const Json& map);
  static const QStringList& keys();

  // Worked out on first use; the row's fields never change afterwards.
  const TubularSearchKeys& searchKeys() const;

  // The five type words of the built-in rows and "Others" for the user's rows, in order.
  static const QStringList& typeWords();

  // Holds the search keys once worked out; copies of a row share it. Not a field of the row
  // (public only so that rows can be written as designated initializers).
  struct KeysCache {
    std::optional<TubularSearchKeys> keys;
  };
  std::shared_ptr<KeysCache> keysCache_ = std::make_shared<KeysCache>();
};

class TubularFormatError : public std::runtime_error {
 public:
  explicit TubularFormatError(const QString& key)
      : std::runtime_error("Missing required data-sheet field: " + key.toStdString()) {}
};

namespace tubular {
// The type word of the user's favourites filter.
inline const QString kMyDefaults = QStringLiteral("My Defaults");
// A floating-point literal (sign, digits, point, exponent) that is a finite number; blanks
// around it allowed, nothing else (no decimal comma, no words).
std::optional<double> literal(const QString& text);
// The size text read by the number reader after removing its inch marks; none when it does
// not read or is not finite.
std::optional<double> sizeNumber(const QString& size);
}  // namespace tubular
