#include "features/datasheets/controllers/datasheet_controller.h"

#include "agent/bridge/action_names.h"
#include "agent/bridge/agent_action_bus.h"
#include "core/auth/app_owner.h"
#include "core/database/firestore_service.h"
#include "core/diagnostics/detached_task.h"
#include "core/runtime/clock.h"
#include "core/runtime/one_shot.h"
#include "core/sheets/brain_mirror.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/cloud/firebase_ready.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"
#include "core/utils/number_text.h"
#include "core/utils/uuid.h"
#include "features/datasheets/data/initial_data.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>

namespace {

const QString kRows = QStringLiteral("datasheets");
const QString kSettings = QStringLiteral("user_settings");
const QString kMirrorId = QStringLiteral("my-data-sheets");
const QString kMirrorName = QStringLiteral("My data sheets");
const QString kFeature = QStringLiteral("Data sheets");

void log(const QString& line) { qDebug().noquote() << line; }

// Each built-in row's place in the built-in list, made once: the rows themselves are not
// copied again for the look-ups.
const QHash<QString, qsizetype>& builtInAt() {
  static const QHash<QString, qsizetype> at = [] {
    QHash<QString, qsizetype> index;
    const QList<TubularData>& rows = initialTubulars();
    for (qsizetype i = 0; i < rows.size(); ++i) index.insert(rows[i].id, i);
    return index;
  }();
  return at;
}

// Waits for `task` at most `limit` on the Timers; none when the time ran out first (the task
// still runs to its end, and its result is dropped).
template <typename T>
QCoro::Task<std::optional<T>> withinLimit(QCoro::Task<T> task, std::chrono::milliseconds limit) {
  struct State {
    std::optional<T> value;
    bool done = false;
    OneShot shot;
  };
  auto state = std::make_shared<State>();
  const TimerId timer = Timers::instance().singleShot(limit, [state] {
    if (state->done) return;
    state->done = true;
    state->shot.complete();
  });
  startDetached(
      [state, timer, t = std::move(task)]() mutable -> QCoro::Task<void> {
        T value = co_await t;
        if (state->done) co_return;
        state->done = true;
        state->value = std::move(value);
        Timers::instance().cancel(timer);
        state->shot.complete();
      },
      kFeature);
  co_await state->shot;
  co_return state->value;
}

// Each read owns its service object for as long as it runs.
QCoro::Task<std::vector<Json>> readCollection(QString collection) {
  FirestoreService store;
  co_return co_await store.getCollectionData(collection);
}

QCoro::Task<FirestoreService::SettingRead> readSetting(QString key) {
  FirestoreService store;
  co_return co_await store.readSetting(key);
}

QString textForm(const Json& v) {
  if (v.is_string()) return json::toQ(v.get<std::string>());
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.is_number_unsigned()) return QString::number(v.get<unsigned long long>());
  if (v.is_number_integer()) return QString::number(v.get<long long>());
  if (v.is_number_float()) return numtext::shortest(v.get<double>());
  if (v.is_null()) return QStringLiteral("null");
  return json::toQ(v.dump());
}

std::optional<QString> textOf(const Json& data, const char* key) {
  const Json* v = json::find(data, key);
  if (!v || v->is_null()) return std::nullopt;
  return textForm(*v);
}

std::optional<double> numberOf(const Json& data, const char* key) {
  const auto t = textOf(data, key);
  return t ? tubular::literal(*t) : std::nullopt;
}

// The stored favourites or hidden ids: none when the read failed or ran out of time; an
// empty list for a missing record or a field that is no list.
QCoro::Task<std::optional<QStringList>> readSettingIds(QString document, QString field) {
  auto read = withinLimit(readSetting(document), DatasheetController::kReadLimit);
  const auto result = co_await read;
  if (!result || result->failed) co_return std::nullopt;
  QStringList ids;
  if (result->document) {
    const Json* list = json::find(*result->document, json::toStd(field));
    if (list && list->is_array())
      for (const Json& item : *list) ids << textForm(item);
  }
  co_return ids;
}

