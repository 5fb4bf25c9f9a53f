#include "root/app_tools_install.h"

#include "agent/bridge/agent_nav.h"
#include "agent/tools/app_task_ports.h"
#include "agent/tools/navigate_tool.h"
#include "core/routing/deferred_screens.h"
#include "core/routing/navigator.h"
#include "features/academy/academy_catalog.h"
#include "features/academy/academy_prefetch.h"
#include "agent/tools/store_ports.h"
#include "core/diagnostics/detached_task.h"
#include "core/utils/json.h"
#include "features/conversions/models/unit_category.h"
#include "features/custom_tabs/models/custom_tab.h"
#include "features/custom_tabs/services/custom_tabs_service.h"
#include "features/custom_tabs/screens/custom_tab_view_screen.h"
#include "features/files/services/folder_paths.h"
#include "features/files/services/zephyl_service.h"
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
#include "features/trip_sheet/services/trip_string_import.h"
#include "features/tallies/string_builder/string_build_controller.h"
#include "root/kestrove_app.h"

#include <QDebug>
#include <QPointer>

namespace {

StoredFile storedFile(const BrainFile& f) {
  StoredFile out;
  out.name = f.name();
  out.mimeType = f.mimeType();
  out.size = f.size();
  out.sizeText = formatBytes(f.size());
  out.date = f.date();
  out.onDevice = f.local.has_value();
  out.inCloud = f.cloud.has_value();
  out.bytes = [f]() -> QCoro::Task<QByteArray> {
    auto reading = ZephylService::instance().bytesOf(f);
    co_return co_await reading;
  };
  return out;
}

// The cloud file service's failures reach the tool as its own error; the rest pass on.
template <typename T>
QCoro::Task<T> storeCall(QCoro::Task<T> task) {
  try {
    co_return co_await task;
  } catch (const CloudFileException& e) {
    throw StoreError(e.code(), e.message());
  }
}

// The model's tab, checked before anything is stored: every calculator must work out all
// of its outputs on its defaults (1 where an input has none).
std::optional<QString> tabRefusal(const CustomTab& tab) {
  if (tab.name.trimmed().isEmpty() || tab.blocks.empty())
    return QStringLiteral("A tab needs a name and at least one block.");
  for (const TabBlock& block : tab.blocks) {
    const auto* calc = std::get_if<CalculatorBlock>(&block);
    if (!calc) continue;
    QHash<QString, double> inputs;
    for (const CalcInput& in : calc->inputs) inputs.insert(in.key, in.defaultValue.value_or(1));
    QStringList failing;
    for (const auto& [key, value] : calc->calculate(inputs))
      if (!value) failing << key;
    if (!failing.isEmpty())
      return QStringLiteral(
                 "These outputs of \"%1\" cannot be worked out; check their expressions use only input keys, "
                 "earlier output keys and + - * / ^ ( ): %2")
          .arg(calc->title, failing.join(QStringLiteral(", ")));
  }
  return std::nullopt;
}

QCoro::Task<Json> createCustomTab(Json input) {
  CustomTab tab;
  try {
    tab = CustomTab::fromJson(input);
  } catch (const std::exception& e) {
    // A model's wrong kind of value is its error to mend, as any other refusal.
    co_return Json{{"error", json::toStd(QStringLiteral("The tab could not be read: ") + QString::fromUtf8(e.what()))}};
  }
  if (const std::optional<QString> refusal = tabRefusal(tab)) co_return Json{{"error", json::toStd(*refusal)}};
  QString id;
  try {
    auto creating = CustomTabsService::instance().create(tab);
    id = co_await creating;
  } catch (const CustomTabException& e) {
    co_return Json{{"error", json::toStd(e.message())}};
  }
  // Shown without waiting for it: the answer does not hang on the screen's settle time.
  startDetached(AgentNav::show(
                    QStringLiteral("/custom_tabs/view"), [id] { return new CustomTabViewScreen(id); }, true,
                    std::chrono::milliseconds(0)),
                QStringLiteral("Assistant"));
  co_return Json{{"shown_in_app", true},
                 {"screen", json::toStd(QStringLiteral("Custom tab › ") + tab.name)},
                 {"tab_id", json::toStd(id)},
                 {"note", "Also on the dashboard and in Settings › Custom tabs."}};
}

Json componentsJson(const StringBuild& build, const QString& name) {
  Json list = Json::array();
  for (const TripComponentP& c : TripStringImport::components(build, name))
    if (c) list.push_back(c->toJson());
  return list;
}

// The trip fill's string out of BHA & Tallies: the open builder for "current", else the saved
// source the request names (the open builder counts as one under its own name).
QCoro::Task<std::optional<Json>> tripString(Json data, QString request) {
  const std::optional<QString> string = json::text(data, "string");
  const std::optional<QString> named = string ? string : json::text(data, "tally");
  if (!named) co_return std::nullopt;
  StringBuildController* open = StringBuildController::open();
  const bool openHasParts = open && !open->build().segments.isEmpty();
  if (string && string->trimmed().toLower() == QLatin1String("current")) {
    if (!openHasParts)
      co_return Json{{"error",
                      "No combined string is open in BHA & Tallies, so there is no \"current\" string. Open one, or "
                      "name a saved string."},
                     {"field", "string"}};
    const QString name =
        open->name() && !open->name()->trimmed().isEmpty() ? *open->name() : QStringLiteral("the string on the screen");
    data["_string_components"] = componentsJson(open->build(), name);
    co_return data;
  }
  auto listing = TripStringImport::sources();
  QList<TripSource> sources = co_await listing;
  // The builder may have closed while the saved sources were read.
  open = StringBuildController::open();
  if (open && !open->build().segments.isEmpty() && open->name() && !open->name()->trimmed().isEmpty()) {
    const QString name = open->name()->trimmed();
    const bool saved = std::any_of(sources.begin(), sources.end(), [&name](const TripSource& s) {
      return s.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!saved) sources.prepend(TripSource{name, TallyKind::string, open->build()});
  }
  const auto [error, picked] = TripSourcePick::resolve(*named, request, sources);
  if (error) co_return *error;
  data["string"] = json::toStd(picked->name);
  data["_string_components"] = componentsJson(picked->build, picked->name);
  co_return data;
}

// "academy:<item>": the academy home opens either way, with the item the words name best
// (the user's language first, then English) open above it.
QCoro::Task<std::optional<QString>> openAcademy(Navigator* nav, QString item, QString language) {
  QPointer<Navigator> navigator(nav);
  AcademyPrefetch::start(language);
  auto loading = DeferredScreens::ensureLoaded(QStringLiteral("/academy"));
  co_await loading;
  std::optional<AcademyFoundItem> found;
  try {
    auto finding = findAcademyItem(item, language);
    found = co_await finding;
  } catch (const std::exception& e) {
    qWarning() << "academy look-up failed:" << e.what();
  }
  if (navigator)
    startDetached(navigator->pushNamed(QStringLiteral("/academy"), found ? QVariant(found->id) : QVariant()),
                  QStringLiteral("Assistant"));
  if (!found) co_return std::nullopt;
  co_return found->name;
}

void installStorePorts() {
  AppStorePorts& stores = AppStorePorts::instance();
  stores.list = []() -> QCoro::Task<StoreListing> {
    auto listing = storeCall(ZephylService::instance().list());
    const QList<BrainFile> files = co_await listing;
    StoreListing out;
    for (const BrainFile& f : files) out.files.push_back(storedFile(f));
    out.best = [files](const QString& query) -> std::optional<std::size_t> {
      const QList<BrainSearchResult> hits = ZephylService::rank(files, query, 1);
      if (hits.isEmpty()) return std::nullopt;
      const qsizetype at = files.indexOf(hits.first().file);
      if (at < 0) return std::nullopt;
      return std::size_t(at);
    };
    co_return out;
  };
  stores.search = [](QString query, int maxCount) -> QCoro::Task<std::vector<StoreHit>> {
    auto searching = storeCall(ZephylService::instance().search(std::move(query), maxCount));
    const QList<BrainSearchResult> hits = co_await searching;
    std::vector<StoreHit> out;
    for (const BrainSearchResult& h : hits) out.push_back(StoreHit{storedFile(h.file), h.score, h.snippet});
    co_return out;
  };
  stores.add = [](QString name, QByteArray bytes, QString mimeType, QString where) -> QCoro::Task<StoredFile> {
    ZephylAddOptions options;
    options.where = where == QLatin1String("device")  ? BrainWhere::device
                    : where == QLatin1String("cloud") ? BrainWhere::cloud
                                                      : BrainWhere::both;
    auto adding =
        storeCall(ZephylService::instance().add(std::move(name), std::move(bytes), std::move(mimeType), options));
    const BrainFile stored = co_await adding;
    co_return storedFile(stored);
  };
  stores.createCustomTab = createCustomTab;
  NavigateAppTool::setAcademyOpener(openAcademy);
}

// The converter and the formula sheets: conversions, categories, a formula worked out and shown.
void installUnitAndFormulaPorts(AppTaskPorts& ports) {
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
    Json out{{"formula", json::toStd(f->title)},
             {"expression", json::toStd(f->expression)},
             {"inputs_applied", appliedJson}};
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
    auto showing = AgentNav::show(
        QStringLiteral("/formulas/detail"), [formula, values] { return new FormulaDetailScreen(formula, values); },
        true, std::chrono::milliseconds(500));
    co_return co_await showing;
  };
}

// The mud pumps and tanks: a pump shown, the tank systems read, a reading recorded, a system shown or deleted.
void installPumpAndTankPorts(AppTaskPorts& ports, QPointer<KestroveApp> self) {
  ports.showPump = [self](Json p) -> QCoro::Task<bool> {
    if (!self) co_return false;
    const bool duplex = json::textOr(p, "pump_type") == QLatin1String("duplex");
    MudPumpChanges changes;
    changes.linerId = json::real(p, "liner_in");
    changes.strokeLength = json::real(p, "stroke_in");
    changes.rodDiameter = json::real(p, "rod_in");
    changes.efficiency = json::real(p, "efficiency_pct");
    const MudPumpConfig pump =
        MudPumpConfig::empty(duplex ? MudPumpType::duplex : MudPumpType::triplex).copyWith(changes);
    MudPumpController* pumps = &self->mudPumps();
    auto showing = AgentNav::show(
        QStringLiteral("/mud_pumps/detail"), [pumps, pump] { return new MudPumpDetailScreen(pumps, pump, true); }, true,
        std::chrono::milliseconds(500));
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
  ports.showTankSystem = [self](QString systemId) -> QCoro::Task<bool> {
    if (!self) co_return false;
    const MudTankScope scope{self->mudTanks(), self->mudTypes(), self->mudTankSettings()};
    auto showing = AgentNav::show(
        QStringLiteral("/mud_tanks/system"), [scope, systemId] { return new MudTankSystemScreen(scope, systemId); },
        true, std::chrono::milliseconds(500));
    co_return co_await showing;
  };
  ports.deleteTankSystem = [self](QString systemId) -> QCoro::Task<bool> {
    if (!self) co_return false;
    auto deleting = self->mudTanks().deleteSystem(systemId);
    co_return co_await deleting;
  };
}

// The trip sheets: the string, the stored sheets, a row added to the live sheet and the live sheet shown.
void installTripPorts(AppTaskPorts& ports, QPointer<KestroveApp> self) {
  ports.tripString = tripString;
  ports.tripRecords = []() -> QCoro::Task<std::vector<Json>> {
    auto loading = TripStorageService::loadAllSheets();
    const std::vector<TripDocumentP> sheets = co_await loading;
    std::vector<Json> out;
    for (const TripDocumentP& d : sheets) {
      if (!d) continue;
      QString condition;
      if (!d->rows.empty()) condition = tripName(d->rows[0]->mode);
      else
        condition = d->jobType == TripJobType::casing || d->jobType == TripJobType::liner ||
                            d->jobType == TripJobType::stripping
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
  ports.tripTask = [self](const Json& input, const QString& request) -> std::optional<Json> {
    if (!self) return std::nullopt;
    TripController& trip = self->trip();
    if (trip.trip()->rows.empty())
      return Json{{"error", "There is no active trip sheet yet."},
                  {"hint", "Set one up first with perform_action fill_trip_sheet."}};
    if (json::textOr(input, "action", QStringLiteral("display")) == QLatin1String("add_row"))
      if (std::optional<Json> error = TripAgentRows::addRow(trip, input, request)) return error;
    return TripAgentResult::of(*trip.trip());
  };
  ports.showLiveTrip = [self]() -> QCoro::Task<bool> {
    if (!self) co_return false;
    TripController* trip = &self->trip();
    auto showing = AgentNav::show(
        QStringLiteral("/trip_sheet/live"), [trip] { return new LiveTripSheetScreen(*trip); }, false,
        std::chrono::milliseconds(500));
    co_return co_await showing;
  };
}

}  // namespace

void installAppToolPorts(KestroveApp* app) {
  QPointer<KestroveApp> self(app);
  installStorePorts();
  AppTaskPorts& ports = AppTaskPorts::instance();
  installUnitAndFormulaPorts(ports);
  installPumpAndTankPorts(ports, self);
  installTripPorts(ports, self);
}
