#pragma once

#include "core/l10n/app_language.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/locale_controller.h"
#include "core/runtime/fake_clock.h"
#include "core/units/unit_table.h"
#include "core/units/units_controller.h"
#include "features/trip_sheet/models/trip_models.h"
#include "fakes/memory_preferences.h"

#include <QString>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// Every trip test runs on a fake clock and in-memory preferences.
namespace triptest {

FakeClock& clock();
MemoryPreferences& prefs();
// Lets the 400 ms draft timer fire.
inline void settleDrafts() { clock().advance(std::chrono::milliseconds(401)); }

// A component of the string: `length` ft in units of `unitLength`, `perRow` a row.
inline TripComponentP comp(const QString& name, TripComponentKind kind, double length, double unitLength, int perRow,
                           double steel, std::optional<double> closedEnd = std::nullopt) {
  TripComponent c = TripComponent::ofKind(name, kind, steel, unitLength);
  c.length = length;
  c.rowUnits = perRow;
  c.od = 5;
  if (closedEnd) c.closedEndDisplacement = *closedEnd;
  return TripComponent::make(std::move(c));
}

inline TripRowP row(std::optional<double> depth, TripDirection dir, TripMode mode = TripMode::dry,
                    std::optional<QString> compId = std::nullopt, std::optional<double> tt = std::nullopt,
                    double refill = 0) {
  TripRow r;
  r.bitDepth = depth;
  r.direction = dir;
  r.mode = mode;
  r.componentId = std::move(compId);
  r.tripTank = tt;
  r.refill = refill;
  return TripRow::make(std::move(r));
}

inline TripDocumentP doc(std::vector<TripComponentP> comps, std::vector<TripRowP> rows = {}) {
  TripDocument d;
  d.isSaved = false;
  d.components = FixedList<TripComponentP>(std::move(comps));
  d.rows = FixedList<TripRowP>(std::move(rows));
  return TripDocument::make(std::move(d));
}

inline std::vector<double> depths(const TripDocument& d) {
  std::vector<double> out;
  for (const auto& r : d.rows) out.push_back(r->bitDepth.value_or(-1));
  return out;
}

// The user's units for one test: a unit system by id ("metric_bar", "si_kpa"), the
// oilfield units again afterwards.
struct UnitsScope {
  std::unique_ptr<UnitsController> units = std::make_unique<UnitsController>();
  explicit UnitsScope(const char* system = "api") {
    UnitsController::setInstance(units.get());
    units->selectSystem(UnitSystem::byId(QString::fromLatin1(system)));
  }
  ~UnitsScope() {
    UnitsController::setInstance(nullptr);
    prefs().remove(QString::fromLatin1(UnitsController::prefKey));
  }
};

// The app's language for one test ("es", "ar"), the device's again afterwards.
struct LanguageScope {
  explicit LanguageScope(const QString& code) {
    for (const AppLanguage& l : AppLanguage::all())
      if (l.code == code) {
        AppStrings::load(l.locale()).waitForFinished();
        LocaleController::instance().select(&l);
      }
  }
  ~LanguageScope() { LocaleController::instance().select(nullptr); }
};

}  // namespace triptest

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
