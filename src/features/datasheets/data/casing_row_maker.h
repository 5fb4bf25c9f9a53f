#pragma once

#include "features/datasheets/data/initial_data.h"

#include <QString>
#include <optional>

// What one casing list fixes for all its joints, in place of the values its rows give.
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

// One casing or tubing row from what its list gives: the size (with its inch mark), nominal
// weight, grade, connection, supplier and the published figures of the joint; its other fields
// are not read. The row gets the type "Casing/Tubing", the API body's pipe ID where the list
// gives none, capacity ID² / 1029.4 and displacement (OD² − ID²) / 1029.4 when there is a pipe
// ID (the outside diameter read from the size), the list's fixed lengths and colour band, and
// the id made of the list's prefix, size, weight, grade, connection and supplier, blanks as
// "_", slashes as "-", in lower case.
TubularData makeCasingRow(const TubularData& given, const CasingListRules& rules);