QCoro::Task<std::vector<Json>> readStoredTubulars() {
  auto read = withinLimit(readCollection(kRows), DatasheetController::kReadLimit);
  co_return (co_await read).value_or(std::vector<Json>{});
}

QCoro::Task<void> writeSetting(QString document, Json data) {
  FirestoreService store;
  co_await store.setDocument(kSettings, document, std::move(data));
}

QCoro::Task<void> writeRow(TubularData row) {
  FirestoreService store;
  co_await store.setDocument(kRows, row.id, row.toJson());
}

QCoro::Task<void> deleteRow(QString id) {
  FirestoreService store;
  co_await store.deleteDocument(kRows, id);
}

Json idList(const QStringList& ids) {
  Json a = Json::array();
  for (const QString& id : ids) a.push_back(json::toStd(id));
  return a;
}

}  // namespace

void OrderedIds::add(const QString& id) {
  if (index_.contains(id)) return;
  index_.insert(id);
  order_ << id;
}

void OrderedIds::remove(const QString& id) {
  if (!index_.remove(id)) return;
  order_.removeAll(id);
}

void OrderedIds::assign(const QStringList& ids) {
  order_.clear();
  index_.clear();
  for (const QString& id : ids) add(id);
}

void DatasheetController::StoredSet::change(Op op, const QStringList& list) {
  switch (op) {
    case Op::add:
      for (const QString& id : list) ids.add(id);
      break;
    case Op::remove:
      for (const QString& id : list) ids.remove(id);
      break;
    case Op::replace: ids.assign(list); break;
  }
  if (!known) pending.emplace_back(op, list);
}

void DatasheetController::StoredSet::settle(const QStringList& stored) {
  const auto changes = std::move(pending);
  pending.clear();
  known = true;
  ids.assign(stored);
  for (const auto& [op, list] : changes) change(op, list);
}

DatasheetController::DatasheetController(QObject* parent)
    : ChangeNotifier(parent), mirror_(BrainMirror::forAccount(SheetKind::dataSheets)) {
  tubulars_ = initialTubulars();
  filtered_ = initialTubulars();
  const bool readyNow = FirebaseReady::isReady();
  CloudUserStreams::authStateChanges(
      this, [this](const std::optional<CloudUser>&) { reload(); }, /*nullFirst=*/true);
  // Subscribed after the cloud client is up, the stream tells only of later changes.
  if (readyNow) reload();
  connect(&AppOwner::notifier(), &ChangeNotifier::changed, this, [this] { reload(); });
  busListener_ = AgentActionBus::instance().addListener(this, [this] { onAgentAction(); });
  onAgentAction();
}

DatasheetController::~DatasheetController() {
  ++generation_;
  AgentActionBus::instance().removeListener(busListener_);
}

bool DatasheetController::isBuiltInId(const QString& id) const { return builtInAt().contains(id); }

std::optional<TubularData> DatasheetController::defaultFor(const QString& id) const {
  auto it = builtInAt().constFind(id);
  if (it == builtInAt().constEnd()) return std::nullopt;
  return initialTubulars()[*it];
}

void DatasheetController::reload() {
  const int g = ++generation_;
  tubulars_ = initialTubulars();
  favorites_ = StoredSet{};
  hidden_ = StoredSet{};
  rowChangesDuringLoad_.clear();
  query_.clear();
  selectedType_.reset();
  sortBy_ = QStringLiteral("size_asc");
  loading_ = true;
  applyFilters();
  QPointer<DatasheetController> self(this);
  startDetached(
      [self, g]() -> QCoro::Task<void> {
        try {
          co_await self->init(g);
        } catch (...) {
          log("Data sheets not read: " + currentErrorText());
          if (self && self->generation_ == g) {
            self->loading_ = false;
            self->notifyChanged();
          }
        }
      },
      kFeature);
}

