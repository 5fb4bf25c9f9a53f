#include "features/mud_tanks/controllers/mud_tank_controller.h"

#include "agent/bridge/action_names.h"
#include "agent/bridge/agent_action_bus.h"
#include "core/auth/app_owner.h"
#include "core/database/firestore_service.h"
#include "core/diagnostics/detached_task.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/cloud/firebase_ready.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"
#include "core/utils/number_text.h"
#include "core/utils/uuid.h"
#include "features/mud_tanks/models/board_layout.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {
void _log(const QString& line) { qDebug().noquote() << line; }
}  // namespace

MudTankController::MudTankController(QObject* parent, std::unique_ptr<TankMirror> mirror)
    : ChangeNotifier(parent), mirror_(mirror ? std::move(mirror) : TankMirror::make()) {
  // The sign-in stream starts the first load: at once with "nobody yet" before the cloud
  // client is ready; once it is ready it speaks only at sign-in and sign-out, so a
  // controller made later loads for the user who is there now.
  const bool ready = FirebaseReady::isReady();
  CloudUserStreams::authStateChanges(
      this, [this](const std::optional<CloudUser>&) { _reload(); }, true);
  if (ready) _reload();
  connect(&AppOwner::notifier(), &ChangeNotifier::changed, this, [this] { _reload(); });
  busListener_ = AgentActionBus::instance().addListener(this, [this] { _onAgentAction(); });
}

MudTankController::~MudTankController() {
  if (busListener_ >= 0) AgentActionBus::instance().removeListener(busListener_);
}

// ---- queries ----

int MudTankController::_indexOf(const QString& id) const {
  for (int i = 0; i < systems_.size(); ++i)
    if (systems_[i].id == id) return i;
  return -1;
}

const MudTankSystem* MudTankController::systemById(const QString& id) const {
  const int i = _indexOf(id);
  return i < 0 ? nullptr : &systems_[i];
}

std::optional<MudTank> MudTankController::tankById(const QString& systemId, const QString& tankId) const {
  const MudTankSystem* s = systemById(systemId);
  if (!s) return std::nullopt;
  const MudTank* t = s->tank(tankId);
  return t ? std::optional<MudTank>(*t) : std::nullopt;
}

QList<MudTank> MudTankController::getGroupTanks(const QString& systemId, const QString& groupId) const {
  QList<MudTank> out;
  if (const MudTankSystem* s = systemById(systemId))
    for (const auto& t : s->tanks)
      if (t.groupId == groupId) out << t;
  return out;
}

bool MudTankController::isDraftDirty(const QString& systemId) const {
  const MudTankSystem* s = systemById(systemId);
  const auto snap = snapshots_.constFind(systemId);
  if (!s || snap == snapshots_.constEnd()) return false;
  // Field by field: the same answer as comparing the two documents' texts, without
  // writing them (the log alone can be thousands of entries).
  return !(*s == *snap);
}

// ---- loading ----

void MudTankController::_reload() {
  ++epoch_;
  systems_.clear();
  snapshots_.clear();
  drafts_.clear();
  revisions_.clear();
  written_.clear();
  writeOk_.clear();
  failed_.clear();
  notifyChanged();
  startDetached(_load(epoch_), QStringLiteral("Mud tanks"));
}

QCoro::Task<void> MudTankController::_load(quint64 epoch) {
  QPointer<MudTankController> self(this);
  auto done = std::make_shared<OneShot>();
  loading_ = done;
  isLoading_ = true;
  try {
    FirestoreService store;
    auto read = store.getCollectionData(kCollection);
    const std::vector<Json> docs = co_await read;
    if (!self) co_return;
    if (epoch != epoch_) {
      // Started for an owner that is no longer current: the newer load owns the list.
      done->complete();
      co_return;
    }
    QList<MudTankSystem> loaded;
    QList<TankMirror::Record> records;
    for (const Json& doc : docs) {
      QString why;
      auto s = MudTankSystem::fromJson(doc, &why);
      if (!s) {
        _log("Skipped an unreadable mud tank system " + json::textOr(doc, "id") + ": " + why);
        continue;
      }
      records.append({s->id, s->name, doc});
      loaded.append(std::move(*s));
    }
    systems_ = std::move(loaded);
    mirror_->copyAllOnce(std::move(records));
  } catch (...) {
    _log("Error loading mud tanks from Firestore: " + errorText(std::current_exception()));
  }
  if (!self) co_return;
  if (epoch == epoch_) {
    isLoading_ = false;
    notifyChanged();
  }
  done->complete();
}

