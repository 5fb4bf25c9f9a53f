#pragma once

#include "core/runtime/change_notifier.h"
#include "core/units/unit_table.h"
#include "core/utils/json_fwd.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// The user's unit choices for the whole app: a unit system, single-kind choices apart
// from it, the country, whether the units question was answered and the ten-point-two
// flag. Kept as JSON text in the preference "app_units_v1".
//
// The preference store answers synchronously, so loading finishes inside the
// constructor (isReady() is then true) and every change is written before the call
// returns; the returned flag says whether the write succeeded.
class UnitsController : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr const char* prefKey = "app_units_v1";
  using KindsMap = std::vector<std::pair<UnitKind, QString>>;  // insertion order kept

  explicit UnitsController(QObject* parent = nullptr);  // loads from Preferences::instance()

  static UnitsController& instance();
  // Replaces the process-wide controller (tests); nullptr makes the next instance() load anew.
  static void setInstance(UnitsController* controller);

  bool isReady() const { return ready_; }

  const UnitSystem& system() const { return *system_; }
  const KindsMap& changedKinds() const { return kinds_; }
  const std::optional<QString>& country() const { return country_; }
  bool asked() const { return asked_; }
  bool tenPointTwo() const { return tenPointTwo_; }

  AppUnit unitFor(UnitKind kind) const;
  bool isCustom() const { return !kinds_.empty(); }
  bool isApi() const;
  std::optional<Json> sheetStamp() const;
  QString englishName() const;
  std::optional<QString> requestText() const;

  static QString describe(const UnitSystem& system, bool custom);
  static QString describeStamp(const Json& stamp);

  bool selectUnit(const AppUnit& unit);
  bool selectSystem(const UnitSystem& system);
  bool selectCountry(const std::optional<QString>& code);
  bool setTenPointTwo(bool on);
  bool markAsked();
  bool restore(const Json& snapshot);

  Json toJson() const;

 private:
  void load();
  // Applies a decoded preference; false when the value is malformed (what was set
  // before the fault stays, as a partial read would leave it).
  bool read(const Json& value);
  bool save();

  const UnitSystem* system_;
  KindsMap kinds_;
  std::optional<QString> country_;
  bool asked_ = false;
  bool tenPointTwo_ = false;
  bool ready_ = false;
};
