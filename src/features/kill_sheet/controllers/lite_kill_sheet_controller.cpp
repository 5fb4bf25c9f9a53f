#include "features/kill_sheet/controllers/lite_kill_sheet_controller.h"
#include "core/diagnostics/detached_task.h"
#include "core/utils/json.h"

#include "agent/bridge/agent_action_bus.h"
#include "core/runtime/clock.h"
#include "core/utils/list_edits.h"
#include "features/kill_sheet/calculations/kill_math.h"
#include "features/kill_sheet/calculations/lite_annulus.h"
#include "features/kill_sheet/models/advanced_records.h"
#include "core/units/oilfield_number.h"

#include <algorithm>
#include <limits>

namespace {
template <typename T>
bool liteValid(int i, const QList<T>& l) {
  return listedit::valid(l, i);
}

struct LiteTextKey {
  const char* key;
  QString LiteSheetState::*field;
};
const LiteTextKey kHead[] = {
    {"wellName", &LiteSheetState::wellName}, {"remarks", &LiteSheetState::remarks},
    {"rigName", &LiteSheetState::rigName},   {"country", &LiteSheetState::country},
    {"date", &LiteSheetState::date},         {"currentMudWeight", &LiteSheetState::currentMudWeight}};
const LiteTextKey kTail[] = {{"lotPressure", &LiteSheetState::lotPressure},
                             {"shoeTestMw", &LiteSheetState::shoeTestMw},
                             {"formationFractureGradientInput", &LiteSheetState::formationFractureGradientInput},
                             {"sidpp", &LiteSheetState::sidpp},
                             {"sicp", &LiteSheetState::sicp},
                             {"pitGain", &LiteSheetState::pitGain},
                             {"shutInTime", &LiteSheetState::shutInTime}};
}  // namespace

LiteKillSheetController::LiteKillSheetController(QObject* parent) : DraftedController(parent) {
  connect(&KillUnits::instance().changes(), &ChangeNotifier::changed, this, [this] { calculateAnnularSections(); });
  agentListener_ = AgentActionBus::instance().addListener(this, [this] { _onAgentAction(); });
  startDetached(initAutoSave(), QStringLiteral("Drafts"));
}

LiteKillSheetController::~LiteKillSheetController() { AgentActionBus::instance().removeListener(agentListener_); }

void LiteKillSheetController::addCasing(const QString& type) {
  LiteCasingSection c;
  c.itemType = type;
  s_.casings.prepend(c);
  notifyListeners();
}

void LiteKillSheetController::removeCasing(int i) {
  if (listedit::remove(s_.casings, i)) notifyListeners();
}

void LiteKillSheetController::addHole(const QString& type) {
  LiteHoleSection h;
  h.itemType = type;
  s_.holes.prepend(h);
  notifyListeners();
}

void LiteKillSheetController::removeHole(int i) {
  if (listedit::remove(s_.holes, i)) notifyListeners();
}

void LiteKillSheetController::addDrillString(const QString& type) {
  LiteDrillStringSection d;
  d.itemType = type;
  if (type == QLatin1String("Drill Pipe")) {
    const LiteCalculations sheet = calc();
    const double rest = killmath::fin(sheet.deepestHoleMd() - sheet.typedStringLength());
    if (rest > 0) {
      QString t = killmath::fixed(rest, 2);
      if (t.endsWith(QLatin1String(".00"))) t.chop(3);
      d.length = t;
    }
  }
  s_.drillStrings.prepend(d);
  notifyListeners();
}

void LiteKillSheetController::removeDrillString(int i) {
  if (listedit::remove(s_.drillStrings, i)) notifyListeners();
}

void LiteKillSheetController::addAnnular(const QString& type) {
  LiteAnnularSection a;
  a.itemType = type;
  s_.annulars.prepend(a);
  notifyListeners();
}

void LiteKillSheetController::removeAnnular(int i) {
  if (listedit::remove(s_.annulars, i)) notifyListeners();
}

void LiteKillSheetController::addMudPump() {
  s_.mudPumps.append(LiteMudPump{});
  notifyListeners();
}

void LiteKillSheetController::removeMudPump(int i) {
  if (!liteValid(i, s_.mudPumps)) return;
  s_.mudPumps.removeAt(i);
  const int count = static_cast<int>(s_.mudPumps.size());
  if (s_.activeMudPumpIndex >= count) s_.activeMudPumpIndex = count > 0 ? count - 1 : 0;
  else if (i < s_.activeMudPumpIndex) --s_.activeMudPumpIndex;
  notifyListeners();
}

