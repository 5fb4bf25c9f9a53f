#include "features/mud_pumps/controllers/mud_pump_controller.h"

#include "agent/bridge/action_names.h"
#include "agent/bridge/agent_action_bus.h"
#include "core/auth/app_owner.h"
#include "core/database/firestore_service.h"
#include "core/diagnostics/detached_task.h"
#include "core/sheets/brain_mirror.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/cloud/firebase_ready.h"
#include "core/utils/error_text.h"
#include "core/utils/decimal_value.h"
#include "core/utils/json.h"
#include "core/utils/number_text.h"

#include <QDebug>
#include <QPointer>
#include <cmath>

namespace {

const QString kCollection = QStringLiteral("mud_pumps");

// The text form of an assistant's value: texts as they are, numbers in their shortest form.
std::optional<QString> textForm(const Json& data, const char* key) {
  const Json* v = json::find(data, key);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_string()) return json::toQ(v->get<std::string>());
  if (v->is_boolean()) return v->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (v->is_number_unsigned()) return QString::number(v->get<unsigned long long>());
  if (v->is_number_integer()) return QString::number(v->get<long long>());
  if (v->is_number_float()) return numtext::shortest(v->get<double>());
  return json::toQ(v->dump());
}

// A plain decimal number (sign, digits, point, exponent) that is finite; none otherwise, so
// that "1e400" never becomes an infinity in a record.
std::optional<double> decimal(const std::optional<QString>& text) {
  return text ? decimalLiteral(*text) : std::nullopt;
}

}  // namespace

MudPumpController::MudPumpController(QObject* parent)
    : ChangeNotifier(parent), mirror_(BrainMirror::forAccount(SheetKind::mudPumps)) {
  const bool readyNow = FirebaseReady::isReady();
  auto onSignIn = [this](const std::optional<CloudUser>&) {
    pumps_.clear();
    notifyChanged();
    reload();
  };
  CloudUserStreams::authStateChanges(this, onSignIn, /*nullFirst=*/true);
  // Subscribed after the cloud client is up, the stream tells only of later changes: the
  // current owner's pumps are loaded now.
  if (readyNow) onSignIn(FirebaseReady::currentUser());
  connect(&AppOwner::notifier(), &ChangeNotifier::changed, this, [this] {
    pumps_.clear();
    notifyChanged();
    reload();
  });
  busListener_ = AgentActionBus::instance().addListener(this, [this] { onAgentAction(); });
  // An action posted before the library existed is taken now.
  onAgentAction();
}

MudPumpController::~MudPumpController() {
  ++generation_;
  AgentActionBus::instance().removeListener(busListener_);
}

void MudPumpController::reload() {
  const int g = ++generation_;
  duringLoad_.clear();
  loading_ = true;
  notifyChanged();
  startDetached(load(g), QStringLiteral("Mud pumps"));
}

QCoro::Task<void> MudPumpController::load(int g) {
  QPointer<MudPumpController> self(this);
  std::vector<Json> docs;
  try {
    FirestoreService store;
    docs = co_await store.getCollectionData(kCollection);
  } catch (...) {
    qDebug().noquote() << "Error loading mud pumps from Firestore: " + currentErrorText();
  }
  // A load that a later sign-in or change of owner overtook brings another owner's pumps.
  if (!self || g != generation_) co_return;
  QList<MudPumpConfig> list;
  for (const Json& doc : docs) {
    try {
      list.append(MudPumpConfig::fromJson(doc));
    } catch (const std::exception& e) {
      // One damaged record costs that pump only, never the whole library.
      qDebug().noquote() << "Error loading mud pumps from Firestore: " + QString::fromUtf8(e.what());
    }
  }
  for (const auto& change : duringLoad_) change(list);
  duringLoad_.clear();
  pumps_ = list;
  QList<BrainMirror::Record> records;
  for (const MudPumpConfig& p : pumps_) records.append({p.id, p.name, p.toJson()});
  mirror_->copyAllOnce(std::move(records));
  loading_ = false;
  notifyChanged();
}

void MudPumpController::remember(std::function<void(QList<MudPumpConfig>&)> change) {
  if (loading_) duringLoad_.push_back(std::move(change));
}

QCoro::Task<void> MudPumpController::_store(MudPumpConfig pump) {
  QPointer<MudPumpController> self(this);
  const Json doc = pump.toJson();
  FirestoreService store;
  co_await store.setDocument(kCollection, pump.id, doc);
  if (self) mirror_->put(pump.id, pump.name, doc);
}

QCoro::Task<void> MudPumpController::addPump(MudPumpConfig pump) {
  pumps_.append(pump);
  remember([pump](QList<MudPumpConfig>& list) {
    for (auto& p : list)
      if (p.id == pump.id) {
        p = pump;
        return;
      }
    list.append(pump);
  });
  notifyChanged();
  co_await _store(std::move(pump));
}

QCoro::Task<void> MudPumpController::updatePump(MudPumpConfig pump) {
  auto replaceFirst = [pump](QList<MudPumpConfig>& list) {
    for (auto& p : list)
      if (p.id == pump.id) {
        p = pump;
        return true;
      }
    return false;
  };
  if (!replaceFirst(pumps_)) co_return;
  remember([replaceFirst](QList<MudPumpConfig>& list) { replaceFirst(list); });
  notifyChanged();
  co_await _store(std::move(pump));
}

QCoro::Task<void> MudPumpController::deletePump(QString id) {
  auto removeAll = [id](QList<MudPumpConfig>& list) {
    list.removeIf([&id](const MudPumpConfig& p) { return p.id == id; });
  };
  removeAll(pumps_);
  remember(removeAll);
  notifyChanged();
  QPointer<MudPumpController> self(this);
  FirestoreService store;
  co_await store.deleteDocument(kCollection, id);
  if (self) mirror_->remove(id);
}

MudPumpConfig MudPumpController::pumpFromAssistant(const Json& data) {
  const auto type = textForm(data, "type");
  const MudPumpType t = type && type->toLower() == QLatin1String("duplex") ? MudPumpType::duplex : MudPumpType::triplex;
  MudPumpChanges c;
  c.name = textForm(data, "name");
  c.manufacturer = textForm(data, "manufacturer");
  c.model = textForm(data, "model");
  c.strokeLength = decimal(textForm(data, "stroke_length"));
  c.linerId = decimal(textForm(data, "liner_id"));
  c.rodDiameter = decimal(textForm(data, "rod_diameter"));
  c.efficiency = decimal(textForm(data, "efficiency"));
  // An efficiency no pump has (150 %) counts as one that does not read: the default stays.
  if (c.efficiency && !mudPumpEfficiencyFits(*c.efficiency)) c.efficiency.reset();
  c.maxPressure = decimal(textForm(data, "max_pressure"));
  c.popOffPressure = decimal(textForm(data, "pop_off_pressure"));
  c.remarks = textForm(data, "remarks");
  return MudPumpConfig::empty(t).copyWith(c);
}

void MudPumpController::onAgentAction() {
  const AgentActionPtr action =
      agentaction::take(QStringList{agentactions::createMudPump}, agentaction::AgeRule::controller);
  if (!action) return;
  startDetached(addPump(pumpFromAssistant(action->data())), QStringLiteral("Mud pumps"));
}
