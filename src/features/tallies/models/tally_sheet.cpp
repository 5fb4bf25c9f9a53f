#include "features/tallies/models/tally_sheet.h"

#include "core/utils/json.h"
#include "features/tallies/models/tally_json.h"

#include <QRegularExpression>
#include <limits>

namespace {

void putSheetText(Json& j, const char* key, const QString& v) {
  if (!v.isEmpty()) j[key] = json::toStd(v);
}
void putSheetNumber(Json& j, const char* key, const std::optional<double>& v) {
  if (v) j[key] = *v;
}

// A run of a record's plain fields in file order: a text (left out when empty) or a number
// (left out when unset), each written and read the one way, so one list serves both.
template <class R>
struct PlainField {
  const char* key;
  QString R::*text = nullptr;
  std::optional<double> R::*number = nullptr;
  constexpr PlainField(const char* k, QString R::*t) : key(k), text(t) {}
  constexpr PlainField(const char* k, std::optional<double> R::*n) : key(k), number(n) {}
};

template <class R, std::size_t N>
void putFields(Json& j, const R& r, const PlainField<R> (&fields)[N]) {
  for (const PlainField<R>& f : fields) {
    if (f.text) putSheetText(j, f.key, r.*f.text);
    else putSheetNumber(j, f.key, r.*f.number);
  }
}

template <class R, std::size_t N>
void readFields(const Json& j, R& r, const PlainField<R> (&fields)[N]) {
  for (const PlainField<R>& f : fields) {
    if (f.text) r.*f.text = tallyjson::text(j, f.key);
    else r.*f.number = tallyjson::number(j, f.key);
  }
}

// The header's fields around its date and its safety factor, which have rules of their own.
constexpr PlainField<TallyHeader> kHeaderNames[] = {{"title", &TallyHeader::title},
                                                    {"well", &TallyHeader::well},
                                                    {"rig", &TallyHeader::rig},
                                                    {"operator", &TallyHeader::operatorName},
                                                    {"field", &TallyHeader::field}};
constexpr PlainField<TallyHeader> kHeaderRun[] = {
    {"runNumber", &TallyHeader::runNumber},    {"purpose", &TallyHeader::purpose},
    {"holeSize", &TallyHeader::holeSize},      {"depthIn", &TallyHeader::depthIn},
    {"depthOut", &TallyHeader::depthOut},      {"mudWeight", &TallyHeader::mudWeight},
    {"inclination", &TallyHeader::inclination}};
constexpr PlainField<TallyHeader> kHeaderSign[] = {{"targetDepth", &TallyHeader::targetDepth},
                                                   {"lengthBelow", &TallyHeader::lengthBelow},
                                                   {"preparedBy", &TallyHeader::preparedBy},
                                                   {"checkedBy", &TallyHeader::checkedBy},
                                                   {"remarks", &TallyHeader::remarks}};

// The pipe's fields after its label and catalogue id.
constexpr PlainField<PipeSpec> kPipeSizes[] = {{"od", &PipeSpec::od},
                                               {"id", &PipeSpec::id},
                                               {"weight", &PipeSpec::weight},
                                               {"grade", &PipeSpec::grade},
                                               {"connection", &PipeSpec::connection},
                                               {"makeUpLoss", &PipeSpec::makeUpLoss},
                                               {"capacity", &PipeSpec::capacity},
                                               {"displacement", &PipeSpec::displacement}};

}  // namespace

// ---- TallyHeader

Json TallyHeader::toJson() const {
  Json j = Json::object();
  putFields(j, *this, kHeaderNames);
  if (date && date->isValid()) j["date"] = json::toStd(date->toIso());
  putFields(j, *this, kHeaderRun);
  j["safetyFactor"] = safetyFactor;
  putFields(j, *this, kHeaderSign);
  return j;
}

TallyHeader TallyHeader::fromJson(const Json& j) {
  TallyHeader h;
  readFields(j, h, kHeaderNames);
  if (const Json* d = json::find(j, "date"); d && !d->is_null()) {
    const IsoStamp at = IsoStamp::parse(tallyjson::textForm(*d));
    if (at.isValid()) h.date = at;
  }
  readFields(j, h, kHeaderRun);
  h.safetyFactor = tallyjson::number(j, "safetyFactor").value_or(15);
  readFields(j, h, kHeaderSign);
  return h;
}