QCoro::Task<void> DatasheetController::init(int g) {
  QPointer<DatasheetController> self(this);
  // The three reads run together.
  auto rowsRead = readStoredTubulars();
  auto favoritesRead = readSettingIds(QStringLiteral("favorites"), QStringLiteral("ids"));
  auto hiddenRead = readSettingIds(QStringLiteral("datasheets"), QStringLiteral("hiddenDefaultIds"));
  const std::vector<Json> stored = co_await rowsRead;
  const std::optional<QStringList> favorites = co_await favoritesRead;
  const std::optional<QStringList> hidden = co_await hiddenRead;
  if (!self || generation_ != g) co_return;
  struct Finish {
    QPointer<DatasheetController> self;
    int g;
    ~Finish() {
      if (self && self->generation_ == g) {
        self->loading_ = false;
        self->applyFilters();
      }
    }
  } finish{self, g};

  const bool changedMeanwhile =
      !favorites_.pending.empty() || !hidden_.pending.empty() || !rowChangesDuringLoad_.empty();
  const bool favoritesToWrite = !favorites_.pending.empty();
  const bool hiddenToWrite = !hidden_.pending.empty();
  if (favorites) {
    favorites_.settle(*favorites);
  } else {
    log(QStringLiteral("Data sheets: the favourites were not read; they are kept as stored"));
  }
  if (hidden) {
    QStringList builtIn;
    for (const QString& id : *hidden)
      if (builtInAt().contains(id)) builtIn << id;
    hidden_.settle(builtIn);
  } else {
    log(QStringLiteral("Data sheets: the hidden rows were not read; they are kept as stored"));
  }
  QStringList toDelete;
  QList<TubularData> rows = merge(stored, hidden_.ids.set(), &toDelete);
  for (const auto& change : rowChangesDuringLoad_) change(rows);
  rowChangesDuringLoad_.clear();
  tubulars_ = rows;

  const Json copy = brainCopy();
  if (!copy["tubulars"].empty() || !copy["favorites"].empty() || !copy["hiddenDefaults"].empty())
    mirror_->copyAllOnce({BrainMirror::Record{kMirrorId, kMirrorName, copy}});
  for (const QString& id : toDelete) startDetached(deleteRow(id), kFeature);
  // Changes made while the load ran are now made on what the store holds: write them.
  if (favorites && favoritesToWrite) startDetached(saveFavorites(), kFeature);
  if (hidden && hiddenToWrite) startDetached(saveHiddenDefaults(), kFeature);
  if (changedMeanwhile) toBrain();
}

bool DatasheetController::isDamaged(const TubularData& row) {
  return row.size.contains(QLatin1Char('$')) || (row.remarks && row.remarks->contains(QLatin1String("$type")));
}

bool DatasheetController::isStorable(const TubularData& row) {
  return !row.id.trimmed().isEmpty() && !row.type.trimmed().isEmpty() && !row.size.trimmed().isEmpty() &&
         !isDamaged(row);
}

QList<TubularData> DatasheetController::merge(const std::vector<Json>& stored, const QSet<QString>& hidden,
                                              QStringList* toDelete) {
  const QList<TubularData>& defaults = initialTubulars();
  std::vector<TubularData> kept;
  std::vector<bool> taken;
  QHash<QString, qsizetype> keptAt;
  for (const Json& record : stored) {
    const Json* rawId = json::find(record, "id");
    const std::optional<QString> id =
        rawId && !rawId->is_null() ? std::optional<QString>(textForm(*rawId)) : std::nullopt;
    std::optional<TubularData> row;
    try {
      row = TubularData::fromJson(record);
    } catch (const TubularFormatError& e) {
      log("Ignoring invalid data-sheet record " + id.value_or(QStringLiteral("null")) + ": " +
          QString::fromUtf8(e.what()));
      if (id && !id->isEmpty() && toDelete) *toDelete << *id;
      continue;
    }
    const bool stale = builtInAt().contains(row->id) && !row->isCustom;
    if (isDamaged(*row) || stale) {
      if (toDelete) *toDelete << row->id;
      continue;
    }
    if (auto it = keptAt.constFind(row->id); it != keptAt.constEnd()) {
      kept[static_cast<size_t>(*it)] = std::move(*row);
    } else {
      keptAt.insert(row->id, static_cast<qsizetype>(kept.size()));
      kept.push_back(std::move(*row));
      taken.push_back(false);
    }
  }
  // Nothing of the owner's: the built-in list itself, shared rather than copied.
  if (kept.empty() && hidden.isEmpty()) return defaults;
  QList<TubularData> out;
  out.reserve(defaults.size() + static_cast<qsizetype>(kept.size()));
  for (const TubularData& d : defaults) {
    if (hidden.contains(d.id)) continue;
    auto it = keptAt.constFind(d.id);
    if (it != keptAt.constEnd()) {
      taken[static_cast<size_t>(*it)] = true;
      out.append(kept[static_cast<size_t>(*it)]);
    } else {
      out.append(d);
    }
  }
  for (size_t i = 0; i < kept.size(); ++i)
    if (!taken[i]) out.append(kept[i]);
  return out;
}

