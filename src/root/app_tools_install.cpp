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
#include "features/custom_tabs/models/custom_tab.h"
#include "features/custom_tabs/services/custom_tabs_service.h"
#include "features/custom_tabs/screens/custom_tab_view_screen.h"
#include "features/files/services/folder_paths.h"
#include "features/files/services/zephyl_service.h"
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
  installTripPorts(ports, self);
}
