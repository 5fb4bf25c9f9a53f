#include "core/sheet_grid/sheet_layout.h"

#include "core/utils/json.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "core/sheet_grid/cell_value.h"
#include "core/utils/number_text.h"
#include "core/utils/uuid.h"

namespace {

template <typename E, size_t N>
std::optional<E> byName(const QString& name, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (name == QLatin1String(names[i])) return static_cast<E>(i);
  return std::nullopt;
}

const char* const kAligns[] = {"start", "center", "end"};
const char* const kVAligns[] = {"top", "middle", "bottom"};
const char* const kTurns[] = {"none", "up", "down"};
const char* const kNumberStyles[] = {"general", "number", "currency", "percent", "comma", "text"};
const char* const kCondOps[] = {"greater",  "less",  "between",  "equal",    "notEqual",
                                "contains", "empty", "notEmpty", "duplicate"};

// A number from a file turned into an int without undefined behaviour.
std::optional<int> intOf(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return static_cast<int>(std::clamp(std::trunc(d), -2147483648.0, 2147483647.0));
}
std::optional<long long> longOf(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  if (v.is_number_integer()) return v.get<long long>();
  const double d = v.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return static_cast<long long>(std::clamp(std::trunc(d), -9.0e18, 9.0e18));
}

QString layoutTextOf(const Json& v) {
  if (v.is_string()) return json::toQ(v.get<std::string>());
  if (v.is_null()) return {};
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.is_number_integer()) return QString::number(v.get<long long>());
  if (v.is_number()) return numtext::shortest(v.get<double>());
  return json::toQ(v.dump());
}

// Strict decimal text (no percent, no separators).
std::optional<double> decimalOf(const QString& s) {
  if (s.contains(QLatin1Char('%')) || s.contains(QLatin1Char(','))) return std::nullopt;
  return CellValue::parseNumber(s);
}

QString withoutChars(const QString& text, bool dropPercent) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == QLatin1Char(',') || c == QLatin1Char('$') || c.isSpace()) continue;
    if (dropPercent && c == QLatin1Char('%')) continue;
    out += c;
  }
  return out;
}

QString grouped(double n, int d) {
  QString s = numtext::fixed(std::fabs(n), d);
  const int point = s.indexOf(QLatin1Char('.'));
  QString whole = point < 0 ? s : s.left(point);
  const QString frac = point < 0 ? QString() : s.mid(point);
  for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
  return whole + frac;
}

}  // namespace

QString cellKey(const QString& rowKey, const QString& column) { return rowKey + QLatin1Char('|') + column; }

std::pair<QString, QString> splitCellKey(const QString& key) {
  const int i = key.indexOf(QLatin1Char('|'));
  if (i < 0) return {key, QString()};
  return {key.left(i), key.mid(i + 1)};
}

QString nameOf(CellAlign v) { return QLatin1String(kAligns[static_cast<int>(v)]); }
QString nameOf(VAlign v) { return QLatin1String(kVAligns[static_cast<int>(v)]); }
QString nameOf(TextTurn v) { return QLatin1String(kTurns[static_cast<int>(v)]); }
QString nameOf(NumberStyle v) { return QLatin1String(kNumberStyles[static_cast<int>(v)]); }
QString nameOf(CondOp v) { return QLatin1String(kCondOps[static_cast<int>(v)]); }
std::optional<CellAlign> cellAlignByName(const QString& n) { return byName<CellAlign>(n, kAligns); }
std::optional<VAlign> vAlignByName(const QString& n) { return byName<VAlign>(n, kVAligns); }
std::optional<TextTurn> textTurnByName(const QString& n) { return byName<TextTurn>(n, kTurns); }
std::optional<NumberStyle> numberStyleByName(const QString& n) { return byName<NumberStyle>(n, kNumberStyles); }
CondOp condOpByName(const QString& n) { return byName<CondOp>(n, kCondOps).value_or(CondOp::greater); }

// ---- CellStyle ----