// ---- PipeSpec

PipeSpec PipeSpec::withMakeUpLoss(std::optional<double> loss) const {
  PipeSpec s = *this;
  s.makeUpLoss = loss;
  return s;
}

Json PipeSpec::toJson() const {
  Json j = Json::object();
  putSheetText(j, "label", label);
  if (catalogueId) j["catalogueId"] = json::toStd(*catalogueId);
  putFields(j, *this, kPipeSizes);
  return j;
}

std::optional<PipeSpec> PipeSpec::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  PipeSpec s;
  s.label = tallyjson::text(j, "label");
  s.catalogueId = tallyjson::strictText(j, "catalogueId");
  readFields(j, s, kPipeSizes);
  return s;
}

// ---- DepthNote, CustomColumn

Json DepthNote::toJson() const { return Json{{"depth", depth}, {"text", json::toStd(text)}}; }

CustomColumn CustomColumn::withTitle(const QString& t) const {
  CustomColumn c = *this;
  c.title = t;
  return c;
}

Json CustomColumn::toJson() const {
  Json j = Json::object();
  j["id"] = json::toStd(id);
  j["title"] = json::toStd(title);
  putSheetText(j, "formula", formula);
  putSheetText(j, "unit", unit);
  return j;
}

std::optional<CustomColumn> CustomColumn::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  const Json* id = json::find(j, "id");
  if (!id || id->is_null()) return std::nullopt;
  CustomColumn c;
  c.id = tallyjson::textForm(*id);
  c.title = tallyjson::text(j, "title");
  c.formula = tallyjson::text(j, "formula");
  c.unit = tallyjson::text(j, "unit");
  return c;
}

// ---- TallyLayout

TallyLayout TallyLayout::of(const SheetLayout& grid, RowColors colors) {
  TallyLayout l;
  static_cast<SheetLayout&>(l) = grid;
  l.rowColors = std::move(colors);
  return l;
}

TallyLayout TallyLayout::fromJson(const Json& j) {
  if (!j.is_object()) return {};
  RowColors colors;
  if (const Json* rc = tallyjson::strictObject(j, "rowColors")) {
    for (auto it = rc->begin(); it != rc->end(); ++it) {
      const auto rule = rowRuleByName(json::toQ(it.key()));
      if (!rule || !it.value().is_number()) continue;
      const double v = it.value().get<double>();
      if (!std::isfinite(v)) continue;
      // A colour from a file: cut and kept in range before it becomes an integer.
      colors.set(*rule, it.value().is_number_integer() && !it.value().is_number_unsigned()
                            ? it.value().get<long long>()
                            : tallyjson::clampedInt(v, -9'000'000'000'000'000'000LL, 9'000'000'000'000'000'000LL));
    }
  }
  return of(SheetLayout::fromJson(j), std::move(colors));
}

Json TallyLayout::extraJson() const {
  Json j = Json::object();
  if (rowColors.isEmpty()) return j;
  Json c = Json::object();
  for (const auto& [rule, argb] : rowColors) c[json::toStd(nameOf(rule))] = argb;
  j["rowColors"] = std::move(c);
  return j;
}

bool TallyLayout::isDefault() const { return SheetLayout::isDefault() && rowColors.isEmpty(); }

std::optional<long long> rowColorOf(const TallyLayout& layout, bool isJoint, int index, bool rejected, bool spare,
                                    std::optional<int> standNumber) {
  const RowColors& c = layout.rowColors;
  std::optional<long long> out;
  if (index % 2 != 0) out = c.value(RowRule::stripes);
  if (standNumber) {
    if (auto s = c.value(RowRule::stands)) out = s;
    if (*standNumber % 2 == 0)
      if (auto a = c.value(RowRule::alternateStands)) out = a;
  }
  if (!isJoint)
    if (auto a = c.value(RowRule::accessories)) out = a;
  if (spare)
    if (auto s = c.value(RowRule::spares)) out = s;
  if (rejected)
    if (auto r = c.value(RowRule::rejected)) out = r;
  return out;
}

// ---- TallySheet

