#include "features/trip_sheet/services/trip_agent_fill.h"

#include "agent/bridge/app_screens.h"
#include "core/utils/json.h"
#include "core/utils/number_parser.h"
#include "features/trip_sheet/models/trip_pieces.h"
#include "features/trip_sheet/services/trip_prefs.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

const Json* at(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  const auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}
bool present(const Json& j, const char* key) {
  const Json* v = at(j, key);
  return v && !v->is_null();
}
// The first key that is present and not null, else the second.
const Json* either(const Json& j, const char* a, const char* b) { return present(j, a) ? at(j, a) : at(j, b); }

// Halves away from zero, into int range.
int roundInt(double x) { return static_cast<int>(std::clamp(std::round(x), -1e9, 1e9)); }

bool matches(const QString& text, const char* pattern) {
  return QRegularExpression(QString::fromUtf8(pattern)).match(text).hasMatch();
}

TripDocumentP withTextField(const TripDocumentP& d, const char* key, const QString& v) {
  return d->with([&](TripDocument& x) {
    const QString k = QString::fromLatin1(key);
    if (k == "country") x.country = v;
    else if (k == "well_name") x.wellName = v;
    else if (k == "rig_name") x.rigName = v;
    else if (k == "date") x.date = v;
    else if (k == "remarks" || k == "comments") x.comments = v;
    else if (k == "reason") x.reason = v;
    else if (k == "hole_size") x.holeSize = v;
    else if (k == "last_casing") x.lastCasing = v;
    else if (k == "mud_type") x.mudType = v;
    else if (k == "slug") x.slug = v;
    else if (k == "driller") x.driller = v;
    else if (k == "toolpusher") x.toolpusher = v;
  });
}

}  // namespace

std::optional<double> TripAgentFill::number(const Json* v) {
  if (!v || v->is_null()) return std::nullopt;
  std::optional<double> out;
  if (v->is_number()) out = v->get<double>();
  else if (v->is_string()) out = NumberParser::parse(QString::fromStdString(v->get<std::string>()));
  if (out && !std::isfinite(*out)) return std::nullopt;  // "1e400" is no figure
  return out;
}

