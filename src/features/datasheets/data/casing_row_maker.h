#pragma once

#include "features/datasheets/data/initial_data.h"

#include <QString>
#include <optional>

// The values a casing list writes out for one joint; the maker works out the rest.
struct CasingRawRow {
  QString size{};  // with its inch mark
  double nominalWeight = 0;
  QString grade{};
  QString connName{};
  QString supplier{};
  std::optional<QString> jointLength{};
  std::optional<double> driftLength{};
  std::optional<double> pipeID{};
  std::optional<double> drift{};
  std::optional<double> burstPressure{};
  std::optional<double> collapsePressure{};
  std::optional<double> connOD{};
  std::optional<double> wallThickness{};
  std::optional<double> connLength{};
  std::optional<double> connID{};
  std::optional<double> makeupLoss{};
  std::optional<double> pipeYieldStrength{};
  std::optional<double> jointYieldStrength{};
  std::optional<double> minMut{};
  std::optional<double> optiMut{};
  std::optional<double> maxMut{};
  std::optional<QString> threadsPerInch{};
  std::optional<QString> colorBand1{};
  std::optional<QString> colorBand2{};
  std::optional<QString> colorBand3{};
};

// What one casing list fixes for all its joints, in place of the raw values.
struct CasingListRules {
  QString idPrefix;                    // "csg_", "csg2_", ...
  std::optional<QString> jointLength;  // the list's fixed joint length
  std::optional<double> driftLength;   // the list's fixed drift mandrel length
  bool noColorBand3 = false;

  static CasingListRules list1() { return {QStringLiteral("csg_"), std::nullopt, std::nullopt, false}; }
  static CasingListRules list2() { return {QStringLiteral("csg2_"), QStringLiteral("R-3"), std::nullopt, false}; }
  static CasingListRules list3() { return {QStringLiteral("csg3_"), QStringLiteral("R-3"), std::nullopt, false}; }
  static CasingListRules list4() { return {QStringLiteral("csg4_"), std::nullopt, 42.0, false}; }
  static CasingListRules list5() { return {QStringLiteral("csg5_"), QStringLiteral("R-2"), 42.0, true}; }
};

// One casing or tubing row: capacity ID² / 1029.4 and displacement (OD² − ID²) / 1029.4 when
// the pipe ID is given (the outside diameter read from the size), and the id made of the
// list's prefix, size, weight, grade, connection and supplier, blanks as "_", slashes as "-",
// in lower case.
TubularData makeCasingRow(const CasingRawRow& raw, const CasingListRules& rules);