Json CellStyle::toJson() const {
  Json j = Json::object();
  if (font && !font->isEmpty()) j["font"] = json::toStd(*font);
  if (size) j["size"] = *size;
  if (bold) j["bold"] = *bold;
  if (italic) j["italic"] = *italic;
  if (underline) j["underline"] = *underline;
  if (color) j["color"] = *color;
  if (fill) j["fill"] = *fill;
  if (hAlign) j["hAlign"] = json::toStd(*hAlign);
  if (vAlign) j["vAlign"] = json::toStd(nameOf(*vAlign));
  if (wrap) j["wrap"] = *wrap;
  if (turn && *turn != TextTurn::none) j["turn"] = json::toStd(nameOf(*turn));
  if (indent && *indent > 0) j["indent"] = *indent;
  if (borders && *borders > 0) j["borders"] = *borders;
  if (number) j["number"] = json::toStd(nameOf(*number));
  if (decimals) j["decimals"] = *decimals;
  return j;
}

CellStyle CellStyle::fromJson(const Json& j) {
  CellStyle s;
  if (!j.is_object()) return s;
  auto text = [&](const char* k) -> std::optional<QString> {
    auto it = j.find(k);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return json::toQ(it->get<std::string>());
  };
  auto boolean = [&](const char* k) -> std::optional<bool> {
    auto it = j.find(k);
    if (it == j.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
  };
  auto whole = [&](const char* k) -> std::optional<int> {
    auto it = j.find(k);
    return it == j.end() ? std::nullopt : intOf(*it);
  };
  auto colour = [&](const char* k) -> std::optional<long long> {
    auto it = j.find(k);
    return it == j.end() ? std::nullopt : longOf(*it);
  };
  s.font = text("font");
  if (auto it = j.find("size"); it != j.end() && it->is_number() && std::isfinite(it->get<double>()))
    s.size = it->get<double>();
  s.bold = boolean("bold");
  s.italic = boolean("italic");
  s.underline = boolean("underline");
  s.color = colour("color");
  s.fill = colour("fill");
  s.hAlign = text("hAlign");
  if (auto v = text("vAlign")) s.vAlign = vAlignByName(*v);
  s.wrap = boolean("wrap");
  if (auto v = text("turn")) s.turn = textTurnByName(*v);
  s.indent = whole("indent");
  s.borders = whole("borders");
  if (auto v = text("number")) s.number = numberStyleByName(*v);
  s.decimals = whole("decimals");
  return s;
}

CellStyle CellStyle::merge(const CellStyle& o) const {
  CellStyle s = *this;
  // The override's set fields win, field by field.
  std::apply(
      [&](auto&... to) {
        std::apply([&](const auto&... from) { ((from ? void(to = from) : void()), ...); }, fieldsOf(o));
      },
      fieldsOf(s));
  return s;
}

bool CellStyle::isEmpty() const { return toJson().empty(); }
QString CellStyle::jsonText() const { return json::toQ(toJson().dump()); }
size_t qHash(const CellStyle& s, size_t seed) { return ::qHash(s.jsonText(), seed); }

// ---- CondRule ----

Json CondRule::toJson() const {
  Json j = Json::object();
  j["id"] = json::toStd(id);
  j["column"] = json::toStd(column);
  j["op"] = json::toStd(nameOf(op));
  if (!a.isEmpty()) j["a"] = json::toStd(a);
  if (!b.isEmpty()) j["b"] = json::toStd(b);
  j["style"] = style.toJson();
  return j;
}

std::optional<CondRule> CondRule::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  CondRule r;
  auto it = j.find("id");
  r.id = (it != j.end() && it->is_string()) ? json::toQ(it->get<std::string>()) : uuid::v4();
  it = j.find("column");
  r.column = (it != j.end() && !it->is_null()) ? layoutTextOf(*it) : QStringLiteral("*");
  it = j.find("op");
  r.op = (it != j.end() && it->is_string()) ? condOpByName(json::toQ(it->get<std::string>())) : CondOp::greater;
  if (auto a = j.find("a"); a != j.end()) r.a = layoutTextOf(*a);
  if (auto b = j.find("b"); b != j.end()) r.b = layoutTextOf(*b);
  if (auto s = j.find("style"); s != j.end()) r.style = CellStyle::fromJson(*s);
  return r;
}

bool CondRule::test(const QString& cellText, int count) const {
  auto read = [](const QString& t) { return CellValue::parseNumber(withoutChars(t, true)); };
  const auto v = read(cellText), x = read(a), y = read(b);
  switch (op) {
    case CondOp::greater: return v && x && *v > *x;
    case CondOp::less: return v && x && *v < *x;
    case CondOp::between: return v && x && y && std::min(*x, *y) <= *v && *v <= std::max(*x, *y);
    case CondOp::equal:
      if (v && x) return *v == *x;
      return cellText.trimmed() == a.trimmed();
    case CondOp::notEqual:
      if (v && x) return *v != *x;
      return cellText.trimmed() != a.trimmed();
    case CondOp::contains: return !a.isEmpty() && cellText.toLower().contains(a.toLower());
    case CondOp::empty: return cellText.trimmed().isEmpty();
    case CondOp::notEmpty: return !cellText.trimmed().isEmpty();
    case CondOp::duplicate: return !cellText.trimmed().isEmpty() && count > 1;
  }
  return false;
}