QList<TubularData> DatasheetController::filter(const QList<TubularData>& rows, const DatasheetQuery& query,
                                               const std::optional<QString>& type, const QString& sortBy,
                                               const QSet<QString>& favorites) {
  struct Hit {
    int score;
    const TubularData* row;
  };
  std::vector<Hit> hits;
  hits.reserve(static_cast<size_t>(rows.size()));
  const bool mine = type && *type == tubular::kMyDefaults;
  for (const TubularData& row : rows) {
    if (mine) {
      if (!favorites.contains(row.id)) continue;
    } else if (type && row.type != *type) {
      continue;
    }
    if (const auto s = query.score(row)) hits.push_back({*s, &row});
  }
  if (!(sortBy == QLatin1String("default") && query.isEmpty())) {
    enum class Key { sizeAsc, sizeDesc, weightAsc, weightDesc, gradeAsc, none };
    const Key key = sortBy == QLatin1String("size_asc")      ? Key::sizeAsc
                    : sortBy == QLatin1String("size_desc")   ? Key::sizeDesc
                    : sortBy == QLatin1String("weight_asc")  ? Key::weightAsc
                    : sortBy == QLatin1String("weight_desc") ? Key::weightDesc
                    : sortBy == QLatin1String("grade_asc")   ? Key::gradeAsc
                                                             : Key::none;
    std::stable_sort(hits.begin(), hits.end(), [key](const Hit& a, const Hit& b) {
      if (a.score != b.score) return a.score > b.score;
      switch (key) {
        case Key::sizeAsc: return a.row->searchKeys().sizeNumber < b.row->searchKeys().sizeNumber;
        case Key::sizeDesc: return a.row->searchKeys().sizeNumber > b.row->searchKeys().sizeNumber;
        case Key::weightAsc: return a.row->nominalWeight.value_or(0) < b.row->nominalWeight.value_or(0);
        case Key::weightDesc: return a.row->nominalWeight.value_or(0) > b.row->nominalWeight.value_or(0);
        case Key::gradeAsc: return a.row->grade.value_or(QString()) < b.row->grade.value_or(QString());
        case Key::none: return false;
      }
      return false;
    });
  }
  QList<TubularData> out;
  out.reserve(static_cast<qsizetype>(hits.size()));
  for (const Hit& h : hits) out.append(*h.row);
  return out;
}

void DatasheetController::applyFilters() {
  filtered_ = filter(tubulars_, DatasheetQuery::parse(query_), selectedType_, sortBy_, favorites_.ids.set());
  notifyChanged();
}

void DatasheetController::search(const QString& text) {
  query_ = text;
  applyFilters();
}

void DatasheetController::filterByType(const std::optional<QString>& type) {
  selectedType_ = type;
  applyFilters();
}

void DatasheetController::setSortBy(const QString& key) {
  sortBy_ = key;
  applyFilters();
}

void DatasheetController::applyAssistantSearch(const QString& query, const std::optional<QString>& type) {
  query_ = query;
  selectedType_ = type && !type->trimmed().isEmpty() ? type : std::nullopt;
  applyFilters();
}

void DatasheetController::changeRows(std::function<void(QList<TubularData>&)> change) {
  change(tubulars_);
  if (loading_) rowChangesDuringLoad_.push_back(std::move(change));
}

