#include "core/sheets/sheet_kind.h"

#include "core/runtime/clock.h"

namespace {
struct Row {
  const char* name;
  const char* label;
  const char* route;
  const char* category;
};
// In the order of SheetKind::Value.
constexpr Row kRows[SheetKind::kCount] = {
    {"advancedKill", "Kill sheets/Advanced", "/kill_sheet/advanced", "kill_sheet"},
    {"liteKill", "Kill sheets/Lite", "/kill_sheet/general", "kill_sheet"},
    {"surfaceKill", "Kill sheets/Surface", "/kill_sheet/surface", "kill_sheet"},
    {"holeVolumes", "Hole volumes", "/volumes", ""},
    {"trip", "Trip sheets", "/trip_sheet", ""},
    {"bha", "Tallies/BHA", "/tallies/bha", "tally"},
    {"pipeTally", "Tallies/Drill pipe", "/tallies/drill_pipe", "tally"},
    {"casingTally", "Tallies/Casing", "/tallies/casing", "tally"},
    {"stringBuild", "Tallies/Strings", "/tallies/string", "tally"},
    {"inventory", "Tallies/Inventory", "/tallies/inventory", "tally"},
    {"dataSheets", "Data sheets", "/datasheets", ""},
    {"mudPumps", "Mud pumps", "/mud_pumps", ""},
    {"mudTanks", "Mud tanks", "/mud_tanks", ""},
};
const Row& row(SheetKind k) { return kRows[static_cast<int>(SheetKind::Value(k))]; }
}  // namespace

QString SheetKind::name() const { return QString::fromLatin1(row(*this).name); }
QString SheetKind::label() const { return QString::fromLatin1(row(*this).label); }
QString SheetKind::route() const { return QString::fromLatin1(row(*this).route); }
QString SheetKind::category() const { return QString::fromLatin1(row(*this).category); }
QString SheetKind::folder() const { return kSheetStoreRoot + QLatin1Char('/') + label(); }
QString SheetKind::toString() const { return QStringLiteral("SheetKind.") + name(); }

const QList<SheetKind>& SheetKind::all() {
  static const QList<SheetKind> kinds = [] {
    QList<SheetKind> out;
    for (int i = 0; i < kCount; ++i) out.append(SheetKind(static_cast<Value>(i)));
    return out;
  }();
  return kinds;
}

std::optional<SheetKind> SheetKind::ofFolder(const QString& folder) {
  for (SheetKind k : all())
    if (k.folder() == folder) return k;
  return std::nullopt;
}

std::optional<SheetKind> SheetKind::fromName(const QString& name) {
  for (SheetKind k : all())
    if (k.name() == name) return k;
  return std::nullopt;
}

QString datedSheetName(const QString& base, std::optional<QDateTime> at) {
  const QDateTime when = (at ? *at : Clock::instance().now()).toLocalTime();
  return base + QLatin1Char(' ') + when.date().toString(QStringLiteral("yyyy-MM-dd"));
}