// ---- CellMerge ----

Json CellMerge::toJson() const {
  return Json{{"row", json::toStd(row)}, {"from", json::toStd(from)}, {"to", json::toStd(to)}};
}

std::optional<CellMerge> CellMerge::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  auto r = j.find("row"), f = j.find("from"), t = j.find("to");
  if (r == j.end() || f == j.end() || t == j.end() || !r->is_string() || !f->is_string() || !t->is_string())
    return std::nullopt;
  return CellMerge{json::toQ(r->get<std::string>()), json::toQ(f->get<std::string>()),
                   json::toQ(t->get<std::string>())};
}

// ---- SheetLayout ----

SheetLayout SheetLayout::fromJson(const Json& j) {
  SheetLayout l;
  if (!j.is_object()) return l;
  auto obj = [&](const char* k) -> const Json* {
    auto it = j.find(k);
    return (it != j.end() && it->is_object()) ? &*it : nullptr;
  };
  auto arr = [&](const char* k) -> const Json* {
    auto it = j.find(k);
    return (it != j.end() && it->is_array()) ? &*it : nullptr;
  };
  auto numberOrText = [](const Json& v) -> std::optional<double> {
    if (v.is_number()) {
      const double d = v.get<double>();
      return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (v.is_string()) return CellValue::parseNumber(json::toQ(v.get<std::string>()).trimmed());
    return std::nullopt;
  };
  if (const Json* w = obj("widths"))
    for (auto it = w->begin(); it != w->end(); ++it)
      if (auto d = numberOrText(it.value())) l.widths.insert(json::toQ(it.key()), *d);
  if (auto it = j.find("rowHeight"); it != j.end()) {
    const auto h = numberOrText(*it);
    l.rowHeight = std::clamp(h.value_or(kDefaultRowHeight), 32.0, 96.0);
  }
  if (auto it = j.find("theme"); it != j.end() && !it->is_null()) l.theme = layoutTextOf(*it);
  if (const Json* c = obj("columnColors"))
    for (auto it = c->begin(); it != c->end(); ++it)
      if (auto v = longOf(it.value())) l.columnColors.insert(json::toQ(it.key()), *v);
  if (const Json* a = obj("aligns"))
    for (auto it = a->begin(); it != a->end(); ++it)
      if (auto v = cellAlignByName(layoutTextOf(it.value()))) l.aligns.insert(json::toQ(it.key()), *v);
  if (const Json* c = obj("cells"))
    for (auto it = c->begin(); it != c->end(); ++it) {
      CellStyle s = CellStyle::fromJson(it.value());
      if (!s.isEmpty()) l.cells.insert(json::toQ(it.key()), s);
    }
  if (const Json* c = arr("conditions"))
    for (const Json& e : *c)
      if (auto r = CondRule::fromJson(e)) l.conditions.push_back(*r);
  if (const Json* m = arr("merges"))
    for (const Json& e : *m)
      if (auto r = CellMerge::fromJson(e)) l.merges.push_back(*r);
  if (const Json* c = arr("columns")) {
    QStringList cols;
    for (const Json& e : *c) cols << layoutTextOf(e);
    l.columns = cols;
  }
  if (const Json* t = obj("titles"))
    for (auto it = t->begin(); it != t->end(); ++it) l.titles.insert(json::toQ(it.key()), layoutTextOf(it.value()));
  return l;
}

namespace {
// Appends a member to a JSON object whose keys are known to be new (they come from a
// map). The ordered object's own insert searches every member first, which made a
// layout of 200,000 styled cells take most of a minute to write.
void appendNew(Json& object, const QString& key, Json value) {
  auto& members = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
  members.emplace_back(json::toStd(key), std::move(value));
}
}  // namespace

Json SheetLayout::extraJson() const { return Json::object(); }

Json SheetLayout::toJson() const {
  Json j = Json::object();
  if (!widths.isEmpty()) {
    Json w = Json::object();
    for (auto it = widths.begin(); it != widths.end(); ++it) appendNew(w, it.key(), it.value());
    j["widths"] = w;
  }
  if (rowHeight != kDefaultRowHeight) j["rowHeight"] = rowHeight;
  if (theme != QLatin1String("steel")) j["theme"] = json::toStd(theme);
  if (!columnColors.isEmpty()) {
    Json c = Json::object();
    for (auto it = columnColors.begin(); it != columnColors.end(); ++it) appendNew(c, it.key(), it.value());
    j["columnColors"] = c;
  }
  const Json extra = extraJson();
  if (extra.is_object())
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
  if (!aligns.isEmpty()) {
    Json a = Json::object();
    for (auto it = aligns.begin(); it != aligns.end(); ++it) appendNew(a, it.key(), json::toStd(nameOf(it.value())));
    j["aligns"] = a;
  }
  if (!cells.isEmpty()) {
    Json c = Json::object();
    for (auto it = cells.begin(); it != cells.end(); ++it) appendNew(c, it.key(), it.value().toJson());
    j["cells"] = c;
  }
  if (!conditions.empty()) {
    Json c = Json::array();
    for (const auto& r : conditions) c.push_back(r.toJson());
    j["conditions"] = c;
  }
  if (!merges.empty()) {
    Json m = Json::array();
    for (const auto& r : merges) m.push_back(r.toJson());
    j["merges"] = m;
  }
  if (columns) {
    Json c = Json::array();
    for (const auto& s : *columns) c.push_back(json::toStd(s));
    j["columns"] = c;
  }
  if (!titles.isEmpty()) {
    Json t = Json::object();
    for (auto it = titles.begin(); it != titles.end(); ++it) appendNew(t, it.key(), json::toStd(it.value()));
    j["titles"] = t;
  }
  return j;
}

bool SheetLayout::isDefault() const {
  return widths.isEmpty() && columnColors.isEmpty() && aligns.isEmpty() && cells.isEmpty() && conditions.empty() &&
         merges.empty() && titles.isEmpty() && rowHeight == kDefaultRowHeight && theme == QLatin1String("steel") &&
         !columns;
}

std::optional<CellAlign> SheetLayout::alignOf(const QString& column) const {
  if (auto it = aligns.constFind(column); it != aligns.constEnd()) return it.value();
  if (auto it = aligns.constFind(QStringLiteral("*")); it != aligns.constEnd()) return it.value();
  return std::nullopt;
}

std::optional<CellStyle> SheetLayout::effectiveStyle(const QString& rowKey, const QString& column, const QString& text,
                                                     const std::function<int(const QString&)>* count) const {
  std::optional<CellStyle> style;
  if (auto it = cells.constFind(cellKey(rowKey, column)); it != cells.constEnd()) style = it.value();
  for (const CondRule& r : conditions) {
    if (r.column != QLatin1String("*") && r.column != column) continue;
    int n = 1;
    if (r.op == CondOp::duplicate) {
      if (!count) continue;
      n = (*count)(text.trimmed());
    }
    if (r.test(text, n)) style = style.value_or(CellStyle{}).merge(r.style);
  }
  return style;
}

bool SheetLayout::operator==(const SheetLayout& o) const { return toJson() == o.toJson(); }

std::optional<double> cellNumber(const QString& text) {
  const QString s = withoutChars(text, false);
  if (s.endsWith(QLatin1Char('%'))) {
    const auto v = decimalOf(s.left(s.size() - 1));
    if (!v) return std::nullopt;
    return *v / 100;
  }
  return decimalOf(s);
}

QString applyNumberStyle(const QString& text, const std::optional<CellStyle>& style, int defaultDecimals) {
  if (!style || style->number == NumberStyle::text) return text;
  const auto n = cellNumber(text);
  if (!n) return text;
  const int d = std::clamp(style->decimals.value_or(defaultDecimals), 0, 8);
  switch (style->number.value_or(NumberStyle::general)) {
    case NumberStyle::general: return style->decimals ? numtext::fixed(*n, d) : text;
    case NumberStyle::number: return numtext::fixed(*n, d);
    case NumberStyle::comma: return (*n < 0 ? QStringLiteral("-") : QString()) + grouped(*n, d);
    case NumberStyle::currency: return (*n < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + grouped(*n, d);
    case NumberStyle::percent: return numtext::fixed(*n * 100, d) + QLatin1Char('%');
    case NumberStyle::text: return text;
  }
  return text;
}