void LiteKillSheetController::setActiveMudPump(int i) {
  if (!liteValid(i, s_.mudPumps)) return;
  s_.activeMudPumpIndex = i;
  notifyListeners();
}

void LiteKillSheetController::calculateAnnularSections() {
  s_.annulars = liteannulus::generate(s_);
  notifyListeners();
}

LiteKillSheetController::Header LiteKillSheetController::generalInfo() const {
  const QDate day = QDate::fromString(s_.date, Qt::ISODate);
  const QDateTime d = day.isValid() ? QDateTime(day, QTime(0, 0)) : Clock::instance().now().toLocalTime();
  return {s_.country, s_.wellName, s_.rigName, s_.remarks, d};
}

void LiteKillSheetController::setGeneralInfo(const Header& h) {
  s_.country = h.country;
  s_.wellName = h.wellName;
  s_.rigName = h.rigName;
  s_.remarks = h.remarks;
  s_.date = h.date.date().toString(QStringLiteral("yyyy-MM-dd"));
  notifyListeners();
}

Json LiteKillSheetController::toJson() const {
  Json j = Json::object();
  if (auto stamp = KillUnits::instance().sheetStamp()) j["units"] = *stamp;
  for (const auto& k : kHead) j[k.key] = json::str(s_.*k.field);
  j["activeMudPumpIndex"] = s_.activeMudPumpIndex;
  j["mudPumps"] = docread::recordsJson(s_.mudPumps);
  j["casings"] = docread::recordsJson(s_.casings);
  j["holes"] = docread::recordsJson(s_.holes);
  j["drillStrings"] = docread::recordsJson(s_.drillStrings);
  j["annulars"] = docread::recordsJson(s_.annulars);
  for (const auto& k : kTail) j[k.key] = json::str(s_.*k.field);
  return j;
}

bool LiteKillSheetController::loadFromJson(const Json& map) {
  if (!map.is_object()) return false;
  LiteSheetState n;
  for (const auto& k : kHead)
    if (!docread::text(map, k.key, n.*k.field)) return false;
  for (const auto& k : kTail)
    if (!docread::text(map, k.key, n.*k.field)) return false;
  if (const Json* a = json::find(map, "activeMudPumpIndex"); a && !a->is_null()) {
    if (!a->is_number_integer()) return false;
    const auto w = json::asWhole(*a);
    constexpr long long lim = std::numeric_limits<int>::max();
    n.activeMudPumpIndex = w ? static_cast<int>(std::clamp(*w, -lim, lim)) : 0;
  }
  if (!docread::records(map, "casings", n.casings) || !docread::records(map, "mudPumps", n.mudPumps) ||
      !docread::records(map, "holes", n.holes) || !docread::records(map, "drillStrings", n.drillStrings) ||
      !docread::records(map, "annulars", n.annulars))
    return false;
  const Json* u = json::object(map, "units");
  units_ = u ? *u : Json{{"system", "api"}};
  s_ = std::move(n);
  notifyListeners();
  return true;
}

void LiteKillSheetController::setSaved(const std::optional<QString>& name, const std::optional<QString>& json) {
  savedName_ = name;
  lastSavedJson_ = json;
}

bool LiteKillSheetController::isDirty() const { return !lastSavedJson_ || json::dump(toJson()) != *lastSavedJson_; }

bool LiteKillSheetController::hasData() const {
  for (const QString* t : {&s_.wellName, &s_.sidpp, &s_.sicp, &s_.currentMudWeight})
    if (!t->trimmed().isEmpty()) return true;
  return !s_.casings.isEmpty() || !s_.holes.isEmpty() || !s_.drillStrings.isEmpty() || !s_.mudPumps.isEmpty();
}

void LiteKillSheetController::clearData() {
  units_.reset();
  startDetached(clearDraftState(), QStringLiteral("Drafts"));
  LiteSheetState n;
  n.rigName = s_.rigName;
  n.country = s_.country;
  n.date = s_.date;
  s_ = std::move(n);
  notifyListeners();
}

Json LiteKillSheetController::draftDocument() const {
  Json j = toJson();
  j["_sheetName"] = docread::optTextJson(savedName_);
  j["_savedState"] = docread::optTextJson(lastSavedJson_);
  return j;
}

bool LiteKillSheetController::applyDraft(const Json& draft) {
  std::optional<QString> name, saved;
  if (!docread::optText(draft, "_sheetName", name) || !docread::optText(draft, "_savedState", saved)) return false;
  if (!loadFromJson(draft)) return false;
  savedName_ = name;
  lastSavedJson_ = saved;
  return true;
}

void LiteKillSheetController::resetForNewOwner() {
  clearData();
  savedName_.reset();
}
