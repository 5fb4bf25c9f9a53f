#include "root/app_tools_install.h"

#include "agent/bridge/agent_nav.h"
#include "agent/tools/app_task_ports.h"
#include "core/utils/json.h"
#include "features/conversions/models/unit_category.h"
#include "features/formulas/models/drilling_formula.h"
#include "features/formulas/screens/formula_screens.h"
#include "features/mud_pumps/screens/mud_pump_detail_screen.h"
#include "features/mud_pumps/screens/mud_pump_list_screen.h"
#include "features/mud_tanks/controllers/mud_tank_controller.h"
#include "features/mud_tanks/screens/mud_tank_system_screen.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/trip_sheet/screens/live_trip_sheet_screen.h"
#include "features/trip_sheet/services/trip_agent_result.h"
#include "features/trip_sheet/services/trip_agent_rows.h"
#include "features/trip_sheet/services/trip_storage_service.h"
#include "root/kestrove_app.h"

#include <QPointer>

void installAppToolPorts(KestroveApp* app) {
  QPointer<KestroveApp> self(app);
  AppTaskPorts& ports = AppTaskPorts::instance();
  ports.convertUnits = [](double value, const QString& from, const QString& to) -> std::optional<Json> {
    const std::optional<UnitConversionMatch> m = findUnitConversion(from, to);
    if (!m) return std::nullopt;
    return Json{{"category", json::toStd(m->category->name)},
                {"from_unit", json::toStd(m->from->symbol)},
                {"result", m->convert(value)},
                {"to_unit", json::toStd(m->to->symbol)}};
  };
  ports.unitCategories = [] {
    QStringList names;
    for (const UnitCategory& c : allUnitCategories()) names << c.name;
    return names;
  };
  ports.formula = [](const QString& name, const Json& inputs) -> std::optional<Json> {
    const DrillingFormula* f = findDrillingFormula(name);
    if (!f) return std::nullopt;
    const FormulaValues applied = mapFormulaInputs(*f, inputs);
    Json appliedJson = Json::object();
    for (const auto& [k, v] : applied) appliedJson[json::toStd(k)] = v;
    QStringList missing;
    for (const QString& v : f->variables()) {
      bool found = false;
      for (const auto& [k, x] : applied) found = found || k == v;
      if (!found) missing << v;
    }
    Json out{{"formula", json::toStd(f->title)}, {"expression", json::toStd(f->expression)}, {"inputs_applied", appliedJson}};
    if (!missing.isEmpty()) {
      Json list = Json::array();
      for (const QString& m : missing) list.push_back(json::toStd(m));
      out["missing_variables"] = list;
    } else {
      const std::optional<double> r = f->calculate(applied);
      out["result"] = r && std::isfinite(*r) ? Json(*r) : Json(nullptr);
    }
    return out;
  };
  ports.showFormula = [](QString title, Json applied) -> QCoro::Task<bool> {
    const DrillingFormula* f = drillingFormulaByTitle(title);
    if (!f) co_return false;
    FormulaValues values;
    for (auto it = applied.begin(); it != applied.end(); ++it)
      if (it.value().is_number()) values.emplace_back(json::toQ(it.key()), it.value().get<double>());
    const DrillingFormula formula = *f;
    auto showing = AgentNav::show(QStringLiteral("/formulas/detail"), [formula, values] { return new FormulaDetailScreen(formula, values); },
                                  true, std::chrono::milliseconds(500));
    co_return co_await showing;
  };
  ports.showPump = [self](Json p) -> QCoro::Task<bool> {
    if (!self) co_return false;
    const bool duplex = json::textOr(p, "pump_type") == QLatin1String("duplex");
    MudPumpChanges changes;
    changes.linerId = json::real(p, "liner_in");
    changes.strokeLength = json::real(p, "stroke_in");
    changes.rodDiameter = json::real(p, "rod_in");
    changes.efficiency = json::real(p, "efficiency_pct");
    const MudPumpConfig pump = MudPumpConfig::empty(duplex ? MudPumpType::duplex : MudPumpType::triplex).copyWith(changes);
    MudPumpController* pumps = &self->mudPumps();
    auto showing = AgentNav::show(QStringLiteral("/mud_pumps/detail"), [pumps, pump] { return new MudPumpDetailScreen(pumps, pump, true); },
                                  true, std::chrono::milliseconds(500));
    co_return co_await showing;
  };
  ports.tankSystems = [self]() -> std::optional<Json> {
    if (!self) return std::nullopt;
    Json systems = Json::array();
    for (const MudTankSystem& s : self->mudTanks().systems()) {
      Json tanks = Json::array();
      for (const MudTank& t : s.tanks)
        tanks.push_back(Json{{"id", json::toStd(t.id)},
                             {"name", json::toStd(t.name)},
                             {"current_volume_bbl", t.currentVolume},
                             {"capacity_bbl", t.capacityPerFt * t.depth},
                             {"mud_weight_ppg", t.weight},
                             {"active", t.isActive}});
      systems.push_back(Json{{"id", json::toStd(s.id)}, {"name", json::toStd(s.name)}, {"tanks", tanks}});
    }
    return systems;
  };
  ports.recordTank = [self](QString systemId, QString tankId, std::optional<double> volume,
                            std::optional<double> weight) -> QCoro::Task<bool> {
    if (!self) co_return false;
    for (const MudTankSystem& s : self->mudTanks().systems()) {
      if (s.id != systemId) continue;
      for (MudTank t : s.tanks) {
        if (t.id != tankId) continue;
        if (volume) t.currentVolume = *volume;
        if (weight) t.weight = *weight;
        auto updating = self->mudTanks().updateTank(systemId, t);
        co_return co_await updating;
      }
    }
    co_return false;
  };
  ports.tripRecords = []() -> QCoro::Task<std::vector<Json>> {
    auto loading = TripStorageService::loadAllSheets();
    const std::vector<TripDocumentP> sheets = co_await loading;
    std::vector<Json> out;
    for (const TripDocumentP& d : sheets) {
      if (!d) continue;
      QString condition;
      if (!d->rows.empty()) condition = tripName(d->rows[0]->mode);
      else
        condition = d->jobType == TripJobType::casing || d->jobType == TripJobType::liner || d->jobType == TripJobType::stripping
                        ? QStringLiteral("wet")
                        : QStringLiteral("dry");
      out.push_back(Json{{"id", json::toStd(d->id)},
                         {"sheet_name", d->sheetName ? Json(json::toStd(*d->sheetName)) : Json(nullptr)},
                         {"well_name", json::toStd(d->wellName)},
                         {"rig_name", json::toStd(d->rigName)},
                         {"date", json::toStd(d->date)},
                         {"job_type", json::toStd(tripName(d->jobType))},
                         {"operation", json::toStd(tripName(d->startDirection()))},
                         {"condition", json::toStd(condition)},
                         {"modified_at", json::toStd(d->modifiedAt.at.toString(Qt::ISODateWithMs))},
                         {"components", d->components.size()},
                         {"trip_rows", std::max<int>(0, int(d->rows.size()) - 1)}});
    }
    co_return out;
  };
  ports.showTankSystem = [self](QString systemId) -> QCoro::Task<bool> {
    if (!self) co_return false;
    const MudTankScope scope{self->mudTanks(), self->mudTypes(), self->mudTankSettings()};
    auto showing = AgentNav::show(QStringLiteral("/mud_tanks/system"), [scope, systemId] { return new MudTankSystemScreen(scope, systemId); },
                                  true, std::chrono::milliseconds(500));
    co_return co_await showing;
  };
  ports.tripTask = [self](const Json& input, const QString& request) -> std::optional<Json> {
    if (!self) return std::nullopt;
    TripController& trip = self->trip();
    if (trip.trip()->rows.empty())
      return Json{{"error", "There is no active trip sheet yet."}, {"hint", "Set one up first with perform_action fill_trip_sheet."}};
    if (json::textOr(input, "action", QStringLiteral("display")) == QLatin1String("add_row"))
      if (std::optional<Json> error = TripAgentRows::addRow(trip, input, request)) return error;
    return TripAgentResult::of(*trip.trip());
  };
  ports.showLiveTrip = [self]() -> QCoro::Task<bool> {
    if (!self) co_return false;
    TripController* trip = &self->trip();
    auto showing = AgentNav::show(QStringLiteral("/trip_sheet/live"), [trip] { return new LiveTripSheetScreen(*trip); }, false,
                                  std::chrono::milliseconds(500));
    co_return co_await showing;
  };
  ports.deleteTankSystem = [self](QString systemId) -> QCoro::Task<bool> {
    if (!self) co_return false;
    auto deleting = self->mudTanks().deleteSystem(systemId);
    co_return co_await deleting;
  };
}
