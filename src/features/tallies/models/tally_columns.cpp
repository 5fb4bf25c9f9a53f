/*
 * Ties each column's enum value to its name and its two traits. A single table, indexed by the
 * enum's integer value, answers the name, numeric and computed questions, and the lookup by name
 * scans the same table to turn an index back into an enum value. The chained columns are listed by
 * hand in their own test, so a new running total has to be added there as well as to the table.
 */
#include "features/tallies/models/tally_columns.h"

namespace {

struct ColumnInfo {
  const char* name;
  bool numeric;
  bool computed;
};

// Entry i describes the enumerator with value i, so both lists must keep the same order.
// TallyColumn::length has value 2 and reads the third entry, a numeric column that is not
// computed.
constexpr ColumnInfo kColumns[kTallyColumnCount] = {
    // clang-format off
    {"item", false, false},           {"stand", false, true},          {"length", true, false},
    {"effectiveLength", true, true},  {"runningTotal", true, true},    {"depth", true, true},
    {"serial", false, false},         {"status", false, false},        {"od", true, false},
    {"id", true, false},              {"weight", true, false},         {"grade", false, false},
    {"bottomConnection", false, false}, {"topConnection", false, false}, {"fishNeckOd", true, false},
    {"fishNeckLength", true, false},  {"gaugeOd", true, false},        {"centralizers", true, false},
    {"vendor", false, false},         {"remarks", false, false},       {"metalDisp", true, true},
    {"metalDispTotal", true, true},   {"fullDisp", true, true},        {"fullDispTotal", true, true},
    {"airWeightTotal", true, true},   {"buoyedWeightTotal", true, true},
    // clang-format on
};

}  // namespace

const std::array<TallyColumn, kTallyColumnCount>& allTallyColumns() {
  // Filled once, on the first call; the cast needs enumerators numbered from 0 without gaps.
  static const std::array<TallyColumn, kTallyColumnCount> all = [] {
    std::array<TallyColumn, kTallyColumnCount> a{};
    for (int i = 0; i < kTallyColumnCount; ++i) a[static_cast<size_t>(i)] = static_cast<TallyColumn>(i);
    return a;
  }();
  return all;
}

QString nameOf(TallyColumn c) { return QLatin1String(kColumns[static_cast<int>(c)].name); }

// The match is whole and case-sensitive: "od" finds a column, "OD" gives none.
std::optional<TallyColumn> tallyColumnByName(const QString& name) {
  for (int i = 0; i < kTallyColumnCount; ++i)
    if (name == QLatin1String(kColumns[i].name)) return static_cast<TallyColumn>(i);
  return std::nullopt;
}

bool isNumeric(TallyColumn c) { return kColumns[static_cast<int>(c)].numeric; }
bool isComputed(TallyColumn c) { return kColumns[static_cast<int>(c)].computed; }
bool isChained(TallyColumn c) {
  return c == TallyColumn::runningTotal || c == TallyColumn::metalDispTotal || c == TallyColumn::fullDispTotal ||
         c == TallyColumn::airWeightTotal || c == TallyColumn::buoyedWeightTotal;
}
