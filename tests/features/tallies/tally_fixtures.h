#pragma once

// Small builders for tally tests: rows and sheets in a line each.

#include "core/sheet_grid/cell_value.h"
#include "core/utils/json.h"
#include "fakes/units_fixture.h"  // also gives QString its printer
#include "features/tallies/models/tally_sheet.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>

inline void PrintTo(const CellValue& v, std::ostream* os) { *os << v.debugText().toStdString(); }

namespace tallytest {

inline Json parse(const char* text) {
  auto j = json::parse(text);
  EXPECT_TRUE(j.has_value()) << text;
  return j ? *j : Json();
}

inline StringItem row(ItemType type, std::optional<double> length = std::nullopt,
                      ItemStatus status = ItemStatus::inString) {
  StringItem r = StringItem::make(type);
  r.length = length;
  r.status = status;
  return r;
}
inline StringItem joint(double length, ItemStatus status = ItemStatus::inString) {
  return row(ItemType::joint, length, status);
}

inline TallySheet sheet(TallyKind kind, std::initializer_list<StringItem> rows = {}) {
  TallySheet s;
  s.kind = kind;
  s.standSize = kind == TallyKind::casing ? 1 : 3;
  for (const auto& r : rows) s.items.append(r);
  return s;
}

inline QStringList keysOf(const Json& j) {
  QStringList out;
  for (auto it = j.begin(); it != j.end(); ++it) out << QString::fromStdString(it.key());
  return out;
}

}  // namespace tallytest