QCoro::Task<void> MudTankController::idle() {
  QPointer<MudTankController> self(this);
  while (self && loading_ && !loading_->isCompleted()) {
    auto shot = loading_;
    co_await *shot;
  }
  if (!self) co_return;
  auto drained = saves_.drain();
  co_await drained;
}

// ---- saving ----

QCoro::Task<bool> MudTankController::_save(QString systemId) {
  if (_indexOf(systemId) < 0) co_return true;
  if (drafts_.contains(systemId)) {
    notifyChanged();
    co_return true;
  }
  QPointer<MudTankController> self(this);
  const quint64 epoch = epoch_;
  const quint64 wanted = revisions_.value(systemId);
  auto ok = std::make_shared<bool>(true);
  SerialQueue::Step step = [self, systemId, epoch, wanted, ok]() -> QCoro::Task<void> {
    if (!self) co_return;
    auto write = self->_write(systemId, epoch, wanted);
    *ok = co_await write;
  };
  auto queued = saves_.enqueue(std::move(step));
  co_await queued;
  co_return *ok;
}

// Writes the system as it stands when its turn comes, so the latest state wins; a turn
// whose state an earlier turn already wrote writes nothing again.
QCoro::Task<bool> MudTankController::_write(QString systemId, quint64 epoch, quint64 wanted) {
  QPointer<MudTankController> self(this);
  if (epoch != epoch_) co_return true;  // the owner changed: this write belongs to nobody now
  const int i = _indexOf(systemId);
  if (i < 0 || drafts_.contains(systemId)) co_return true;
  // A state the store already took is not written again; one whose write failed is.
  if (written_.contains(systemId) && written_.value(systemId) >= wanted && writeOk_.value(systemId, false))
    co_return true;
  const quint64 revision = revisions_.value(systemId);
  const QString name = systems_[i].name;
  bool ok = false;
  try {
    const Json doc = systems_[i].toJson();
    FirestoreService store;
    auto write = store.setDocument(kCollection, systemId, doc);
    ok = co_await write;
    if (!self || epoch != epoch_) co_return ok;
    written_[systemId] = revision;
    writeOk_[systemId] = ok;
    if (ok) {
      failed_.remove(systemId);
    } else {
      failed_.insert(systemId);
      _log("Error saving mud tank system: the store did not keep \"" + name + "\"");
    }
    mirror_->put(systemId, name, doc);
  } catch (...) {
    _log("Error saving mud tank system: " + errorText(std::current_exception()));
    if (!self) co_return false;
    failed_.insert(systemId);
    emit saveProblem(systemId);
    co_return false;
  }
  if (!ok) emit saveProblem(systemId);
  notifyChanged();
  co_return ok;
}

void MudTankController::_put(const MudTankSystem& system) {
  const int i = _indexOf(system.id);
  if (i < 0) return;
  systems_[i] = system;
  revisions_[system.id] = revisions_.value(system.id) + 1;
}

QCoro::Task<bool> MudTankController::_change(QString systemId, std::function<bool(MudTankSystem&)> edit,
                                             bool notifyFirst) {
  const int i = _indexOf(systemId);
  if (i < 0) co_return true;
  MudTankSystem copy = systems_[i];
  if (!edit(copy)) co_return true;
  _put(copy.touched());
  if (notifyFirst) notifyChanged();
  auto task = _save(systemId);
  co_return co_await task;
}

// ---- systems ----

