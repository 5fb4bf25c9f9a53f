#include "root/app_tools_install.h"

#include "agent/bridge/agent_nav.h"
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

}  // namespace

void installAppToolPorts(KestroveApp*) { installStorePorts(); }
