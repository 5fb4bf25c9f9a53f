/*
 * Checks a tool input from the model against the sources of the chat before it is used. check
 * converts units, refuses values that differ from what the user typed, and then walks the input: a
 * backed value stays, an unbacked number is replaced by a settled case, put to the model as a
 * choice, or left out and reported. The walk writes its findings into shared notes, and the notes
 * on defaults and rates are added afterwards from the cleaned input. The result is a DoorDecision
 * that holds either a refusal or an input with its notes.
 */
#include "agent/answers/input_parents.h"

#include "agent/bridge/tool_names.h"
#include "agent/bridge/action_names.h"
#include "agent/answers/screen_inputs.h"
#include "agent/answers/units_door.h"
#include "agent/bridge/agent_lookups.h"
#include "agent/checks/value_sources.h"
#include "core/units/pressure_gradient.h"
#include "core/utils/json.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Whether arrays and objects nest deeper than `limit` anywhere in the value, found without
// recursion (copying and walking a value are recursive).
bool nestedDeeperThan(const Json& value, int limit) {
  // Depth counts containers, with the root at 0: for a limit of 1, {"a":5} passes and {"a":{}}
  // does not. The stack holds pointers into the value, so nothing is copied.
  std::vector<std::pair<const Json*, int>> open{{&value, 0}};
  while (!open.empty()) {
    const auto [v, depth] = open.back();
    open.pop_back();
    if (!v->is_structured()) continue;
    if (depth >= limit) return true;
    for (const Json& child : *v) open.emplace_back(&child, depth + 1);
  }
  return false;
}

// Fields that choose, name or describe something; the walk keeps their values without looking for
// a source.
const QSet<QString>& passedFields() {
  // clang-format off
  static const QSet<QString> fields{"kind",        "mode",         "type",           "run_type",        "display",
                                    "action",      "calculation_type", "pump_type",   "formula_name",    "from_unit",
                                    "to_unit",     "screen",       "start_fresh",    "discard_current", "user_confirmed_values",
                                    "missing_fields", "context",   "title",          "name",            "system_name",
                                    "saved_name",  "description",  "status",         "order",           "case"};
  // clang-format on
  return fields;
}

// For these keys a typed value is compared even when the sent number stands elsewhere in the
// user's text. With "SIDPP 500, SICP 700" typed, 700 sent as the SIDPP would otherwise pass,
// because the user did write 700.
const QSet<QString>& comparedKeys() {
  static const QSet<QString> keys{"sidpp", "sicp", "tvd", "md",  "mw",       "omw",
                                  "cmw",   "kmw",  "lot", "scr", "pit_gain", "spm"};
  return keys;
}

