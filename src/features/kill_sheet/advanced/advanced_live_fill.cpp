#include "features/kill_sheet/advanced/advanced_live_fill.h"

#include "agent/bridge/field_fill_notifier.h"
#include "core/runtime/delay.h"
#include "core/utils/json.h"
#include "core/utils/number_text.h"
#include "core/widgets/section_type_sheet.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_controller.h"
#include "features/kill_sheet/controllers/agent_values.h"
#include "l10n/assistant_answers_texts.h"
#include "core/l10n/localization_scope.h"

#include <cmath>

namespace advancedfill {

namespace {

using C = AdvancedSurfaceSheetController;
using std::chrono::milliseconds;

const Json* find(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}
// The value of a key, null when the key is missing.
const Json& at(const Json& map, const char* key) {
  static const Json null;
  const Json* v = find(map, key);
  return v ? *v : null;
}
bool given(const Json& map, const char* key) {
  const Json* v = find(map, key);
  return v && !v->is_null();
}
QString textOf(const Json& v) {
  if (v.is_null()) return QString();
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return killagent::textForm(v).value_or(QString());
}
// A map value, or its alternative when the first key is missing or null.
const Json& either(const Json& map, const char* key, const char* alternative) {
  return given(map, key) ? at(map, key) : at(map, alternative);
}

}  // namespace

const QList<Field>& fields() {
  static const QList<Field> list = {
      {"tvd", "Well TVD (ft)", "Well TVD", &C::setWellTvdInput},
      {"md", "Well MD (ft)", "Well MD", &C::setWellMdInput},
      {"shoe_tvd", "Shoe TVD (ft)", "Shoe TVD", &C::setShoeTvdInput},
      {"shoe_md", "Shoe MD (ft)", "Shoe MD", &C::setShoeMdInput},
      {"mud_weight_original", "Current Mud Weight (ppg)", "Mud weight", &C::setCurrentMudWeight},
      {"lot_pressure", "Surface Leak Off Pressure (psi)", "Leak-off pressure", &C::setLotPressure},
      {"shoe_test_mw", "Shoe Test MW (ppg)", "Shoe test MW", &C::setShoeTestMw},
      {"formation_fracture_gradient", "Formation Fracture Gradient (psi/ft)", "Fracture gradient",
       &C::setFormationFractureGradientInput},
      {"sidpp", "SIDPP (psi)", "SIDPP", &C::setSidpp},
      {"sicp", "SICP (psi)", "SICP", &C::setSicp},
      {"pit_gain", "Pit Gain (bbl)", "Pit gain", &C::setPitGain},
      {"shut_in_time", "Shut-in Time", "Shut-in time", &C::setShutInTime},
  };
  return list;
}

Json fillFieldList() {
  Json list = Json::array();
  for (const Field& f : fields()) list.push_back(Json{{"key", f.key}, {"label", f.stateLabel}});
  return list;
}

std::optional<double> decimal(const Json& value) {
  double d = 0;
  if (value.is_number()) {
    d = value.get<double>();
  } else if (value.is_string()) {
    bool ok = false;
    d = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

QString fmt(const Json& value) {
  if (value.is_number() || value.is_string()) {
    if (const auto d = decimal(value)) {
      if (*d == std::round(*d) && std::abs(*d) < 1e15) return QString::number(static_cast<long long>(*d));
      return numtext::shortest(*d);
    }
  }
  return textOf(value);
}

QString stringType(const Json& value) {
  const QString raw = textOf(value);
  const QString t = raw.toLower();
  if (t.contains(QLatin1String("collar")) || t == QLatin1String("dc")) return QStringLiteral("Drill Collar");
  if (t.contains(QLatin1String("hwdp")) || t.contains(QLatin1String("heavy"))) return QStringLiteral("Heavy Weight DP");
  if (t.contains(QLatin1String("drill pipe"))) return QStringLiteral("Drill Pipe");
  if (t != QLatin1String("dp") && !raw.trimmed().isEmpty()) return raw;
  return QStringLiteral("Drill Pipe");
}

std::optional<QString> wrongKind(const Json& data) {
  for (const char* list : {"casing_sections", "string_components"})
    if (given(data, list) && !at(data, list).is_array())
      return QStringLiteral("\"%1\" must be a list of maps. Nothing was filled.").arg(QLatin1String(list));
  if (given(data, "missing_fields")) {
    const Json& m = at(data, "missing_fields");
    bool texts = m.is_array();
    if (texts)
      for (const Json& e : m) texts = texts && e.is_string();
    if (!texts) return QStringLiteral("\"missing_fields\" must be a list of texts. Nothing was filled.");
  }
  for (const Field& f : fields()) {
    const Json& v = at(data, f.key);
    if (v.is_array() || v.is_object())
      return QStringLiteral("\"%1\" must be a number or a text. Nothing was filled.").arg(QLatin1String(f.key));
    // What a crew could type there: every later read of a huge text would cost seconds.
    if (v.is_string() && textOf(v).size() > kMaxFieldLength)
      return QStringLiteral("\"%1\" is longer than %2 characters. Nothing was filled.")
          .arg(QLatin1String(f.key))
          .arg(kMaxFieldLength);
  }
  return std::nullopt;
}

namespace {

// One fill as it runs: the action's data, the sheet and its page, and what was added to the
// sheet or left out. The steps below answer false when the sheet was closed under them.
struct Fill {
  const Json& data;
  QPointer<C>& c;
  View& view;
  const AppLocalizations& l;
  QStringList added, skipped;

  bool mounted() const { return !view.screen.isNull(); }
  void say(const QString& text) const {
    if (mounted() && view.say) view.say(text);
  }
  QCoro::Task<void> reveal(const QString& anchor, bool section) const {
    if (mounted() && view.reveal) co_await view.reveal(anchor, section);
  }
};

auto waitFor(int ms) { return delay(milliseconds(ms)); }

QCoro::Task<bool> startFresh(Fill& f) {
  if (const Json& fresh = at(f.data, "start_fresh"); fresh.is_boolean() && fresh.get<bool>()) {
    f.say(assistantAnswersTexts(f.l).vessioKsStarting());
    f.c->clearData();
    if (f.mounted() && f.view.clearResults) f.view.clearResults();
    co_await waitFor(180);
    if (!f.c) co_return false;
  }
  co_return true;
}

// Geometry: the casing maps when any is usable, else the one casing of single values; then
// the open hole.
QCoro::Task<bool> fillGeometry(Fill& f) {
  const Json& data = f.data;
  const AppLocalizations& l = f.l;
  QPointer<C>& c = f.c;
  const Json kNone = Json::array();
  const auto casingOd = decimal(at(data, "casing_od")), shoeMd = decimal(at(data, "shoe_md"));
  const auto holeSize = decimal(at(data, "hole_size")), md = decimal(at(data, "md"));
  const bool singleCasing = casingOd && shoeMd, openHole = holeSize && md;
  QList<const Json*> casings;  // into `data`, which outlives the fill
  for (const Json& m : at(data, "casing_sections").is_array() ? at(data, "casing_sections") : kNone)
    if (m.is_object() && decimal(at(m, "od")) && decimal(either(m, "shoe_md", "md"))) casings.append(&m);
  if (!singleCasing && !openHole && casings.isEmpty()) co_return true;
  co_await f.reveal(QStringLiteral("geometry"), true);
  if (!c) co_return false;
  c->clearWellGeometry();
  for (const Json* m : casings) {
    const QString type = textOf(at(*m, "type")).toLower().contains(QLatin1String("liner"))
                             ? QStringLiteral("Casing Liner")
                             : QStringLiteral("Casing");
    const Json& mdValue = either(*m, "shoe_md", "md");
    f.say(assistantAnswersTexts(l).vessioKsAddCasing(sectionTypeLabel(l, type), fmt(at(*m, "od")), fmt(mdValue)));
    c->injectCasingSection(decimal(at(*m, "capacity_bbl_per_ft")), decimal(at(*m, "id")),
                           decimal(either(*m, "shoe_tvd", "tvd")), *decimal(at(*m, "od")), *decimal(mdValue),
                           decimal(at(*m, "top_md")), type);
    f.added << type;
    co_await waitFor(360);
    if (!c) co_return false;
  }
  if (singleCasing && casings.isEmpty()) {
    const QString type = QStringLiteral("Casing");
    f.say(assistantAnswersTexts(l).vessioKsAddCasing(sectionTypeLabel(l, type), fmt(at(data, "casing_od")),
                                                     fmt(at(data, "shoe_md"))));
    c->injectCasingSection(decimal(at(data, "casing_capacity")), decimal(at(data, "casing_id")),
                           decimal(at(data, "shoe_tvd")), *casingOd, *shoeMd, std::nullopt, type);
    f.added << type;
    co_await waitFor(360);
    if (!c) co_return false;
  }
  if (openHole) {
    f.say(assistantAnswersTexts(l).vessioKsAddHole(fmt(at(data, "hole_size")), fmt(at(data, "md"))));
    c->injectHoleSection(decimal(at(data, "tvd")), *holeSize, *md);
    f.added << QStringLiteral("Open Hole");
    co_await waitFor(360);
    if (!c) co_return false;
  }
  co_return true;
}

// Each part of the string goes on top of the ones before, so a list given from the bit up
// stands on the sheet from the surface down.
void insertString(Fill& f, const QString& type, std::optional<double> capacity, std::optional<double> id, double length,
                  double od) {
  AdvancedDrillStringSection d;
  d.itemType = type;
  if (!C::populateSection(d, capacity, id, length, od)) return;
  f.c->addDrillString(d);
  f.c->calculateAnnularSections();
  f.added << type;
}

// The string from the list of component maps; a map without od, length and id or capacity
// is left out and named in the answer.
QCoro::Task<bool> fillStringComponents(Fill& f, const QList<const Json*>& components) {
  co_await f.reveal(QStringLiteral("drill_string"), true);
  if (!f.c) co_return false;
  f.c->clearDrillStrings();
  for (const Json* m : components) {
    const QString type = stringType(at(*m, "type"));
    const auto od = decimal(at(*m, "od")), length = decimal(at(*m, "length")), id = decimal(at(*m, "id"));
    const auto capacity = decimal(either(*m, "capacity_bbl_per_ft", "capacity"));
    if (!od || !length || (!id && !capacity)) {
      const QString description = textOf(at(*m, "description"));
      f.skipped << (description.trimmed().isEmpty() ? type : description);
      continue;
    }
    f.say(assistantAnswersTexts(f.l).vessioKsAddString(sectionTypeLabel(f.l, type), fmt(at(*m, "od")),
                                                       fmt(at(*m, "length"))));
    insertString(f, type, capacity, id, *length, *od);
    co_await waitFor(180);
    if (!f.c) co_return false;
  }
  co_return true;
}

// The string from the single values of each kind ("dc_od", "hwdp_length", ...); `filled`
// says whether any kind was complete.
QCoro::Task<bool> fillStringByKind(Fill& f, bool& filled) {
  struct Prefix {
    const char* prefix;
    const char* type;
  };
  const Prefix prefixes[] = {{"dc", "Drill Collar"}, {"hwdp", "Heavy Weight DP"}, {"dp", "Drill Pipe"}};
  auto key = [&f](const char* prefix, const char* ending) -> const Json& {
    return at(f.data, (QByteArray(prefix) + ending).constData());
  };
  auto complete = [&](const char* p) {
    return decimal(key(p, "_od")) && decimal(key(p, "_length")) &&
           (decimal(key(p, "_id")) || decimal(key(p, "_capacity")));
  };
  bool any = false;
  for (const Prefix& p : prefixes) any = any || complete(p.prefix);
  filled = any;
  if (!any) co_return true;
  co_await f.reveal(QStringLiteral("drill_string"), true);
  if (!f.c) co_return false;
  f.c->clearDrillStrings();
  for (const Prefix& p : prefixes) {
    if (!complete(p.prefix)) continue;
    const QString type = QString::fromLatin1(p.type);
    f.say(assistantAnswersTexts(f.l).vessioKsAddString(sectionTypeLabel(f.l, type), fmt(key(p.prefix, "_od")),
                                                       fmt(key(p.prefix, "_length"))));
    insertString(f, type, decimal(key(p.prefix, "_capacity")), decimal(key(p.prefix, "_id")),
                 *decimal(key(p.prefix, "_length")), *decimal(key(p.prefix, "_od")));
    co_await waitFor(360);
    if (!f.c) co_return false;
  }
  co_return true;
}

// The string, from the component maps when there are any, else from the single values;
// then the annulus it makes.
QCoro::Task<bool> fillString(Fill& f) {
  const Json kNone = Json::array();
  QList<const Json*> components;
  for (const Json& m : at(f.data, "string_components").is_array() ? at(f.data, "string_components") : kNone)
    if (m.is_object()) components.append(&m);
  bool annulus = false;
  if (!components.isEmpty()) {
    if (!(co_await fillStringComponents(f, components))) co_return false;
    annulus = true;
  } else if (!(co_await fillStringByKind(f, annulus))) {
    co_return false;
  }
  if (annulus) {
    co_await f.reveal(QStringLiteral("annular"), true);
    f.say(assistantAnswersTexts(f.l).vessioKsAnnular());
    co_await waitFor(360);
    if (!f.c) co_return false;
  }
  co_return true;
}

QCoro::Task<bool> fillPump(Fill& f) {
  const Json& data = f.data;
  const auto pressure = decimal(at(data, "slow_circ_rate"));
  if (!pressure) co_return true;
  co_await f.reveal(QStringLiteral("pump"), true);
  if (!f.c) co_return false;
  f.c->clearMudPumps();
  f.say(assistantAnswersTexts(f.l).vessioKsAddPump(fmt(at(data, "slow_circ_rate"))));
  f.c->injectPumpData(decimal(at(data, "pump_output")), decimal(at(data, "spm")), *pressure,
                      decimal(at(data, "strokes_per_bbl")).value_or(0));
  f.added << QStringLiteral("Mud Pump");
  co_await waitFor(360);
  co_return !f.c.isNull();
}

// The sheet's own figures, one at a time, each flashed as it is typed in.
QCoro::Task<bool> fillFields(Fill& f) {
  FieldFillNotifier& fills = FieldFillNotifier::instance();
  for (const Field& field : fields()) {
    if (!given(f.data, field.key)) continue;
    const QString key = QString::fromLatin1(field.key), value = fmt(at(f.data, field.key));
    co_await f.reveal(key, false);
    if (!f.c) co_return false;
    QString name = assistantAnswersTexts(f.l).vessioFieldName(key);
    if (name.isEmpty()) name = QString::fromLatin1(field.fallback);
    f.say(assistantAnswersTexts(f.l).vessioKsField(name, value));
    (f.c.data()->*field.setter)(value);
    f.c->calculateAnnularSections();
    co_await fills.flashField(key, value);
    co_await waitFor(90);
    if (!f.c) co_return false;
  }
  co_return true;
}

// The fields the assistant could not fill, marked on the page and given back in the answer.
Json markMissing(const Fill& f) {
  Json missingKeys = Json::array();
  if (at(f.data, "missing_fields").is_array())
    for (const Json& m : at(f.data, "missing_fields")) {
      missingKeys.push_back(m);
      FieldFillNotifier::instance().markMissing(FieldFillNotifier::normalizeFieldKey(textOf(m)));
    }
  return missingKeys;
}

QCoro::Task<bool> calculateSheet(Fill& f) {
  co_await f.reveal(QStringLiteral("calculate"), true);
  f.say(assistantAnswersTexts(f.l).vessioKsCalculating());
  co_await waitFor(180);
  if (!f.c || !f.mounted()) co_return false;
  if (f.view.calculate) f.view.calculate();
  co_await waitFor(180);
  co_await f.reveal(QStringLiteral("calculate"), true);
  f.say(assistantAnswersTexts(f.l).vessioKsDone());
  co_await waitFor(700);
  co_return !f.c.isNull();
}

Json replyOf(const Fill& f, const Json& missingKeys) {
  Json reply = Json::object();
  reply["status"] = "filled_and_calculated";
  Json sections = Json::array();
  for (const QString& s : f.added) sections.push_back(s.toStdString());
  reply["sections_added"] = sections;
  if (!f.skipped.isEmpty()) {
    Json names = Json::array();
    for (const QString& s : f.skipped) names.push_back(s.toStdString());
    reply["string_components_skipped"] =
        Json{{"components", names}, {"reason", "Each needs od, length and id or capacity_bbl_per_ft."}};
  }
  if (!missingKeys.empty()) reply["missing_field_keys"] = missingKeys;
  const Json summary = f.c->agentResultSummary();
  for (const auto& [k, v] : summary.items()) reply[k] = v;
  return reply;
}

}  // namespace

QCoro::Task<void> run(AgentActionPtr action, QPointer<AdvancedSurfaceSheetController> c, View view) {
  const Json data = action->data();
  const Json closed{{"error", "The kill sheet screen was closed."}};
  if (const auto why = wrongKind(data)) {
    action->respond(Json{{"error", why->toStdString()}});
    co_return;
  }
  if (!c) {
    action->respond(closed);
    co_return;
  }
  Fill f{data, c, view, l10n::stringsFor(view.screen.data()), {}, {}};
  if (!(co_await startFresh(f))) co_return action->respond(closed);
  FieldFillNotifier::instance().initFields(fillFieldList());
  if (const QString name = textOf(at(data, "well_name")).trimmed(); !name.isEmpty()) c->setWellName(name);
  if (const QString rig = textOf(at(data, "rig_name")).trimmed(); !rig.isEmpty()) c->setRigName(rig);
  if (!(co_await fillGeometry(f))) co_return action->respond(closed);
  if (!(co_await fillString(f))) co_return action->respond(closed);
  if (!(co_await fillPump(f))) co_return action->respond(closed);
  if (!(co_await fillFields(f))) co_return action->respond(closed);
  const Json missingKeys = markMissing(f);
  if (!(co_await calculateSheet(f))) co_return action->respond(closed);
  action->respond(replyOf(f, missingKeys));
}

}  // namespace advancedfill
