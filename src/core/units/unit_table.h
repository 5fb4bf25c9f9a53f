#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The measured quantities. Every value of a kind is stored in the kind's base unit.
// The order is the order in which lists of kinds are walked.
enum class UnitKind {
  length,
  size,
  pressure,
  mudWeight,
  gradient,
  volume,
  capacity,
  pumpOutput,
  flowRate,
  pipeWeight,
  load,
  torque,
  temperature,
};

namespace unitkind {
inline constexpr std::array<UnitKind, 13> all = {
    UnitKind::length, UnitKind::size,     UnitKind::pressure,   UnitKind::mudWeight, UnitKind::gradient,
    UnitKind::volume, UnitKind::capacity, UnitKind::pumpOutput, UnitKind::flowRate,  UnitKind::pipeWeight,
    UnitKind::load,   UnitKind::torque,   UnitKind::temperature};
QString name(UnitKind kind);                            // "mudWeight", as persisted
std::optional<UnitKind> fromName(const QString& name);  // exact member name, else none
QString baseId(UnitKind kind);                          // "ft", "in", "psi", ...
}  // namespace unitkind

// One unit of the table. A value x in this unit is x * factor + offset in the base unit.
struct AppUnit {
  enum class Rule { none, same, plusOne, fixed };

  QString id;
  QString symbol;
  UnitKind kind = UnitKind::length;
  double factor = 1;
  double offset = 0;
  Rule rule = Rule::none;
  int fixedDecimals = 0;  // for Rule::fixed

  bool hasRule() const { return rule != Rule::none; }
  // Decimals this unit needs where the base unit shows n; only for units with a rule.
  int applyRule(int n) const;
  bool isBase() const { return id == unitkind::baseId(kind); }
  double toBase(double x) const { return x * factor + offset; }
  double fromBase(double b) const { return (b - offset) / factor; }
  QString toString() const { return QStringLiteral("AppUnit(") + id + QLatin1Char(')'); }
  bool operator==(const AppUnit& o) const { return id == o.id; }
};

class UnitTable {
 public:
  static const std::vector<AppUnit>& all();
  // Only ids of the table; an unknown id is a programming fault and gives the first unit
  // of the table after a warning rather than crashing.
  static const AppUnit& byId(const QString& id);
  static const AppUnit* find(const QString& id);  // nullptr when the table lacks the id
  static const AppUnit& stored(UnitKind kind);
  static std::vector<AppUnit> of(UnitKind kind);
  static double convert(const AppUnit& from, const AppUnit& to, double value);
  // The unit a typed mark names, restricted to kind when given; none for unknown marks,
  // for marks that name no unit ("spm") and for units of another kind.
  static std::optional<AppUnit> fromMark(const QString& mark, std::optional<UnitKind> kind = std::nullopt);
  // Whether the mark is in the mark table at all (also the marks that name no unit).
  static bool isKnownMark(const QString& mark);
  static QString norm(const QString& text);
};

// A named set of units, one per kind. Compared by id.
struct UnitSystem {
  QString name;
  QString id;
  std::vector<std::pair<UnitKind, QString>> units;  // kinds not listed use the base unit
  QStringList referenceCodes;

  AppUnit unitFor(UnitKind kind) const;
  static std::optional<QString> gradientFor(const std::optional<QString>& pressureId, UnitKind kind);
  static const std::vector<UnitSystem>& all();  // api, api_pcf, metric_bar, si_kpa, metric_kgcm2, si_mpa
  static const UnitSystem& byId(const std::optional<QString>& id);
  static const UnitSystem& api() { return all().front(); }
  bool operator==(const UnitSystem& o) const { return id == o.id; }
};