QString printed(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return QString::fromStdString(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The lists exist from the start, so later code can append and loop without testing for the key;
// "demo" and "kmw_per_100_psi_sidpp" are added only when they apply.
Json emptyNotes() {
  Json n = Json::object();
  for (const char* key : {"assumed", "estimate", "still_needed", "how_result_moves", "converted_by_the_app"})
    n[key] = Json::array();
  return n;
}

// The tolerance is absolute: 9.625 and 9.6254 count as one value, 9.625 and 9.626 do not.
bool sameNumber(double a, double b) { return std::abs(a - b) <= 0.0005; }

// The walk of the input, with what it needs from the call.
struct Walk {
  const ScreenInputs& rules;
  DoorContext& ctx;
  Json& notes;
  // The first choice to put to the model; once it is set, check refuses the call with it.
  std::optional<Json> pending;

  // Without sources no number counts as backed.
  bool sourced(double v) const { return ctx.sources && ctx.sources->hasNumber(v); }

  // Only backed numbers are handed on, so that the search for cases does not rest on a neighbour
  // that is itself unproven.
  QHash<QString, double> siblingsOf(const Json& map) const {
    QHash<QString, double> s;
    for (auto it = map.begin(); it != map.end(); ++it)
      if (it->is_number() && sourced(it->get<double>())) s[QString::fromStdString(it.key())] = it->get<double>();
    return s;
  }

  // A reading field gets no cases, so an unbacked value for it ends up in still_needed instead of
  // being estimated.
  QList<ValueCase> casesOf(const QString& field, const QHash<QString, double>& siblings) const {
    if (rules.readingFields.contains(field) || !ctx.cases) return {};
    return ctx.cases->forField(field, siblings);
  }

  void assume(const QString& field, const ValueCase& c) {
    notes["assumed"].push_back(
        Json{{"field", field.toStdString()}, {"value", c.value}, {"from", c.from.toStdString()}});
  }

  // The case to take without asking: one case, several that agree, or the user's own.
  static std::optional<ValueCase> settled(const QList<ValueCase>& cases) {
    // Cases of 9.5 and 9.5002 agree, and the first is taken. With 9.5 and 10 the first own case
    // wins; when there is none, the caller has to offer the choice.
    if (cases.isEmpty()) return std::nullopt;
    bool agree = true;
    for (const ValueCase& c : cases) agree = agree && sameNumber(c.value, cases.first().value);
    if (agree) return cases.first();
    for (const ValueCase& c : cases)
      if (c.isOwn()) return c;
    return std::nullopt;
  }

  // The cases are recorded for each field that gets here, so that visit can recognise one of them
  // in a later call, but only the first field is put to the model: one question per refusal.
  void offer(const QString& field, const QList<ValueCase>& cases) {
    if (ctx.offered) (*ctx.offered)[field] = cases;
    if (pending) return;
    Json list = Json::array();
    for (const ValueCase& c : cases) list.push_back(c.toJson());
    Json r = Json::object();
    r["status"] = "choose_case";
    r["nothing_was_filled"] = true;
    r["choose_case"] = Json{{"field", field.toStdString()}, {"cases", list}};
    r["you_must_now"] =
        ("Say in one line which case fits this job best and why, then call again with that case's value for " + field +
         ". Never a value of your own.")
            .toStdString();
    pending = r;
  }

  // A field can come up several times, for example once per row, and is listed once.
  void needed(const QString& field) {
    for (const Json& f : notes["still_needed"])
      if (f == field.toStdString()) return;
    notes["still_needed"].push_back(field.toStdString());
  }

  // The new value, or none to leave the entry out.
  std::optional<Json> visit(const Json& v, const QString& n, const QHash<QString, double>& siblings, bool inRows,
                            int depth) {
    if ((v.is_object() || v.is_array()) && depth >= InputParents::kMaxDepth) return v;
    if (v.is_object()) {
      // Taken from the object as it was sent, before its entries are replaced, so the order of the
      // keys does not change what counts as a sibling.
      const QHash<QString, double> own = siblingsOf(v);
      Json out = Json::object();
      for (auto it = v.begin(); it != v.end(); ++it)
        if (auto kept = visit(*it, QString::fromStdString(it.key()), own, inRows, depth + 1))
          out[it.key()] = std::move(*kept);
      return out;
    }
    if (v.is_array()) {
      // Items keep the name of their array, so the numbers of a list under "mw" are judged as that
      // field, and what lies below "rows" stays marked as row data. An item left out shortens the
      // list, so later positions can shift.
      const bool rows = inRows || n == u"rows";
      Json out = Json::array();
      for (const Json& item : v)
        if (auto kept = visit(item, n, siblings, rows, depth + 1)) out.push_back(std::move(*kept));
      return out;
    }
    if (v.is_null() || v.is_boolean()) return v;
    // With fromEngine set, the values below "rows" are kept without a search for their source.
    if (passedFields().contains(n) || rules.freeFields.contains(n) || (ctx.fromEngine && inRows)) return v;
    if ((v.is_string() && QString::fromStdString(v.get<std::string>()).trimmed().isEmpty()) ||
        !(v.is_number() || v.is_string()))
      return v;
    // A number that matches a case offered earlier is taken as the model's choice and noted as an
    // estimate. This stands before the source check, so the choice is noted even when the same
    // number also has a source. The value of the case is returned, not the one sent: 9.6254 for an
    // offered 9.625 becomes 9.625.
    if (v.is_number() && ctx.offered) {
      const double x = v.get<double>();
      const QList<ValueCase> offered = ctx.offered->value(n);
      for (const ValueCase& c : offered) {
        if (!sameNumber(c.value, x)) continue;
        Json others = Json::array();
        // Compared by address, so another case with an equal value still appears among the others.
        for (const ValueCase& o : offered)
          if (&o != &c) others.push_back(o.toJson());
        notes["estimate"].push_back(Json{{"field", n.toStdString()},
                                         {"value", c.value},
                                         {"from", (c.from + QStringLiteral(" (") + c.label + u')').toStdString()},
                                         {"others", others}});
        return Json(c.value);
      }
    }
    if (v.is_number()) {
      if (sourced(v.get<double>())) return v;
    } else {
      const QString text = QString::fromStdString(v.get<std::string>());
      if (ctx.sources && ctx.sources->hasText(text)) return v;
      const auto numbers = ValueSources::numbersIn(ValueSources::westernDigits(text));
      // Starting from a non-empty list keeps text without numbers from counting as proven here.
      // When the text as a whole has no source, each number in it needs one.
      bool all = !numbers.isEmpty();
      for (const WrittenNumber& w : numbers) all = all && sourced(w.value);
      if (all) return v;
    }
    // An unproven label or setting is dropped without a note and without a search for cases.
    if (rules.labelFields.contains(n) || rules.settingFields.contains(n)) return std::nullopt;
    if (v.is_string() && ValueSources::numbersIn(QString::fromStdString(v.get<std::string>())).isEmpty()) return v;
    // A settled case replaces the value and is noted as assumed. Otherwise the entry is left out,
    // and the field is either reported as needed or offered as a choice.
    const QList<ValueCase> cases = casesOf(n, siblings);
    if (const auto take = settled(cases)) {
      assume(n, *take);
      return Json(take->value);
    }
    if (cases.isEmpty()) needed(n);
    else offer(n, cases);
    return std::nullopt;
  }
};

// What the trip sheet fills in for a component the model left without a unit length or
// units per row: the app's own figure, or the one the user saved in the trip settings.
template <typename AssumedHas>
void addTripDefaults(const Json& input, Json& notes, const AssumedHas& assumedHas) {
  // Only notes are written here; the components stay as they are. Without a lookup or a component
  // list there is nothing to report.
  const TripComponentLookup& reader = AgentLookups::tripComponent();
  const Json* data = json::object(input, "data");
  const Json* components = data ? json::list(*data, "components") : nullptr;
  if (!reader || !components) return;
  auto holdsAny = [](const Json& map, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
      if (map.contains(k)) return true;
    return false;
  };
  for (const Json& map : *components) {
    if (!map.is_object()) continue;
    const std::optional<TripComponentDefaults> c = reader(map);
    if (!c) continue;
    if (!holdsAny(map, {"unit_length_ft", "stand_length_ft", "average_length"}) && !assumedHas("unit_length_ft")) {
      // The origin is told from the figure itself: 93 for a component in stands and 40 for the
      // others read as the app's default, so a saved setting of the same length is named the
      // default too.
      const bool appDefault = c->unitLength == (c->inStands ? 93.0 : 40.0);
      notes["assumed"].push_back(Json{{"field", "unit_length_ft"},
                                      {"value", c->unitLength},
                                      {"from", appDefault ? "the app's default" : "your saved trip setting"}});
    }
    if (!holdsAny(map, {"per_row", "row_units", "sequence"}) && !assumedHas("per_row")) {
      notes["assumed"].push_back(
          Json{{"field", "per_row"},
               {"value", c->perRow},
               {"from", c->perRow == c->kindPerRow ? "the app's default" : "your saved trip setting"}});
    }
  }
}

void addDefaults(const QString& tool, const Json& input, Json& notes, const QStringList& userTexts) {
  auto assumedHas = [&](const char* field) {
    for (const Json& a : notes["assumed"])
      if (a.is_object() && a.value("field", std::string()) == field) return true;
    return false;
  };
  const Json* d = json::object(input, "known_fields");
  if (!d) d = json::object(input, "data");
  if (d) {
    const FactsLedger ledger = FactsLedger::fromUserTexts(userTexts);
    // Equal depths, such as a TVD and an MD of 10000, are noted as the vertical-well default
    // unless the user gave the TVD or a note for it exists. The comparison is exact, so 10000 and
    // 9999.9 give no note.
    for (const auto& [first, second] : {std::pair{"tvd", "md"}, std::pair{"shoe_tvd", "shoe_md"}}) {
      const auto a = d->find(first), b = d->find(second);
      if (a == d->end() || b == d->end() || !a->is_number() || !b->is_number() || a->get<double>() != b->get<double>())
        continue;
      if (ledger.answerFor(QString::fromLatin1(first)) || assumedHas(first)) continue;
      notes["assumed"].push_back(
          Json{{"field", first}, {"value", *a}, {"from", "the app's default (a vertical well: TVD = MD)"}});
    }
  }
  if (tool == agenttools::performAction && json::text(input, "action") == agentactions::fillTripSheet)
    addTripDefaults(input, notes, assumedHas);
  if (tool == agenttools::mudPump) {
    const auto type = json::text(input, "calculation_type");
    // A missing calculation type counts as pump output, so the pump defaults are noted for it as
    // well.
    if (!type || *type == u"pump_output") {
      if (!input.contains("pump_type"))
        notes["assumed"].push_back(Json{{"field", "pump_type"}, {"value", "triplex"}, {"from", "the app's default"}});
      if (!input.contains("pump_efficiency_pct")) {
        // The noted efficiency follows the pump type: 90 for "duplex" in any letter case, 97 for
        // anything else, a missing type included.
        const bool duplex =
            json::text(input, "pump_type").value_or(QString()).compare(u"duplex", Qt::CaseInsensitive) == 0;
        notes["assumed"].push_back(
            Json{{"field", "pump_efficiency_pct"}, {"value", duplex ? 90 : 97}, {"from", "the app's default"}});
      }
    }
  }
}

// How the kill mud weight moves with the SIDPP still needed, by the app's own gradient
// constant (the one the kill sheet uses), so the rate agrees with the sheet.
void addMoves(const QString& tool, const Json& input, Json& notes) {
  // Reads still_needed, so it has to run after the walk and the engine fields have filled that
  // list.
  if (tool != agenttools::navigateAndFill) return;
  bool needsSidpp = false;
  for (const Json& f : notes["still_needed"]) needsSidpp = needsSidpp || f == "sidpp";
  if (!needsSidpp) return;
  const double g = PressureGradient::current();
  const Json* known = json::object(input, "known_fields");
  const auto tvd = known ? json::real(*known, "tvd") : std::nullopt;
  if (tvd && *tvd > 0 && g > 0) {
    // With a gradient of 0.052 and a TVD of 10000 ft, g × TVD is 520 and r is 100 / 520 = 0.1923,
    // which the sentence prints as 0.19. The condition above keeps a zero TVD or gradient out of
    // the division.
    const double r = 100.0 / (g * *tvd);
    notes["kmw_per_100_psi_sidpp"] = ValueSources::roundTo(r, 3);
    const Json& raw = (*known)["tvd"];
    // Prints the TVD in the form it was sent: the integer 10000 as 10000, the real 10000.0 as
    // 10000.0, and 10000.5 as 10000.5.
    const QString tvdText = raw.is_number_integer()    ? QString::number(raw.get<qint64>())
                            : *tvd == std::floor(*tvd) ? QString::number(*tvd, 'f', 1)
                                                       : QString::number(*tvd, 'g', 15);
    notes["how_result_moves"].push_back(("Kill mud weight rises " + QString::number(r, 'f', 2) +
                                         " ppg for each 100 psi of SIDPP (TVD " + tvdText + " ft).")
                                            .toStdString());
  } else {
    notes["how_result_moves"].push_back(("Kill mud weight rises by SIDPP ÷ (" + QString::number(g, 'g', 6) +
                                         " × TVD) ppg; it cannot be worked out without SIDPP.")
                                            .toStdString());
  }
}

}  // namespace

// A decision that carries no refusal answers false. The accessors below fall back to static
// values, so each returns a valid reference whichever kind of decision it is called on.
bool DoorDecision::refused() const { return refusal_ && !refusal_->is_null(); }
const Json& DoorDecision::refusal() const {
  static const Json none;
  return refusal_ ? *refusal_ : none;
}
const Json& DoorDecision::input() const {
  static const Json none = Json::object();
  return input_ ? *input_ : none;
}
const Json& DoorDecision::notes() const {
  static const Json none = emptyNotes();
  return notes_ ? *notes_ : none;
}

// A lone "test" or "sample" is not enough, so "leak-off test 500 psi" does not match while "test
// data" does. The lookahead after "demo" and the words beside it keeps a name such as "Demo-1"
// from matching.
bool InputParents::isDemo(const QString& text) {
  static const QRegularExpression demo(
      QString::fromUtf8(
          R"(\b(demo|dummy|fake|made[- ]up|make[- ]believe)\b(?!\s*[-–]\s*\w)|\btest\s+(data|values?|numbers?|figures?|inputs?)\b|\b(sample|example)\s+(data|values?|numbers?|figures?|inputs?|tall(y|ies)|kill ?sheets?|sheets?|strings?|wells?|bhas?|readings?)\b|(بيانات|قيم|أرقام|ارقام|ارقاما|أرقاما)\s+(تجريبية|وهمية|افتراضية)|تجريبي[ةه]?\s+(لل)?(بيانات|قيم)|وهمي|ديمو)"),
      QRegularExpression::CaseInsensitiveOption);
  return demo.match(text).hasMatch();
}

QHash<QString, Fact> InputParents::typedValues(const QString& tool, const QStringList& userTexts) {
  QHash<QString, Fact> out;
  const ScreenInputs* rules = ScreenInputs::of(tool);
  // A tool without rules or aliases has no typed values, which leaves typedDifferences nothing to
  // compare.
  if (!rules || rules->aliases.isEmpty()) return out;
  const FactsLedger ledger = FactsLedger::fromUserTexts(userTexts);
  for (const auto& [field, words] : rules->aliases) {
    // The alias words are turned into fact keys, because the ledger's facts are matched by key and
    // not by their wording.
    QSet<QString> keys;
    for (const QString& w : words) keys.insert(Fact::keyOf(w));
    for (const Fact& f : ledger.facts())
      if (keys.contains(f.key())) out[field] = f;  // the latest given wins
  }
  return out;
}

namespace {

// Walks the input with the nearest key as the field name and adds one line for each value that
// departs from the typed one. Fields without a typed value are skipped.
void differences(const Json& v, const QString& field, const QHash<QString, Fact>& typed, const ValueSources& users,
                 QStringList& out, int depth) {
  if ((v.is_object() || v.is_array()) && depth >= InputParents::kMaxDepth) return;
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it)
      differences(*it, QString::fromStdString(it.key()), typed, users, out, depth + 1);
    return;
  }
  if (v.is_array()) {
    for (const Json& item : v) differences(item, field, typed, users, out, depth + 1);
    return;
  }
  if (!(v.is_number() || v.is_string())) return;
  const auto fact = typed.constFind(field);
  if (fact == typed.constEnd()) return;
  if (v.is_number() && !std::isfinite(v.get<double>())) return;
  const QString sent = printed(v);
  // Outside comparedKeys, a number found anywhere in the user's text is let through; only one the
  // user did not write is compared.
  const bool counts = comparedKeys().contains(fact->key()) || !users.hasNumber(sent);
  if (!counts) return;
  bool same = false;
  // Units are tried first, since a value can equal the typed one although its number differs.
  if (const auto kind = UnitsDoor::kindOfField(field); kind && UnitsDoor::sameInUnits(*fact, *kind, v)) same = true;
  if (!same) {
    // A typed value without a number gives no amount to contradict, so it counts as the same.
    if (ValueSources::numbersIn(ValueSources::westernDigits(fact->value)).isEmpty()) {
      same = true;
    } else {
      // A temporary ValueSources holding only the sent value, so that the typed number is matched
      // by the same rules as in the other source checks.
      ValueSources only;
      only.addUser(sent);
      same = only.hasNumber(fact->value);
    }
  }
  if (!same)
    out << QStringLiteral("the user typed ") + fact->printed() + QStringLiteral("; you sent ") + sent +
               QStringLiteral(" for ") + field;
}

}  // namespace