QCoro::Task<bool> MudTankController::addSystem(QString name) {
  const MudTankSystem s = MudTankSystem::create(name);
  systems_.append(s);
  revisions_[s.id] = 1;
  auto task = _save(s.id);
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::updateSystemName(QString systemId, QString name) {
  auto task = _change(systemId, [name](MudTankSystem& s) {
    s.name = name;
    return true;
  });
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::updateSystemGeneralInfo(QString systemId, GeneralInfo info) {
  auto task = _change(systemId, [info](MudTankSystem& s) {
    s.country = info.country;
    s.wellName = info.wellName;
    s.rigName = info.rigName;
    s.remarks = info.remarks;
    s.date = info.date.isValid() ? info.date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    return true;
  });
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::deleteSystem(QString systemId) {
  const int i = _indexOf(systemId);
  if (i < 0) co_return true;
  systems_.removeAt(i);
  snapshots_.remove(systemId);
  drafts_.remove(systemId);
  failed_.remove(systemId);
  notifyChanged();
  // In the one queue of writes, so a write of the system still under way lands first and
  // cannot bring the document back after its deletion.
  QPointer<MudTankController> self(this);
  auto ok = std::make_shared<bool>(true);
  SerialQueue::Step step = [self, systemId, ok]() -> QCoro::Task<void> {
    FirestoreService store;
    auto removal = store.deleteDocument(kCollection, systemId);
    *ok = co_await removal;
    if (self) self->mirror_->remove(systemId);
  };
  auto queued = saves_.enqueue(std::move(step));
  co_await queued;
  co_return *ok;
}

// ---- tanks ----

QCoro::Task<bool> MudTankController::addTankToSystem(QString systemId, MudTank tank) {
  auto task = _change(systemId, [tank](MudTankSystem& s) mutable {
    if (tank.id.isEmpty() || s.indexOfTank(tank.id) >= 0) tank.id = uuid::v4();
    s.tanks.append(MudTankBoardLayout::applyDefaultIfNeeded(tank.finite(), MudTankBoardLayout::nextFreeSlot(s.tanks)));
    return true;
  });
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::updateTank(QString systemId, MudTank tank) {
  auto task = _change(systemId, [tank](MudTankSystem& s) { return s.replaceTank(tank); });
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::removeTank(QString systemId, QString tankId) {
  auto task = _change(systemId, [tankId](MudTankSystem& s) {
    const int i = s.indexOfTank(tankId);
    if (i < 0) return false;
    s.tanks.removeAt(i);
    return true;
  });
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::reorderTanks(QString systemId, int from, int to) {
  auto task = _change(
      systemId,
      [from, to](MudTankSystem& s) {
        const int n = int(s.tanks.size());
        if (from < 0 || from >= n || to < 0 || to > n) return false;
        const MudTank t = s.tanks.takeAt(from);
        s.tanks.insert(from < to ? to - 1 : to, t);
        return true;
      },
      /*notifyFirst=*/true);
  co_return co_await task;
}

// ---- combine groups ----

QCoro::Task<bool> MudTankController::combineTanks(QString systemId, QStringList tankIds, qint64 colorInt,
                                                  QString name) {
  auto task = _change(systemId, [tankIds, colorInt, name](MudTankSystem& s) {
    const TankGroupDefinition group{uuid::v4(), name, colorInt};
    bool changed = false;
    for (auto& t : s.tanks) {
      if (!tankIds.contains(t.id)) continue;
      t = t.inGroup(group.id);
      changed = true;
    }
    if (!changed) return false;
    s.groups.append(group);
    s.levelGroup(group.id);
    return true;
  });
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::updateGroup(QString systemId, QString groupId, QString name, qint64 colorInt,
                                                 QStringList tankIds) {
  auto task = _change(systemId, [groupId, name, colorInt, tankIds](MudTankSystem& s) {
    const TankGroupDefinition group{groupId, name, colorInt};
    const int g = s.indexOfGroup(groupId);
    if (g >= 0) s.groups[g] = group;
    else s.groups.append(group);
    bool moved = false;
    for (auto& t : s.tanks) {
      const bool member = t.groupId == groupId;
      const bool wanted = tankIds.contains(t.id);
      if (member && !wanted) t = t.inGroup(QString());
      else if (!member && wanted) t = t.inGroup(groupId);
      else continue;
      moved = true;
    }
    if (moved) s.levelGroup(groupId);
    return true;
  });
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::deleteGroup(QString systemId, QString groupId) {
  auto task = _change(systemId, [groupId](MudTankSystem& s) {
    const int g = s.indexOfGroup(groupId);
    if (g >= 0) s.groups.removeAt(g);
    bool changed = g >= 0;
    for (auto& t : s.tanks) {
      if (t.groupId != groupId) continue;
      t = t.inGroup(QString());
      changed = true;
    }
    return changed;
  });
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::uncombineTank(QString systemId, QString tankId) {
  auto task = _change(systemId, [tankId](MudTankSystem& s) {
    const int i = s.indexOfTank(tankId);
    if (i < 0 || !s.tanks[i].isCombined()) return false;
    s.tanks[i] = s.tanks[i].inGroup(QString());
    return true;
  });
  co_return co_await task;
}

// ---- the operations log ----

QCoro::Task<bool> MudTankController::recordTankHistory(QString systemId, MudTank tankAfter, TankOpType type,
                                                       History history) {
  const MudTank* target = history.targetTankAfter ? &*history.targetTankAfter : nullptr;
  const auto entry = MudTankOperationEntry::fromTank(history.note, tankAfter, target, history.targetTankId,
                                                     history.targetTankName, history.volumeDeltaBbl, type);
  auto task = recordOperation(systemId, entry);
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::recordOperation(QString systemId, MudTankOperationEntry entry) {
  auto task = _change(systemId, [entry](MudTankSystem& s) {
    s.operationsLog.prepend(entry);
    if (s.operationsLog.size() > kMaxLogEntries) s.operationsLog.resize(kMaxLogEntries);
    return true;
  });
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::deleteOperation(QString systemId, QString entryId) {
  auto task = _change(systemId, [entryId](MudTankSystem& s) {
    return s.operationsLog.removeIf([&](const MudTankOperationEntry& e) { return e.id == entryId; }) > 0;
  });
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::clearOperations(QString systemId) {
  auto task = _change(systemId, [](MudTankSystem& s) {
    s.operationsLog.clear();
    return true;
  });
  co_return co_await task;
}

// ---- the tank board ----

QCoro::Task<bool> MudTankController::ensureBoardLayouts(QString systemId) {
  auto task = _change(systemId, [](MudTankSystem& s) {
    bool changed = false;
    for (int i = 0; i < s.tanks.size(); ++i) {
      if (s.tanks[i].isPlaced()) continue;
      s.tanks[i] = MudTankBoardLayout::applyDefaultIfNeeded(s.tanks[i], i);
      changed = true;
    }
    return changed;
  });
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::resetBoardLayouts(QString systemId) {
  auto task = _change(
      systemId,
      [](MudTankSystem& s) {
        for (int i = 0; i < s.tanks.size(); ++i) {
          MudTank t = s.tanks[i];
          t.boardWidth = 0;
          s.tanks[i] = MudTankBoardLayout::applyDefaultIfNeeded(t, i);
        }
        return true;
      },
      /*notifyFirst=*/true);
  co_return co_await task;
}

QCoro::Task<bool> MudTankController::updateTankBoardLayout(QString systemId, QString tankId, double x, double y,
                                                           double width, double height) {
  const BoardRect r = MudTankBoardLayout::clamp(x, y, width, height);
  auto tank = tankById(systemId, tankId);
  if (!tank) co_return true;
  tank->boardX = r.x;
  tank->boardY = r.y;
  tank->boardWidth = r.width;
  tank->boardHeight = r.height;
  auto task = updateTank(systemId, *tank);
  co_return co_await task;
}

// ---- drafts ----

void MudTankController::startDraft(const QString& systemId) {
  const MudTankSystem* s = systemById(systemId);
  if (!s || drafts_.contains(systemId)) return;
  // Records are values: the snapshot shares nothing that a change could alter.
  snapshots_.insert(systemId, *s);
  drafts_.insert(systemId);
}

QCoro::Task<bool> MudTankController::commitDraft(QString systemId) {
  drafts_.remove(systemId);
  snapshots_.remove(systemId);
  auto task = _save(systemId);
  co_return co_await task;
}

void MudTankController::rollbackDraft(const QString& systemId) {
  const auto snap = snapshots_.constFind(systemId);
  const int i = _indexOf(systemId);
  if (snap == snapshots_.constEnd() || i < 0) return;
  systems_[i] = *snap;
  snapshots_.remove(systemId);
  drafts_.remove(systemId);
  notifyChanged();
}

// ---- the assistant ----

void MudTankController::_onAgentAction() {
  const AgentActionPtr action =
      agentaction::take({agentactions::createMudTankSystem}, agentaction::AgeRule::controller);
  if (!action) return;
  const Json& data = action->data();
  const Json* name = json::find(data, "system_name");
  const QString systemName =
      name && !name->is_null() ? assistanttanks::textOf(*name) : QStringLiteral("New Tank System");
  const Json* tanks = json::find(data, "tanks");
  startDetached(_createSystemWithTanks(systemName, tanks ? *tanks : Json(), action), QStringLiteral("Mud tanks"));
}

// The system is made whole in memory, with every tank that could be read, and saved once;
// then the assistant hears which system it is.
QCoro::Task<void> MudTankController::_createSystemWithTanks(QString name, Json tanks,
                                                            std::shared_ptr<AgentAction> action) {
  MudTankSystem s = MudTankSystem::create(name);
  if (tanks.is_array()) {
    int skipped = 0;
    for (const Json& entry : tanks) {
      if (!entry.is_object()) continue;
      if (s.tanks.size() >= kMaxAssistantTanks) {
        ++skipped;
        continue;
      }
      s.tanks.append(MudTankBoardLayout::applyDefaultIfNeeded(assistanttanks::tankFrom(entry), int(s.tanks.size())));
    }
    if (skipped > 0)
      _log(QStringLiteral("The assistant's tank system keeps its first %1 tanks; %2 more were left out")
               .arg(kMaxAssistantTanks)
               .arg(skipped));
  }
  systems_.append(s);
  revisions_[s.id] = 1;
  lastCreatedSystemId_ = s.id;
  auto task = _save(s.id);
  co_await task;
  if (action) action->respond(Json{{"system_id", json::toStd(s.id)}});
}

namespace assistanttanks {

QString textOf(const Json& v) {
  if (v.is_string()) return json::toQ(v.get_ref<const std::string&>());
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.is_number_integer()) return json::toQ(v.dump());
  if (v.is_number()) {
    const double d = v.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e15) return QString::number(static_cast<long long>(d));
    return std::isfinite(d) ? numtext::shortest(d) : QString();
  }
  if (v.is_null()) return QString();
  return json::dump(v);
}

std::optional<double> parseDouble(const Json* v) {
  if (!v || v->is_null()) return std::nullopt;
  double d = 0;
  if (v->is_number()) {
    d = v->get<double>();
  } else {
    bool ok = false;
    d = textOf(*v).trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
  }
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<bool> parseFlag(const Json* v) {
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) {
    const double d = v->get<double>();
    if (std::isnan(d)) return std::nullopt;
    return d != 0;
  }
  if (v->is_string()) {
    const QString t = json::toQ(v->get_ref<const std::string&>()).trimmed().toLower();
    if (t == "true" || t == "yes" || t == "y" || t == "1" || t == "on" || t == "active") return true;
    if (t == "false" || t == "no" || t == "n" || t == "0" || t == "off" || t == "inactive") return false;
  }
  return std::nullopt;
}

namespace {
std::optional<double> first(const Json& e, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (auto d = parseDouble(json::find(e, k))) return d;
  return std::nullopt;
}
std::optional<bool> firstFlag(const Json& e, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (auto b = parseFlag(json::find(e, k))) return b;
  return std::nullopt;
}
std::optional<QString> firstText(const Json& e, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    const Json* v = json::find(e, k);
    if (v && !v->is_null()) return textOf(*v);
  }
  return std::nullopt;
}
double finiteOr(double x, double fallback) { return std::isfinite(x) ? x : fallback; }
}  // namespace

MudTank tankFrom(const Json& e) {
  double cpf = first(e, {"capacity_per_ft", "bbl_per_foot", "capacityPerFt"}).value_or(0);
  const auto perInch = first(e, {"capacity_per_in", "bbl_per_inch", "capacityPerIn"});
  if (cpf == 0 && perInch) cpf = finiteOr(12 * *perInch, 0);
  const double length = first(e, {"length"}).value_or(0);
  const double width = first(e, {"width"}).value_or(0);
  double depth = first(e, {"depth"}).value_or(0);
  const auto total = first(e, {"total_capacity", "total_volume_bbl", "totalCapacity"});
  if (depth == 0 && cpf > 0 && total && *total > 0) depth = finiteOr(*total / cpf, 0);
  if (cpf == 0 && length > 0 && width > 0) cpf = finiteOr(tankgeometry::rectangularCapacityPerFt(length, width), 0);
  if (depth == 0) depth = 8;

  MudTank t = MudTank::create(firstText(e, {"name"}).value_or(QStringLiteral("Tank")), TankShape::rectangular, length,
                              width, depth);
  if (cpf > 0) t.capacityPerFt = cpf;
  const auto x = first(e, {"boardX"});
  const auto y = first(e, {"boardY"});
  const auto w = first(e, {"boardWidth"});
  const auto h = first(e, {"boardHeight"});
  // The assistant's places are mapped into the middle 90 % of the board.
  if (x) t.boardX = 0.9 * *x + 0.05;
  if (y) t.boardY = 0.9 * *y + 0.05;
  if (w) t.boardWidth = 0.9 * *w;
  if (h) t.boardHeight = 0.9 * *h;
  if (t.isPlaced()) {
    const BoardRect r = MudTankBoardLayout::clamp(t.boardX, t.boardY, t.boardWidth, t.boardHeight);
    t.boardX = r.x;
    t.boardY = r.y;
    t.boardWidth = r.width;
    t.boardHeight = r.height;
  }
  if (const auto active = firstFlag(e, {"is_active", "isActive"})) t.isActive = *active;
  if (const auto dead = first(e, {"dead_volume", "deadVolume"})) t.deadVolume = *dead;
  if (const auto type = firstText(e, {"mud_type_id", "mudTypeId"})) t.mudTypeId = *type;
  if (const auto weight = first(e, {"weight"})) t.weight = *weight;
  if (const auto visc = first(e, {"viscosity"})) t.viscosity = *visc;
  if (const auto volume = first(e, {"current_volume", "currentVolume"})) t.currentVolume = *volume;
  if (const auto level = first(e, {"current_level", "currentLevel"})) t.currentLevel = *level;
  return t.finite();
}

}  // namespace assistanttanks