Json DatasheetController::brainCopy() const {
  Json rows = Json::array();
  for (const TubularData& row : tubulars_)
    if (row.isCustom || !builtInAt().contains(row.id)) rows.push_back(row.toJson());
  Json doc = Json::object();
  doc["tubulars"] = std::move(rows);
  doc["favorites"] = idList(favorites_.ids.list());
  doc["hiddenDefaults"] = idList(hidden_.ids.list());
  return doc;
}

void DatasheetController::toBrain() {
  // A copy with a set that could not be read would replace the mirrored one with less.
  if (!favorites_.known || !hidden_.known) return;
  mirror_->put(kMirrorId, kMirrorName, brainCopy());
}

QCoro::Task<void> DatasheetController::add(TubularData row) {
  if (!isStorable(row)) {
    log("Data sheet not added: a row needs an id, a type and a size without \"$\" (" + row.id + ")");
    co_return;
  }
  changeRows([row](QList<TubularData>& rows) {
    for (auto& r : rows)
      if (r.id == row.id) {
        r = row;
        return;
      }
    rows.append(row);
  });
  applyFilters();
  toBrain();
  co_await writeRow(row);
}

QCoro::Task<void> DatasheetController::update(TubularData row) {
  auto replaceFirst = [row](QList<TubularData>& rows) {
    for (auto& r : rows)
      if (r.id == row.id) {
        r = row;
        return true;
      }
    return false;
  };
  if (std::none_of(tubulars_.cbegin(), tubulars_.cend(), [&row](const TubularData& r) { return r.id == row.id; }))
    co_return;
  if (!isStorable(row)) {
    log("Data sheet not updated: a row needs a type and a size without \"$\" (" + row.id + ")");
    co_return;
  }
  changeRows([replaceFirst](QList<TubularData>& rows) { replaceFirst(rows); });
  hidden_.change(StoredSet::Op::remove, {row.id});
  applyFilters();
  toBrain();
  co_await writeRow(row);
}

QCoro::Task<void> DatasheetController::remove(QString id) {
  changeRows([id](QList<TubularData>& rows) { rows.removeIf([&id](const TubularData& r) { return r.id == id; }); });
  favorites_.change(StoredSet::Op::remove, {id});
  const bool builtIn = builtInAt().contains(id);
  if (builtIn) hidden_.change(StoredSet::Op::add, {id});
  applyFilters();
  toBrain();
  auto removal = deleteRow(id);
  auto favorites = saveFavorites();
  if (builtIn) {
    auto hiddenSave = saveHiddenDefaults();
    co_await removal;
    co_await favorites;
    co_await hiddenSave;
  } else {
    co_await removal;
    co_await favorites;
  }
}

QCoro::Task<void> DatasheetController::restoreItemToDefault(QString id) {
  const auto builtIn = defaultFor(id);
  if (!builtIn) co_return;
  const TubularData d = *builtIn;
  changeRows([d](QList<TubularData>& rows) {
    for (auto& r : rows)
      if (r.id == d.id) {
        r = d;
        return;
      }
    rows.append(d);
  });
  hidden_.change(StoredSet::Op::remove, {id});
  applyFilters();
  toBrain();
  auto removal = deleteRow(id);
  auto hiddenSave = saveHiddenDefaults();
  co_await removal;
  co_await hiddenSave;
}

QCoro::Task<void> DatasheetController::resetToDefaults() {
  QStringList overrides;
  for (const TubularData& r : tubulars_)
    if (r.isCustom && builtInAt().contains(r.id)) overrides << r.id;
  changeRows([](QList<TubularData>& rows) {
    QList<TubularData> out = initialTubulars();
    for (const TubularData& r : rows)
      if (!builtInAt().contains(r.id)) out.append(r);
    rows = out;
  });
  hidden_.change(StoredSet::Op::replace, {});
  applyFilters();
  toBrain();
  std::vector<QCoro::Task<void>> work;
  for (const QString& id : overrides) work.push_back(deleteRow(id));
  work.push_back(saveHiddenDefaults());
  for (auto& w : work) co_await w;
}