QStringList InputParents::typedDifferences(const QString& tool, const Json& input, const QStringList& userTexts) {
  const QHash<QString, Fact> typed = typedValues(tool, userTexts);
  if (typed.isEmpty()) return {};
  ValueSources users;
  for (const QString& t : userTexts) users.addUser(t);
  QStringList out;
  differences(input, QString(), typed, users, out, 0);
  return out;
}

DoorDecision InputParents::check(const QString& tool, const Json& input, DoorContext& ctx) {
  auto decision = [](const Json& in, const Json& notes) {
    DoorDecision d;
    d.input_ = std::make_shared<const Json>(in);
    d.notes_ = std::make_shared<const Json>(notes);
    return d;
  };
  auto refusal = [](const Json& r) {
    DoorDecision d;
    d.refusal_ = std::make_shared<const Json>(r);
    return d;
  };
  // No parsed input nests past the parser's depth; a value that does is refused before it
  // is copied, which would take a stack frame per level.
  if (nestedDeeperThan(input, json::kMaxDepth))
    return refusal(Json{{"error", "input_nested_too_deep"}, {"nothing_was_filled", true}});
  const ScreenInputs* rules = ScreenInputs::of(tool);
  Json notes = emptyNotes();
  // A tool without rules is let through with its input unchanged and empty notes.
  if (!rules) return decision(input, notes);

  const QHash<QString, Fact> typed = typedValues(tool, ctx.userTexts);
  QStringList conversions, converted;
  // Converted before the comparison and the walk, so that both judge the values that will be
  // passed on.
  const Json input2 = UnitsDoor::convert(input, typed, conversions, converted);
  for (const QString& c : conversions) notes["converted_by_the_app"].push_back(c.toStdString());
  // The converted values are registered as the user's own; otherwise the walk could treat a number
  // typed in another unit as one without a source.
  if (ctx.sources)
    for (const QString& c : converted) ctx.sources->addUser(c);

  // One difference refuses the whole call. This stands before the demo test, so asking for demo
  // data does not lift the comparison with typed values.
  if (const QStringList diffs = typedDifferences(tool, input2, ctx.userTexts); !diffs.isEmpty()) {
    Json list = Json::array();
    for (const QString& d : diffs) list.push_back(d.toStdString());
    return refusal(
        Json{{"error", "differs_from_what_the_user_typed"},
             {"nothing_was_filled", true},
             {"differences", list},
             {"you_must_now",
              (diffs.join(QStringLiteral("; ")) + ". Send the user's value; nothing was filled.").toStdString()}});
  }

  // Looks at the last three user texts: with five, i runs from 2 to 4; with one, 1 - 3 is negative
  // and max brings it to 0. A match returns the converted input without the walk, so made-up
  // values are not dropped.
  for (qsizetype i = std::max<qsizetype>(0, ctx.userTexts.size() - 3); i < ctx.userTexts.size(); ++i)
    if (isDemo(ctx.userTexts[i])) {
      notes["demo"] = true;
      return decision(input2, notes);
    }

  Walk walk{*rules, ctx, notes, std::nullopt};
  Json cleaned = walk.visit(input2, QString(), {}, false, 0).value_or(Json::object());

  // k points into cleaned, so a value written through it becomes part of the input that is
  // returned.
  Json* k = cleaned.is_object() && cleaned.contains("known_fields") && cleaned["known_fields"].is_object()
                ? &cleaned["known_fields"]
                : &cleaned;
  if (k->is_object()) {
    // A listed field that the cleaned input lacks gets the same outcomes as in the walk: filled
    // from a settled case, reported as needed, or offered. One that is present is left alone.
    for (const QString& f : ctx.engineUnsourced) {
      if (k->contains(f.toStdString())) continue;
      const QList<ValueCase> cases = walk.casesOf(f, walk.siblingsOf(*k));
      if (const auto take = Walk::settled(cases)) {
        (*k)[f.toStdString()] = take->value;
        walk.assume(f, *take);
      } else if (cases.isEmpty()) {
        walk.needed(f);
      } else {
        walk.offer(f, cases);
      }
    }
  }
  // Tested after the loop, so the cases of the other open fields are recorded too before the call
  // is refused. The notes gathered so far are not part of the refusal.
  if (walk.pending) return refusal(*walk.pending);
  // Both calls read the cleaned input, so a value the walk left out is not treated as given.
  addDefaults(tool, cleaned, notes, ctx.userTexts);
  addMoves(tool, cleaned, notes);
  return decision(cleaned, notes);
}