std::optional<QString> TripAgentFill::text(const Json* v) {
  if (!v || v->is_null()) return std::nullopt;
  const QString t =
      (v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString::fromStdString(v->dump())).trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

std::optional<TripUnit> TripAgentFill::unit(const Json* v) {
  const QString t = text(v).value_or(QString()).toLower();
  if (t.startsWith(QLatin1Char('j'))) return TripUnit::joint;
  if (t.startsWith(QLatin1Char('s'))) return TripUnit::stand;
  return std::nullopt;
}

std::optional<TripJobType> TripAgentFill::jobType(const Json* v) {
  const QString t = text(v).value_or(QString()).toLower();
  if (t.isEmpty()) return std::nullopt;
  if (const auto named = tripByName<TripJobType>(t)) return named;
  auto has = [&](const char* w) { return t.contains(QLatin1String(w)); };
  if (has("wiper") || has("short") || has("check")) return TripJobType::wiper;
  if (has("strip")) return TripJobType::stripping;
  if (has("liner")) return TripJobType::liner;
  if (has("casing") || has("csg")) return TripJobType::casing;
  if (has("tubing") || has("workover")) return TripJobType::tubing;
  if (has("rih") || has("run in")) return TripJobType::rih;
  if (has("pooh") || has("pull")) return TripJobType::pooh;
  return std::nullopt;
}

std::optional<TripComponentP> TripAgentFill::component(const Json& m) {
  std::optional<QString> name = text(at(m, "name"));
  if (!name) name = text(at(m, "component_type"));
  if (!name) return std::nullopt;
  const QString kindWords = text(either(m, "kind", "component_type")).value_or(QString());
  const TripComponentKind kind = TripComponentKindDefaults::guess(kindWords + QLatin1Char(' ') + *name);
  const double od = number(at(m, "od")).value_or(0);
  const double id = number(either(m, "id", "inner_id")).value_or(0);
  const std::optional<double> weight = number(at(m, "weight"));
  TripUnit u = unit(at(m, "unit"))
                   .value_or(kind == TripComponentKind::casing || kind == TripComponentKind::tubing ? TripUnit::joint
                                                                                                    : TripUnit::stand);
  const std::optional<double> avg = number(at(m, "average_length"));
  const int perStand = std::clamp(roundInt(number(at(m, "joints_per_stand")).value_or(3)), 1, 1000);

  // Counts past the most pieces a component carries are refused, not planned.
  auto countOf = [](double c) -> std::optional<int> {
    if (c > TripPieces::kMaxPieces) return std::nullopt;
    return std::max(0, roundInt(c));
  };
  std::vector<TripPieces::Block> blocks;
  double total = 0;
  std::optional<double> firstCount;
  if (const Json* seq = at(m, "sequence"); seq && seq->is_array()) {
    for (const Json& e : *seq) {
      if (e.is_object()) {
        const bool joint = text(at(e, "type")).value_or(QString()).toLower() == QLatin1String("joint");
        const double c = number(at(e, "count")).value_or(0);
        const auto n = countOf(c);
        if (!n) return std::nullopt;
        blocks.push_back({joint ? TripUnit::joint : TripUnit::stand, *n});
        total += c;
        if (!firstCount) firstCount = c;
        if (joint) u = TripUnit::joint;
      } else if (e.is_number()) {
        const double c = e.get<double>();
        if (!std::isfinite(c)) continue;
        total += c;
        if (!firstCount) firstCount = c;
      }
    }
  }
  const std::optional<double> stands = number(at(m, "stands")), joints = number(at(m, "joints"));
  if (stands && joints && *joints > 0) {
    const auto s = countOf(*stands), j = countOf(*joints);
    if (!s || !j) return std::nullopt;
    blocks = {{TripUnit::stand, *s}, {TripUnit::joint, *j}};
  }
  if (stands) {
    u = TripUnit::stand;
    total = *stands;
  } else if (joints) {
    u = TripUnit::joint;
    total = *joints;
  }
  if (total > TripPieces::kMaxPieces) return std::nullopt;
  int pieces = 0;
  for (const auto& b : blocks) pieces += b.count * (b.unit == TripUnit::stand ? perStand : 1);
  if (pieces > TripPieces::kMaxPieces) return std::nullopt;

  double unitLength = 0;
  if (const auto l = number(either(m, "unit_length_ft", "stand_length_ft"))) unitLength = *l;
  else if (avg) unitLength = u == TripUnit::stand ? *avg * perStand : *avg;
  else unitLength = TripPrefs::cachedUnitLength(kind, u);
  double length = 0;
  if (const auto l = number(either(m, "length_ft", "length"))) length = *l;
  else if (total > 0) length = total * unitLength;

  double steel = 0;
  if (const auto s = number(either(m, "steel_displacement", "displacement_dry"))) steel = *s;
  else if (weight) steel = *weight / 2747;
  else if (od > id) steel = (od * od - id * id) / 1029.4;
  // A closed-end figure of 0 or less is no figure: the steel and the bore give it instead.
  const double closed = number(either(m, "closed_end_displacement", "displacement_wet")).value_or(0.0);

  std::optional<double> perRowFigure = number(either(m, "per_row", "row_units"));
  if (!perRowFigure) perRowFigure = firstCount;

  QString shownName = *name;
  if (const auto size = text(at(m, "size")); size && !name->contains(QLatin1Char('"')))
    shownName = (*size + QLatin1Char(' ') + *name).trimmed();

  TripComponent c = TripComponent::ofKind(shownName, kind, steel, unitLength);
  c.od = od;
  c.innerDiameter = id;
  c.weight = weight;
  c.closedEndDisplacement = closed > 0 ? closed : TripComponent::closedEndFrom(steel, id);
  c.length = length;
  c.unit = u;
  c.unitLength = unitLength;
  if (perRowFigure) c.rowUnits = std::clamp(roundInt(*perRowFigure), 1, TripPieces::kMaxPieces);
  c.steelKnown = true;
  c.closedEndKnown = true;
  TripComponentP made = TripComponent::make(std::move(c));
  if (TripPieces::mixed(blocks) && !present(m, "length_ft")) {
    const double joint = avg ? *avg : u == TripUnit::stand ? unitLength / perStand : unitLength;
    const int rowUnits = made->rowUnits;
    made = TripPieces::withBlocks(made, blocks, perStand, joint);
    made = made->with([&](TripComponent& x) { x.rowUnits = rowUnits; });
  }
  return made;
}

TripAgentFill TripAgentFill::read(const Json& request, const TripDocument& d) {
  TripAgentFill f;
  for (const char* key : {"country", "well_name", "rig_name", "date", "remarks", "comments", "reason", "hole_size",
                          "last_casing", "mud_type", "slug", "driller", "toolpusher"}) {
    const auto v = text(at(request, key));
    if (!v) continue;
    const QString k = QString::fromLatin1(key);
    const char* field = k == "country"                      ? "general_info.country"
                        : k == "well_name"                  ? "general_info.well_name"
                        : k == "rig_name"                   ? "general_info.rig_name"
                        : k == "date"                       ? "general_info.date"
                        : k == "remarks" || k == "comments" ? "general_info.remarks"
                        : k == "reason"                     ? "trip.reason"
                        : k == "hole_size"                  ? "trip.hole"
                        : k == "last_casing"                ? "trip.shoe"
                        : k == "mud_type" || k == "slug"    ? "trip.mud"
                                                            : "trip.crew";
    f.steps.push_back(
        {QString::fromLatin1(field), [key, v](const TripDocumentP& doc) { return withTextField(doc, key, *v); }});
  }
  if (const auto v = number(at(request, "mud_weight_ppg")))
    f.steps.push_back(
        {"trip.mud", [v](const TripDocumentP& doc) { return doc->with([&](TripDocument& x) { x.mudWeight = v; }); }});
  if (const auto v = number(at(request, "shoe_depth_ft")))
    f.steps.push_back(
        {"trip.shoe", [v](const TripDocumentP& doc) { return doc->with([&](TripDocument& x) { x.shoeDepth = v; }); }});
  if (const auto v = number(at(request, "start_depth_ft")))
    f.steps.push_back({"trip.depths", [v](const TripDocumentP& doc) {
                         return doc->with([&](TripDocument& x) { x.startDepth = v; });
                       }});
  if (const auto v = number(at(request, "end_depth_ft")))
    f.steps.push_back(
        {"trip.depths", [v](const TripDocumentP& doc) { return doc->with([&](TripDocument& x) { x.endDepth = v; }); }});
  // A negative tolerance would judge every interval as an alarm: not taken.
  if (const auto v = number(at(request, "tolerance_bbl")); v && *v >= 0)
    f.steps.push_back({"trip.tolerance", [v](const TripDocumentP& doc) {
                         return doc->with([&](TripDocument& x) { x.tolerance = *v; });
                       }});
  if (const auto v = number(at(request, "open_hole_units"))) {
    const int units = std::clamp(roundInt(*v), 0, TripPieces::kMaxPieces);
    f.steps.push_back({"trip.rows", [units](const TripDocumentP& doc) {
                         return doc->with([&](TripDocument& x) { x.openHoleUnits = units; });
                       }});
  }

  std::optional<TripJobType> job = jobType(at(request, "job_type"));
  if (present(request, "job_type") && !job) f.errors << QStringLiteral("job_type");
  if (!job && present(request, "operation"))
    job = text(at(request, "operation")).value_or(QString()).toLower() == QLatin1String("rih") ? TripJobType::rih
                                                                                               : TripJobType::pooh;
  if (job) {
    const TripJobType j = *job;
    f.steps.push_back({"config.operation", [j](const TripDocumentP& doc) {
                         return doc->with([&](TripDocument& x) {
                           x.jobType = j;
                           x.firstDirection.reset();
                         });
                       }});
  }

  const std::optional<QString> modeText = text(either(request, "mode", "condition"));

  const auto capacity = number(either(request, "tank_capacity", "trip_tank_capacity_bbl"));
  const auto empty = number(at(request, "tank_empty_limit"));
  const auto full = number(at(request, "tank_full_limit"));
  if (capacity || empty || full) {
    f.steps.push_back(
        {"tank.limits", [capacity, empty, full](const TripDocumentP& doc) {
           const TripTank& tank = doc->activeTripTank();
           const auto fullLimit = full ? full : capacity ? std::optional<double>(*capacity - 2) : tank.fullLimit;
           const TripTank changed =
               tank.withLimits(capacity ? capacity : tank.capacity, empty ? empty : tank.emptyLimit, fullLimit);
           return doc->with([&](TripDocument& x) {
             std::vector<TripTank> tanks = doc->tripTanks.copy();
             for (TripTank& t : tanks)
               if (t.id == tank.id) t = changed;
             x.tripTanks = FixedList<TripTank>(std::move(tanks));
           });
         }});
  }

  std::vector<TripComponentP> asked;
  if (const Json* list = at(request, "components"); list && list->is_array())
    for (const Json& e : *list) {
      if (!e.is_object()) continue;
      if (auto c = component(e)) asked.push_back(*c);
      else f.errors << QStringLiteral("components");
    }
  std::vector<TripComponentP> fromString;
  const Json* stringList = at(request, "_string_components");
  const bool stringGiven = stringList && stringList->is_array() && !stringList->empty();
  if (stringGiven) {
    for (const Json& e : *stringList) {
      if (!e.is_object()) continue;
      try {
        fromString.push_back(TripComponent::fromJson(e));
      } catch (const TripReadError&) {
        f.errors << QStringLiteral("components");
      }
    }
    f.steps.push_back({"components.list", [fromString](const TripDocumentP& doc) {
                         return doc->with(
                             [&](TripDocument& x) { x.components = FixedList<TripComponentP>(fromString); });
                       }});
  }
  if (!asked.empty()) {
    f.steps.push_back({"components.list", [asked](const TripDocumentP& doc) {
                         std::vector<TripComponentP> all(asked.rbegin(), asked.rend());
                         for (const auto& c : doc->components) all.push_back(c);
                         return doc->with(
                             [&](TripDocument& x) { x.components = FixedList<TripComponentP>(std::move(all)); });
                       }});
  }

  if (modeText) f.startMode = modeText->toLower().startsWith(QLatin1Char('w')) ? TripMode::wet : TripMode::dry;
  if (f.startMode) {
    const TripMode mode = *f.startMode;
    f.steps.push_back({"config.condition", [mode](const TripDocumentP& doc) {
                         return doc->with([&](TripDocument& x) { x.firstMode = mode; });
                       }});
  }
  f.tankStart = number(either(request, "initial_trip_tank_volume", "trip_tank_start_bbl"));
  // A starting level above what the tank holds is named and left out.
  const auto tankHolds = capacity ? capacity : d.activeTripTank().capacity;
  if (f.tankStart && tankHolds && *f.tankStart > *tankHolds) {
    f.errors << QStringLiteral("initial_trip_tank_volume");
    f.tankStart.reset();
  }
  if (f.startMode || f.tankStart) {
    const auto mode = f.startMode;
    const auto level = f.tankStart;
    f.steps.push_back({"tank.level", [mode, level](const TripDocumentP& doc) {
                         if (doc->rows.empty()) return doc;
                         const TripRowP base = doc->rows[0]->with([&](TripRow& r) {
                           if (mode) r.mode = *mode;
                           if (level) r.tripTank = level;
                         });
                         return doc->with([&](TripDocument& x) { x.rows = doc->rows.replaced(0, base); });
                       }});
  }
  f.startsSheet = !asked.empty() || stringGiven || !d.components.empty();
  f.resetsRows = job.has_value() || f.startMode.has_value() || !asked.empty() || stringGiven;
  return f;
}

Json TripAgentFill::withRequest(const Json& request, const QString& message) {
  Json r = request.is_object() ? request : Json::object();
  const QString m = message.toLower();
  const bool runIn = matches(m, "\\brih\\b|\\brun(ning)? in\\b|\\btrip(ping)? in\\b");
  const bool pullOut = matches(m, "\\bpooh\\b|\\bpull(ing)? out\\b|\\btrip(ping)? out\\b");
  const bool known = runIn != pullOut;
  const bool hasJob = present(r, "job_type"), hasOp = present(r, "operation");
  if ((hasJob || hasOp) && known) {
    std::optional<TripJobType> asked = jobType(at(r, "job_type"));
    if (!asked && hasOp) {
      const QString op = text(at(r, "operation")).value_or(QString()).toLower();
      if (op == QLatin1String("rih")) asked = TripJobType::rih;
      else if (op == QLatin1String("pooh")) asked = TripJobType::pooh;
    }
    if (asked) {
      const bool askedOut = *asked == TripJobType::pooh || *asked == TripJobType::wiper;
      if (askedOut != pullOut && !matches(m,
                                          "\\bwiper\\b|\\bshort trip\\b|\\bcheck "
                                          "trip\\b|\\bcasing\\b|\\bliner\\b|\\btubing\\b|\\bstrip(ping)?\\b")) {
        r["job_type"] = pullOut ? "pooh" : "rih";
        r.erase("operation");
      }
    }
  } else if (!hasJob && !hasOp && known) {
    r["job_type"] = pullOut ? "pooh" : "rih";
  }
  if (!present(r, "mode") && !present(r, "condition")) {
    const bool wet = matches(m, "\\bwet\\b"), dry = matches(m, "\\bdry\\b");
    if (wet != dry) r["mode"] = wet ? "wet" : "dry";
  }
  if (text(at(r, "well_name")).value_or(QString()).trimmed().isEmpty())
    if (const auto well = AppScreens::wellNameIn(message)) r["well_name"] = json::toStd(*well);
  std::optional<TripJobType> job = jobType(at(r, "job_type"));
  if (!job && text(at(r, "operation")).value_or(QString()).toLower() == QLatin1String("rih")) job = TripJobType::rih;
  if (job && *job != TripJobType::pooh && *job != TripJobType::wiper) {
    const auto start = number(at(r, "start_depth_ft"));
    if (start && *start > 0 && !userStart(message, *start)) {
      r["start_depth_ft"] = 0;
      r["_start_ignored"] = *start;
    }
  }
  return r;
}

bool TripAgentFill::userStart(const QString& message, double depth) {
  static const std::vector<QRegularExpression> phrases = [] {
    const QStringList list{
        QStringLiteral("\\b(?:from|starting (?:at|from)|start(?:s|ing)? (?:at|from)|start(?:ing)? depth(?: of| is| "
                       "at)?|begin(?:s|ning)? at)"),
        QStringLiteral("(?:^|\\s)(?:من|ابتداء من|ابتداءً من|بداية من|يبدأ من|نبدأ من|ابدأ من|عمق البداية|البداية "
                       "عند|بدءا من|بدءًا من)"),
        QStringLiteral(
            "(?:^|\\s)(?:desde|a partir de|empezando (?:en|desde)|inicio en|profundidad (?:de )?inicio(?: de)?)"),
        QStringLiteral("(?:^|\\s)(?:depuis|à partir de|a partir de|en partant de|départ à|profondeur de départ(?: "
                       "de)?|commen[cç]ant à)"),
        QStringLiteral("(?:^|\\s)(?:desde|a partir de|começando (?:em|de)|comecando (?:em|de)|início em|profundidade "
                       "(?:de )?início(?: de)?)"),
        QStringLiteral("(?:^|\\s)(?:с|от|начиная с|начало с|начальная глубина)"),
        QStringLiteral("(?:从|自|起始深度|开始于|起始于)"),
    };
    std::vector<QRegularExpression> out;
    for (const QString& p : list)
      out.emplace_back(QStringLiteral("(?:") + p + QStringLiteral(")\\s*[:=]?\\s*(?:~\\s*)?(\\d[\\d,]*(?:\\.\\d+)?)"),
                       QRegularExpression::UseUnicodePropertiesOption);
    return out;
  }();
  // Western digits, and the Arabic decimal and thousands separators as "." and ",".
  const QString m = NumberParser::normalizeDigits(message.toLower())
                        .replace(QChar(0x066B), QLatin1Char('.'))
                        .replace(QChar(0x066C), QLatin1Char(','));
  for (const QRegularExpression& p : phrases)
    for (auto it = p.globalMatch(m); it.hasNext();) {
      const auto n = NumberParser::parse(it.next().captured(1).remove(QLatin1Char(',')));
      if (n && std::fabs(*n - depth) < 0.5) return true;
    }
  return false;
}
