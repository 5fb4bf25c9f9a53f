#include "features/kill_sheet/advanced/advanced_surface_sheet_controller.h"
#include "core/diagnostics/detached_task.h"
#include "core/utils/json.h"

#include "agent/bridge/agent_action_bus.h"
#include "core/runtime/clock.h"
#include "core/utils/list_edits.h"
#include "features/kill_sheet/calculations/kill_math.h"

#include <cmath>

namespace {
bool inRange(int i, qsizetype n) { return i >= 0 && i < n; }
QString today() { return Clock::instance().now().toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy")); }
}  // namespace

AdvancedSurfaceSheetController::AdvancedSurfaceSheetController(QObject* parent) : DraftedController(parent) {
  connect(&KillUnits::instance().changes(), &ChangeNotifier::changed, this, [this] { calculateAnnularSections(); });
  agentListener_ = AgentActionBus::instance().addListener(this, [this] { _onAgentAction(); });
  startDetached(initAutoSave(), QStringLiteral("Drafts"));
}

AdvancedSurfaceSheetController::~AdvancedSurfaceSheetController() {
  AgentActionBus::instance().removeListener(agentListener_);
}

void AdvancedSurfaceSheetController::setStepDownGraphOption(int v) {
  stepDownGraphOption_ = v;
  notifyListeners();
}

void AdvancedSurfaceSheetController::setText(QString AdvancedSheetState::*field, const QString& v) {
  if (s_.*field == v) return;
  s_.*field = v;
  markDirty();
}

void AdvancedSurfaceSheetController::markDirty() {
  dirty_ = true;
  notifyListeners();
}

void AdvancedSurfaceSheetController::geometryChanged() {
  regenerate();
  markDirty();
}

AdvancedSurfaceSheetController::Header AdvancedSurfaceSheetController::generalInfo() const {
  QDateTime d = QDateTime::fromString(s_.date, Qt::ISODate);
  if (!d.isValid()) {
    const QDate day = QDate::fromString(s_.date, Qt::ISODate);
    d = day.isValid() ? QDateTime(day, QTime(0, 0)) : Clock::instance().now().toLocalTime();
  }
  return {s_.country, s_.wellName, s_.rigName, s_.remarks, d};
}

void AdvancedSurfaceSheetController::setGeneralInfo(const Header& h) {
  s_.country = h.country;
  s_.wellName = h.wellName;
  s_.rigName = h.rigName;
  s_.remarks = h.remarks;
  s_.date = h.date.date().toString(QStringLiteral("yyyy-MM-dd"));
  markDirty();
}

// ---- geometry

void AdvancedSurfaceSheetController::addCasing(const AdvancedCasingSection& c) {
  s_.casings.append(c);
  updateShoeFromCasings();
  geometryChanged();
}

void AdvancedSurfaceSheetController::updateCasing(int i, const AdvancedCasingSection& c) {
  if (listedit::replace(s_.casings, i, c)) geometryChanged();
}

void AdvancedSurfaceSheetController::removeCasing(int i) {
  if (listedit::remove(s_.casings, i)) geometryChanged();
}

void AdvancedSurfaceSheetController::addHole(const AdvancedHoleSection& h) {
  s_.holes.append(h);
  geometryChanged();
}

void AdvancedSurfaceSheetController::updateHole(int i, const AdvancedHoleSection& h) {
  if (listedit::replace(s_.holes, i, h)) geometryChanged();
}

void AdvancedSurfaceSheetController::removeHole(int i) {
  if (listedit::remove(s_.holes, i)) geometryChanged();
}

void AdvancedSurfaceSheetController::addDrillString(const AdvancedDrillStringSection& d) {
  s_.drillStrings.prepend(d);
  geometryChanged();
}

void AdvancedSurfaceSheetController::updateDrillString(int i, const AdvancedDrillStringSection& d) {
  if (listedit::replace(s_.drillStrings, i, d)) geometryChanged();
}

void AdvancedSurfaceSheetController::removeDrillString(int i) {
  if (listedit::remove(s_.drillStrings, i)) geometryChanged();
}

void AdvancedSurfaceSheetController::clearWellGeometry() {
  s_.casings.clear();
  s_.holes.clear();
  geometryChanged();
}

void AdvancedSurfaceSheetController::clearDrillStrings() {
  s_.drillStrings.clear();
  geometryChanged();
}

void AdvancedSurfaceSheetController::updateShoeFromCasings() {
  if (s_.casings.isEmpty()) return;
  int best = 0;
  double bestMd = killmath::readOr0(s_.casings[0].shoeMd, UnitKind::length);
  for (int i = 1; i < s_.casings.size(); ++i) {
    const double md = killmath::readOr0(s_.casings[i].shoeMd, UnitKind::length);
    if (md > bestMd) best = i, bestMd = md;
  }
  const auto c = s_.casings[best];
  setShoeTvdInput(c.shoeTvd);
  setShoeMdInput(c.shoeMd);
  notifyListeners();
}

// ---- annulus

void AdvancedSurfaceSheetController::calculateAnnularSections() {
  regenerate();
  notifyListeners();
}

void AdvancedSurfaceSheetController::removeAnnular(int i) {
  if (listedit::remove(s_.annulars, i)) markDirty();
}

void AdvancedSurfaceSheetController::editAnnularFactor(int row, double value) {
  if (!inRange(row, s_.annulars.size()) || !std::isfinite(value) || value < 0) return;
  advancedannulus::applyFactor(s_.annulars[row], value, true);
  notifyListeners();
}

void AdvancedSurfaceSheetController::resetAnnularFactor(int row) {
  if (!inRange(row, s_.annulars.size())) return;
  auto& r = s_.annulars[row];
  advancedannulus::applyFactor(r, advancedannulus::computedFactor(r), false);
  notifyListeners();
}

// ---- pumps

void AdvancedSurfaceSheetController::addMudPump(const AdvancedMudPump& p) {
  s_.mudPumps.append(p);
  if (s_.mudPumps.size() == 1 && !s_.selectedPumpIndices.contains(0)) s_.selectedPumpIndices.append(0);
  markDirty();
}

void AdvancedSurfaceSheetController::updateMudPump(int i, const AdvancedMudPump& p) {
  if (listedit::replace(s_.mudPumps, i, p)) markDirty();
}

void AdvancedSurfaceSheetController::removeMudPump(int i) {
  if (!inRange(i, s_.mudPumps.size())) return;
  s_.mudPumps.removeAt(i);
  QList<int> sel;
  for (int k : s_.selectedPumpIndices) {
    if (k == i) continue;
    const int moved = k > i ? k - 1 : k;
    if (!sel.contains(moved)) sel.append(moved);
  }
  if (sel.isEmpty() && !s_.mudPumps.isEmpty()) sel.append(0);
  s_.selectedPumpIndices = sel;
  markDirty();
}

void AdvancedSurfaceSheetController::togglePumpSelection(int i) {
  if (!inRange(i, s_.mudPumps.size())) return;
  if (s_.selectedPumpIndices.contains(i)) s_.selectedPumpIndices.removeAll(i);
  else s_.selectedPumpIndices.append(i);
  markDirty();
}

void AdvancedSurfaceSheetController::clearMudPumps() {
  s_.mudPumps.clear();
  s_.selectedPumpIndices.clear();
  markDirty();
}

void AdvancedSurfaceSheetController::addScrReading(int pump, const AdvancedScrReading& r) {
  if (!inRange(pump, s_.mudPumps.size())) return;
  auto& p = s_.mudPumps[pump];
  p.scrReadings.append(r);
  if (p.scrReadings.size() == 1) p.selectedScrIndex = 0;
  markDirty();
}

void AdvancedSurfaceSheetController::updateScrReading(int pump, int reading, const AdvancedScrReading& r) {
  if (!inRange(pump, s_.mudPumps.size()) || !inRange(reading, s_.mudPumps[pump].scrReadings.size())) return;
  s_.mudPumps[pump].scrReadings[reading] = r;
  markDirty();
}

void AdvancedSurfaceSheetController::removeScrReading(int pump, int reading) {
  if (!inRange(pump, s_.mudPumps.size()) || !inRange(reading, s_.mudPumps[pump].scrReadings.size())) return;
  auto& p = s_.mudPumps[pump];
  p.scrReadings.removeAt(reading);
  if (p.selectedScrIndex) {
    if (*p.selectedScrIndex == reading) p.selectedScrIndex.reset();
    else if (*p.selectedScrIndex > reading) p.selectedScrIndex = *p.selectedScrIndex - 1;
  }
  markDirty();
}

void AdvancedSurfaceSheetController::selectScrReading(int pump, int reading) {
  if (!inRange(pump, s_.mudPumps.size())) return;
  auto& p = s_.mudPumps[pump];
  if (p.selectedScrIndex == reading) p.selectedScrIndex.reset();
  else p.selectedScrIndex = reading;
  markDirty();
}

void AdvancedSurfaceSheetController::addExtraVolume(const AdvancedExtraVolume& v) {
  s_.extraVolumes.append(v);
  markDirty();
}

void AdvancedSurfaceSheetController::removeExtraVolume(const AdvancedExtraVolume& v) {
  const auto at = s_.extraVolumes.indexOf(v);
  if (at >= 0) s_.extraVolumes.removeAt(at);
  markDirty();
}

// ---- document

namespace {

struct TextKey {
  const char* key;
  QString AdvancedSheetState::*field;
};

const TextKey kHeadKeys[] = {
    {"wellName", &AdvancedSheetState::wellName}, {"rigName", &AdvancedSheetState::rigName},
    {"date", &AdvancedSheetState::date},         {"remarks", &AdvancedSheetState::remarks},
    {"country", &AdvancedSheetState::country},   {"currentMudWeight", &AdvancedSheetState::currentMudWeight}};
const TextKey kTailKeys[] = {{"lotPressure", &AdvancedSheetState::lotPressure},
                             {"shoeTestMw", &AdvancedSheetState::shoeTestMw},
                             {"formationFractureGradientInput", &AdvancedSheetState::formationFractureGradientInput},
                             {"sidpp", &AdvancedSheetState::sidpp},
                             {"sicp", &AdvancedSheetState::sicp},
                             {"pitGain", &AdvancedSheetState::pitGain},
                             {"shutInTime", &AdvancedSheetState::shutInTime},
                             {"wellTvdInput", &AdvancedSheetState::wellTvdInput},
                             {"wellMdInput", &AdvancedSheetState::wellMdInput},
                             {"shoeTvdInput", &AdvancedSheetState::shoeTvdInput},
                             {"shoeMdInput", &AdvancedSheetState::shoeMdInput}};

// A pump position from a file: an integer (or a whole real) that fits; anything else fails.
bool readPosition(const Json& v, int& out) {
  const auto w = json::asWhole(v);
  if (!w || *w < -1000000 || *w > 1000000) return false;
  out = static_cast<int>(*w);
  return true;
}

}  // namespace

Json AdvancedSurfaceSheetController::toJson() const {
  Json j = Json::object();
  if (auto stamp = KillUnits::instance().sheetStamp()) j["units"] = *stamp;
  for (const auto& k : kHeadKeys) j[k.key] = json::str(s_.*k.field);
  Json sel = Json::array();
  for (int i : s_.selectedPumpIndices) sel.push_back(i);
  j["selectedPumpIndices"] = sel;
  j["mudPumps"] = docread::recordsJson(s_.mudPumps);
  j["casings"] = docread::recordsJson(s_.casings);
  j["holes"] = docread::recordsJson(s_.holes);
  j["drillStrings"] = docread::recordsJson(s_.drillStrings);
  j["annulars"] = docread::recordsJson(s_.annulars);
  j["extraVolumes"] = docread::recordsJson(s_.extraVolumes);
  for (const auto& k : kTailKeys) j[k.key] = json::str(s_.*k.field);
  return j;
}

bool AdvancedSurfaceSheetController::loadFromJson(const Json& map, const std::optional<QString>& name) {
  if (!map.is_object()) return false;
  AdvancedSheetState n;
  for (const auto& k : kHeadKeys)
    if (!docread::text(map, k.key, n.*k.field)) return false;
  for (const auto& k : kTailKeys)
    if (!docread::text(map, k.key, n.*k.field)) return false;

  QList<int> sel;
  if (const Json* v = json::find(map, "selectedPumpIndices"); v && !v->is_null()) {
    if (!v->is_array()) return false;
    for (const auto& item : *v) {
      int i = 0;
      if (!readPosition(item, i)) return false;
      if (!sel.contains(i)) sel.append(i);
    }
  } else if (const Json* a = json::find(map, "activeMudPumpIndex"); a && !a->is_null()) {
    int i = 0;
    if (readPosition(*a, i)) sel.append(i);
  }
  if (!docread::records(map, "casings", n.casings) || !docread::records(map, "mudPumps", n.mudPumps) ||
      !docread::records(map, "holes", n.holes) || !docread::records(map, "drillStrings", n.drillStrings) ||
      !docread::records(map, "extraVolumes", n.extraVolumes) || !docread::records(map, "annulars", n.annulars))
    return false;
  QList<int> kept;
  for (int i : sel)
    if (i >= 0 && i < n.mudPumps.size()) kept.append(i);
  if (kept.isEmpty() && !n.mudPumps.isEmpty()) kept.append(0);
  n.selectedPumpIndices = kept;

  const Json* u = json::object(map, "units");
  units_ = u ? *u : Json{{"system", "api"}};
  s_ = std::move(n);
  sheetName_ = name;
  dirty_ = false;
  regenerate();
  notifyListeners();
  return true;
}

void AdvancedSurfaceSheetController::markSaved(const QString& name) {
  sheetName_ = name;
  dirty_ = false;
  notifyListeners();
}

void AdvancedSurfaceSheetController::forgetSavedName() {
  sheetName_.reset();
  dirty_ = hasData();
  notifyListeners();
}

void AdvancedSurfaceSheetController::clearData() {
  units_.reset();
  startDetached(clearDraftState(), QStringLiteral("Drafts"));
  const QString country = s_.country;
  s_ = AdvancedSheetState{};
  s_.country = country;
  s_.date = today();
  sheetName_.reset();
  dirty_ = false;
  notifyListeners();
}

bool AdvancedSurfaceSheetController::hasData() const {
  if (!s_.casings.isEmpty() || !s_.holes.isEmpty() || !s_.drillStrings.isEmpty() || !s_.mudPumps.isEmpty() ||
      !s_.extraVolumes.isEmpty())
    return true;
  for (const QString* t : {&s_.wellName, &s_.rigName, &s_.country, &s_.remarks, &s_.currentMudWeight, &s_.lotPressure,
                           &s_.shoeTestMw, &s_.formationFractureGradientInput, &s_.sidpp, &s_.sicp, &s_.pitGain,
                           &s_.shutInTime, &s_.wellTvdInput, &s_.wellMdInput, &s_.shoeTvdInput, &s_.shoeMdInput})
    if (!t->isEmpty()) return true;
  return false;
}

Json AdvancedSurfaceSheetController::draftDocument() const {
  Json j = toJson();
  j["_sheetName"] = docread::optTextJson(sheetName_);
  j["_dirty"] = dirty_;
  return j;
}

bool AdvancedSurfaceSheetController::applyDraft(const Json& draft) {
  std::optional<QString> name;
  bool dirty = true;
  if (!docread::optText(draft, "_sheetName", name) || !docread::flag(draft, "_dirty", dirty, true)) return false;
  if (!loadFromJson(draft, name)) return false;
  dirty_ = dirty;
  return true;
}