QCoro::Task<void> DatasheetController::toggleFavorite(QString id) {
  favorites_.change(favorites_.ids.contains(id) ? StoredSet::Op::remove : StoredSet::Op::add, {id});
  applyFilters();
  co_await saveFavorites();
}

QCoro::Task<void> DatasheetController::setFavorites(QStringList ids) {
  favorites_.change(StoredSet::Op::replace, ids);
  applyFilters();
  co_await saveFavorites();
}

QCoro::Task<void> DatasheetController::saveFavorites() {
  toBrain();
  QPointer<DatasheetController> self(this);
  if (!favorites_.known) {
    // The load in progress writes the set once it has read the stored one.
    if (loading_) co_return;
    const int g = generation_;
    auto read = readSettingIds(QStringLiteral("favorites"), QStringLiteral("ids"));
    const auto stored = co_await read;
    if (!self || generation_ != g) co_return;
    if (!favorites_.known) {
      if (!stored) {
        log(QStringLiteral("Data sheets: favourites not saved, the stored ones could not be read"));
        co_return;
      }
      favorites_.settle(*stored);
      applyFilters();
      toBrain();
    }
  }
  Json doc = Json::object();
  doc["ids"] = idList(favorites_.ids.list());
  co_await writeSetting(QStringLiteral("favorites"), std::move(doc));
}

QCoro::Task<void> DatasheetController::saveHiddenDefaults() {
  QPointer<DatasheetController> self(this);
  if (!hidden_.known) {
    if (loading_) co_return;
    const int g = generation_;
    auto read = readSettingIds(QStringLiteral("datasheets"), QStringLiteral("hiddenDefaultIds"));
    const auto stored = co_await read;
    if (!self || generation_ != g) co_return;
    if (!hidden_.known) {
      if (!stored) {
        log(QStringLiteral("Data sheets: hidden rows not saved, the stored ones could not be read"));
        co_return;
      }
      QStringList builtIn;
      for (const QString& id : *stored)
        if (builtInAt().contains(id)) builtIn << id;
      // Hidden rows read now leave the list; rows shown again stay shown.
      hidden_.settle(builtIn);
      tubulars_.removeIf([this](const TubularData& r) { return hidden_.ids.contains(r.id) && !r.isCustom; });
      applyFilters();
      toBrain();
    }
  }
  Json doc = Json::object();
  doc["hiddenDefaultIds"] = idList(hidden_.ids.list());
  co_await writeSetting(QStringLiteral("datasheets"), std::move(doc));
}

void DatasheetController::onAgentAction() {
  const AgentActionPtr action = agentaction::take({agentactions::searchDatasheets, agentactions::addDatasheetEntry},
                                                  agentaction::AgeRule::controller);
  if (!action) return;
  const Json& data = action->data();
  if (action->action() == agentactions::searchDatasheets) {
    applyAssistantSearch(textOf(data, "query").value_or(QString()), textOf(data, "type"));
    return;
  }
  const auto size = textOf(data, "size");
  if (!size || size->trimmed().isEmpty()) {
    // A row without a size would be thrown away at the next load: none is stored.
    log(QStringLiteral("Data sheet not added: the assistant gave no size"));
    return;
  }
  const auto type = textOf(data, "type");
  TubularData row;
  row.id = uuid::v4();
  row.type = type && !type->trimmed().isEmpty() ? *type : QStringLiteral("Drill Pipe");
  row.size = *size;
  row.nominalWeight = numberOf(data, "nominal_weight");
  row.adjustedWeight = numberOf(data, "adjusted_weight");
  row.grade = textOf(data, "grade");
  row.thread = textOf(data, "thread");
  row.toolJointOD = numberOf(data, "tool_joint_od");
  row.pipeID = numberOf(data, "pipe_id");
  row.fluidCapacity = numberOf(data, "fluid_capacity");
  row.fluidDisplacement = numberOf(data, "fluid_displacement");
  row.remarks = textOf(data, "remarks");
  row.isCustom = true;
  startDetached(add(std::move(row)), kFeature);
}
