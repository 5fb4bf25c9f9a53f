/*
 * Translates the tally enumerations to names and back, and maps each tally kind to its filing
 * names. Each enumeration has one name table used in both directions: nameOf indexes it by enum
 * value, and the lookups search it through byName. Unknown names give none, except where a lookup
 * supplies a fallback. The words accepted from the assistant are matched separately and more
 * loosely than stored names.
 */
#include "features/tallies/models/tally_kind.h"

#include "core/utils/json.h"
#include "features/tallies/models/tally_json.h"

namespace {

// The array size N is deduced from the table, so the search covers exactly its entries. The index
// found becomes the enum value: "casing" sits at index 2 and gives TallyKind::casing.
template <typename E, size_t N>
std::optional<E> byName(const QString& name, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (name == QLatin1String(names[i])) return static_cast<E>(i);
  return std::nullopt;
}

// Each table must follow the order of its enum, since nameOf indexes it without a bounds check.
// The names are also written to JSON: after renaming "mm", for instance, settings saved with the
// old name would read back as inches.
const char* const kKindNames[] = {"bha", "drillPipe", "casing", "string"};
const char* const kStatuses[] = {"inString", "spare", "rejected", "laidDown"};
const char* const kKindLists[] = {"tally", "spares", "laidDown"};
const char* const kEnds[] = {"pin", "box"};
const char* const kRules[] = {"alternateStands", "stands", "spares", "rejected", "accessories", "stripes"};
const char* const kLengthUnits[] = {"ft", "m"};
const char* const kSizeUnits[] = {"inch", "mm"};
const char* const kWeightUnits[] = {"lbPerFt", "kgPerM"};
const char* const kMudUnits[] = {"ppg", "pcf", "sg", "kgPerM3"};

}  // namespace

QString nameOf(TallyKind v) { return QLatin1String(kKindNames[static_cast<int>(v)]); }
QString nameOf(ItemStatus v) { return QLatin1String(kStatuses[static_cast<int>(v)]); }
QString nameOf(TallyList v) { return QLatin1String(kKindLists[static_cast<int>(v)]); }
QString nameOf(ThreadEnd v) { return QLatin1String(kEnds[static_cast<int>(v)]); }
QString nameOf(RowRule v) { return QLatin1String(kRules[static_cast<int>(v)]); }
QString nameOf(LengthUnit v) { return QLatin1String(kLengthUnits[static_cast<int>(v)]); }
QString nameOf(SizeUnit v) { return QLatin1String(kSizeUnits[static_cast<int>(v)]); }
QString nameOf(PipeWeightUnit v) { return QLatin1String(kWeightUnits[static_cast<int>(v)]); }
QString nameOf(MudUnit v) { return QLatin1String(kMudUnits[static_cast<int>(v)]); }

// Replaces an unknown name with the caller's choice; tallyKindNamed reports it as none instead.
TallyKind tallyKindByName(const QString& name, TallyKind fallback) {
  return byName<TallyKind>(name, kKindNames).value_or(fallback);
}
std::optional<TallyKind> tallyKindNamed(const QString& name) { return byName<TallyKind>(name, kKindNames); }
// An unknown status counts as in string, so the row lands in the main tally list.
ItemStatus itemStatusByName(const QString& name) {
  return byName<ItemStatus>(name, kStatuses).value_or(ItemStatus::inString);
}
std::optional<RowRule> rowRuleByName(const QString& name) { return byName<RowRule>(name, kRules); }
std::optional<LengthUnit> lengthUnitByName(const QString& n) { return byName<LengthUnit>(n, kLengthUnits); }
std::optional<SizeUnit> sizeUnitByName(const QString& n) { return byName<SizeUnit>(n, kSizeUnits); }
std::optional<PipeWeightUnit> pipeWeightUnitByName(const QString& n) { return byName<PipeWeightUnit>(n, kWeightUnits); }
std::optional<MudUnit> mudUnitByName(const QString& n) { return byName<MudUnit>(n, kMudUnits); }

// Lower-casing makes "DP" a drill pipe tally, but " dp" with its leading space matches nothing.
// Values that are not text are compared by their text form.
std::optional<TallyKind> tallyKindFromAgentName(const Json& value) {
  if (value.is_null()) return std::nullopt;
  const QString w = tallyjson::textForm(value).toLower();
  if (w == QLatin1String("bha")) return TallyKind::bha;
  for (const char* s : {"drill_pipe", "drillpipe", "dp", "pipe"})
    if (w == QLatin1String(s)) return TallyKind::drillPipe;
  // Liner and tubing have no kind of their own and become casing tallies.
  for (const char* s : {"casing", "liner", "tubing"})
    if (w == QLatin1String(s)) return TallyKind::casing;
  for (const char* s : {"string", "combined", "build"})
    if (w == QLatin1String(s)) return TallyKind::string;
  return std::nullopt;
}

// In-string and rejected rows share the main list. A rejected row therefore stays among the
// tally's rows although StringItem::inString() is false for it.
TallyList listOf(ItemStatus status) {
  switch (status) {
    case ItemStatus::spare: return TallyList::spares;
    case ItemStatus::laidDown: return TallyList::laidDown;
    default: return TallyList::tally;
  }
}

// These names differ from nameOf for every kind but bha: drillPipe is "pipeTally" here. The two
// sets cannot be swapped.
QString sheetKindNameOf(TallyKind kind) {
  static const char* const names[] = {"bha", "pipeTally", "casingTally", "stringBuild"};
  return QLatin1String(names[static_cast<int>(kind)]);
}

// Indexed by kind like the tables above; storeFolderOf builds on the result, so changing a label
// also moves the store folder.
QString folderLabelOf(TallyKind kind) {
  static const char* const labels[] = {"Tallies/BHA", "Tallies/Drill pipe", "Tallies/Casing", "Tallies/Strings"};
  return QLatin1String(labels[static_cast<int>(kind)]);
}

QString storeFolderOf(TallyKind kind) { return QStringLiteral("Kestrove/") + folderLabelOf(kind); }

QString nameStemOf(TallyKind kind) {
  static const char* const stems[] = {"BHA", "Drill pipe tally", "Casing tally", "String"};
  return QLatin1String(stems[static_cast<int>(kind)]);
}