Json TallySheet::toJson() const {
  Json j = Json::object();
  j["version"] = 1;
  j["kind"] = json::toStd(nameOf(kind));
  j["header"] = header.toJson();
  if (spec && !spec->isEmpty()) j["spec"] = spec->toJson();
  Json rows = Json::array();
  for (const auto& r : items) rows.push_back(r.toJson());
  j["items"] = std::move(rows);
  if (!notes.isEmpty()) {
    Json a = Json::array();
    for (const auto& n : notes) a.push_back(n.toJson());
    j["notes"] = std::move(a);
  }
  if (!customColumns.isEmpty()) {
    Json a = Json::array();
    for (const auto& c : customColumns) a.push_back(c.toJson());
    j["customColumns"] = std::move(a);
  }
  j["standSize"] = standSize;
  if (!dismissed.isEmpty()) {
    Json a = Json::array();
    for (const auto& d : dismissed) a.push_back(json::toStd(d));
    j["dismissed"] = std::move(a);
  }
  if (!layout.isDefault()) j["layout"] = layout.toJson();
  if (!files.isEmpty()) j["files"] = TallyFile::listToJson(files);
  if (!totals.isEmpty()) {
    Json t = Json::object();
    for (const auto& [k, v] : totals) t[json::toStd(k)] = json::toStd(v);
    j["totals"] = std::move(t);
  }
  return j;
}

TallySheet TallySheet::fromJson(const Json& j, TallyKind fallback) {
  if (!j.is_object()) throw TallyFormatError(QStringLiteral("a tally is not an object"));
  TallySheet s;
  s.kind = tallyKindByName(tallyjson::strictText(j, "kind").value_or(QString()), fallback);
  const Json* header = tallyjson::strictObject(j, "header");
  s.header = TallyHeader::fromJson(header ? *header : Json::object());
  if (const Json* spec = tallyjson::strictObject(j, "spec")) s.spec = PipeSpec::fromJson(*spec);
  if (const Json* items = tallyjson::strictArray(j, "items")) {
    s.items.reserve(static_cast<qsizetype>(items->size()));
    for (const Json& e : *items)
      if (e.is_object()) s.items.append(StringItem::fromJson(e));
  }
  if (const Json* notes = tallyjson::strictArray(j, "notes"))
    for (const Json& e : *notes) {
      if (!e.is_object()) continue;
      const auto depth = tallyjson::number(e, "depth");
      if (!depth) continue;
      s.notes.append(DepthNote{*depth, tallyjson::text(e, "text")});
    }
  if (const Json* cols = tallyjson::strictArray(j, "customColumns"))
    for (const Json& e : *cols)
      if (auto c = CustomColumn::fromJson(e)) s.customColumns.append(*c);
  s.standSize = 3;
  if (auto size = tallyjson::strictNumber(j, "standSize"))
    s.standSize = static_cast<int>(tallyjson::clampedInt(*size, 1, 10));
  if (const Json* d = tallyjson::strictArray(j, "dismissed"))
    for (const Json& e : *d) s.dismiss(tallyjson::textForm(e));
  if (const Json* layout = json::find(j, "layout")) s.layout = TallyLayout::fromJson(*layout);
  if (const Json* files = json::find(j, "files")) s.files = TallyFile::listFromJson(*files);
  if (const Json* totals = tallyjson::strictObject(j, "totals"))
    for (auto it = totals->begin(); it != totals->end(); ++it)
      s.totals.set(json::toQ(it.key()), tallyjson::textForm(it.value()));
  return s.normalized();
}

ItemType TallySheet::rowType(TallyKind kind, ItemType type, const QString& name) {
  if (kind == TallyKind::bha) return type;
  if (type == ItemType::drillPipe) return ItemType::joint;
  if (type == ItemType::custom) {
    static const QRegularExpression re(QStringLiteral("^(casing|csg|liner|drill ?pipe|dp)?( ?(joint|jt|jnt))?s?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QString n = name.trimmed();
    if (!n.isEmpty() && re.match(n).hasMatch()) return ItemType::joint;
  }
  return type;
}

TallySheet TallySheet::normalized() const {
  int first = -1;
  for (int i = 0; i < items.size(); ++i)
    if (rowType(kind, items[i].type, items[i].name) != items[i].type) {
      first = i;
      break;
    }
  if (first < 0) return *this;
  TallySheet s = *this;
  for (int i = first; i < s.items.size(); ++i) {
    const ItemType t = rowType(kind, s.items[i].type, s.items[i].name);
    if (t != s.items[i].type) s.items[i].type = t;
  }
  return s;
}
