/*
 * Pins the sheet layout's JSON form and the styling rules built on it: lenient reading, omission
 * of defaults, style merging, condition tests, number formatting, themes and report looks. A
 * layout holds per-cell styles and an ordered list of conditions; effectiveStyle starts from the
 * cell's own style and merges in matching rules, while SheetReportLooks applies the same layout to
 * rows of report cells. Many checks compare dumped text, so key order and left-out keys are part
 * of what is tested.
 */
#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "print_helpers.h"

#include "core/sheet_grid/sheet_layout.h"
#include "core/sheet_grid/sheet_theme.h"

namespace {
QString layoutText(const char* t) { return QString::fromUtf8(t); }
// The result is dereferenced without a check, so the text passed in must be something json::parse
// accepts.
Json parse(const char* t) { return *json::parse(t); }
}  // namespace

TEST(SheetLayoutTest, DefaultWritesEmptyObject) {
  SheetLayout l;
  EXPECT_TRUE(l.isDefault());
  EXPECT_EQ(json::dump(l.toJson()), layoutText("{}"));
  const SheetLayout back = SheetLayout::fromJson(parse("{}"));
  EXPECT_TRUE(back.isDefault());
  EXPECT_EQ(back.rowHeight, 46);
  EXPECT_EQ(back.theme, layoutText("steel"));
  // A root of the wrong kind, here an array, reads as a default layout instead of failing.
  EXPECT_TRUE(SheetLayout::fromJson(parse("[1,2]")).isDefault());
}

TEST(SheetLayoutTest, RoundTripKeepsKeyOrder) {
  SheetLayout l;
  l.titles.insert(layoutText("a"), layoutText("Length"));
  l.columns = QStringList{layoutText("a"), layoutText("b")};
  l.merges.push_back({layoutText("r1"), layoutText("a"), layoutText("b")});
  CondRule rule;
  rule.id = layoutText("id1");
  rule.column = layoutText("a");
  rule.op = CondOp::between;
  rule.a = layoutText("1");
  rule.b = layoutText("2");
  rule.style.fill = 0xFFFF0000;
  l.conditions.push_back(rule);
  CellStyle st;
  st.bold = true;
  st.vAlign = VAlign::middle;
  st.number = NumberStyle::currency;
  st.decimals = 2;
  l.cells.insert(layoutText("r1|a"), st);
  l.aligns.insert(layoutText("*"), CellAlign::end);
  l.columnColors.insert(layoutText("a"), 0xFF00FF00);
  l.theme = layoutText("rig");
  l.rowHeight = 50;
  l.widths.insert(layoutText("a"), 120.5);
  const QString text = json::dump(l.toJson());
  // The keys come out in the layout's own fixed order, not in the order the test filled the
  // fields. Colors are written as unsigned decimals, so 0xFF00FF00 becomes 4278255360, and
  // rowHeight keeps its ".0" because it is a floating-point value.
  EXPECT_EQ(
      text,
      layoutText("{\"widths\":{\"a\":120.5},\"rowHeight\":50.0,\"theme\":\"rig\",\"columnColors\":{\"a\":4278255360},"
                 "\"aligns\":{\"*\":\"end\"},\"cells\":{\"r1|a\":{\"bold\":true,\"vAlign\":\"middle\",\"number\":"
                 "\"currency\",\"decimals\":2}},\"conditions\":[{\"id\":\"id1\",\"column\":\"a\",\"op\":\"between\","
                 "\"a\":\"1\",\"b\":\"2\",\"style\":{\"fill\":4294901760}}],\"merges\":[{\"row\":\"r1\",\"from\":\"a\","
                 "\"to\":\"b\"}],\"columns\":[\"a\",\"b\"],\"titles\":{\"a\":\"Length\"}}"));
  const SheetLayout back = SheetLayout::fromJson(l.toJson());
  EXPECT_EQ(back, l);
  EXPECT_EQ(json::dump(back.toJson()), text);
  EXPECT_FALSE(back.isDefault());
}

TEST(SheetLayoutTest, LenientReading) {
  // Heights are held within 32 to 96: 20 rises to 32 and the numeric string "120" drops to 96.
  // Text that is no number gives the default of 46, and a stored 46 is not written back.
  EXPECT_EQ(SheetLayout::fromJson(parse(R"({"rowHeight":20})")).rowHeight, 32);
  EXPECT_EQ(SheetLayout::fromJson(parse(R"({"rowHeight":"120"})")).rowHeight, 96);
  EXPECT_EQ(SheetLayout::fromJson(parse(R"({"rowHeight":"tall"})")).rowHeight, 46);
  EXPECT_EQ(SheetLayout::fromJson(parse(R"({"rowHeight":46})")).toJson().dump(), "{}");
  const SheetLayout cols = SheetLayout::fromJson(parse(R"({"columns":[]})"));
  // An empty column list differs from an absent one: it makes the layout non-default and must
  // survive a round trip as "columns":[].
  ASSERT_TRUE(cols.columns);
  EXPECT_TRUE(cols.columns->isEmpty());
  EXPECT_FALSE(cols.isDefault());
  EXPECT_EQ(json::dump(cols.toJson()), layoutText("{\"columns\":[]}"));
  const SheetLayout l = SheetLayout::fromJson(parse(
      R"({"widths":{"a":"80","b":"x","c":true,"d":90},"columnColors":{"a":12.7,"b":"red"},
          "aligns":{"a":"end","b":"left"},"cells":{"r|a":{},"r|b":{"zz":1},"r|c":{"bold":"yes","italic":true}},
          "conditions":[1,{"column":"a"}],"merges":[{"row":"r","from":"a"},{"row":"r","from":"a","to":"b"}],
          "titles":{"a":5},"theme":null})"));
  // Bad entries are dropped one at a time. The string "80" counts as a number, while "x" and true
  // do not, which leaves two of the four widths. The color 12.7 loses its fraction and becomes 12.
  EXPECT_EQ(l.widths.value(layoutText("a")), 80);
  EXPECT_EQ(l.widths.value(layoutText("d")), 90);
  EXPECT_EQ(l.widths.size(), 2);
  EXPECT_EQ(l.columnColors.value(layoutText("a")), 12);
  EXPECT_EQ(l.columnColors.size(), 1);
  EXPECT_EQ(l.aligns.size(), 1);
  // A style with no usable field is not stored, so r|a (empty) and r|b (unknown key) vanish and
  // r|c stays for its italic.
  ASSERT_EQ(l.cells.size(), 1);
  // bold is an optional, so this checks that "yes" left it unset, not that it was read as false.
  EXPECT_FALSE(l.cells.value(layoutText("r|c")).bold);
  EXPECT_TRUE(*l.cells.value(layoutText("r|c")).italic);
  ASSERT_EQ(l.conditions.size(), 1u);
  // A condition without an operator falls back to greater, and one without an id is given a
  // non-empty one. The bare 1 in the list is skipped.
  EXPECT_EQ(l.conditions[0].op, CondOp::greater);
  EXPECT_FALSE(l.conditions[0].id.isEmpty());
  // The merge that lacks "to" is dropped, since its span has no end.
  EXPECT_EQ(l.merges.size(), 1u);
  EXPECT_EQ(l.titles.value(layoutText("a")), layoutText("5"));
  EXPECT_EQ(l.theme, layoutText("steel"));
  // Keys holding the wrong kind read as absent rather than failing the whole document.
  const SheetLayout odd =
      SheetLayout::fromJson(parse(R"({"widths":[1],"conditions":{},"cells":{"k":{"font":5,"size":1e999}}})"));
  // Once its bad fields are discarded, the style under "k" is empty and goes too, so nothing is
  // left to make the layout differ from a default one.
  EXPECT_TRUE(odd.isDefault());
  // Out-of-range integers are clamped, not cast blindly.
  const CellStyle big = CellStyle::fromJson(parse(R"({"indent":1e300,"borders":-1e300})"));
  EXPECT_EQ(big.indent, 2147483647);
}

// The "*" entry serves columns that have no alignment of their own; b has one, so it wins over the
// star. Without either, the result is empty.
TEST(SheetLayoutTest, AlignOfFallsBackToStar) {
  SheetLayout l;
  EXPECT_FALSE(l.alignOf(layoutText("a")));
  l.aligns.insert(layoutText("*"), CellAlign::start);
  l.aligns.insert(layoutText("b"), CellAlign::end);
  EXPECT_EQ(l.alignOf(layoutText("a")), CellAlign::start);
  EXPECT_EQ(l.alignOf(layoutText("b")), CellAlign::end);
}

TEST(CellStyleTest, JsonOmissionAndEquality) {
  CellStyle a;
  // An empty font, no turn, and zero indent or borders mean the same as unset. Equality, qHash and
  // isEmpty must agree on this, because equal values with different hashes would break lookups in
  // hashed containers.
  a.font = layoutText("");
  a.turn = TextTurn::none;
  a.indent = 0;
  a.borders = 0;
  EXPECT_EQ(a, CellStyle{});
  EXPECT_EQ(qHash(a), qHash(CellStyle{}));
  EXPECT_TRUE(a.isEmpty());
  CellStyle b;
  b.fill = 1;
  b.bold = true;
  CellStyle c;
  c.bold = true;
  c.fill = 1;
  EXPECT_EQ(b, c);
  // The unknown number style is left out, and vAlign is written before turn although the input
  // names them the other way round.
  EXPECT_EQ(json::dump(CellStyle::fromJson(parse(R"({"turn":"up","number":"weird","vAlign":"bottom"})")).toJson()),
            layoutText("{\"vAlign\":\"bottom\",\"turn\":\"up\"}"));
}

TEST(CellStyleTest, Merge) {
  CellStyle base;
  base.bold = true;
  base.italic = true;
  CellStyle rule;
  rule.fill = 5;
  // A false that is set is not the same as unset: it overrides the base's true, while bold, which
  // the rule leaves unset, keeps the base value.
  rule.italic = false;
  const CellStyle m = base.merge(rule);
  EXPECT_TRUE(*m.bold);
  EXPECT_FALSE(*m.italic);
  EXPECT_EQ(m.fill, 5);
}

// Every field takes part: a style with each field set wins over another with each set, and a
// style with none set changes nothing.
TEST(CellStyleTest, MergeSeesEveryField) {
  // full(0) and full(1) differ in every field, so a field that merge forgets shows up in the
  // dumped text. indent and borders start at 1 because 0 would count as unset. A field added to
  // CellStyle needs a line here to be covered.
  auto full = [](int k) {
    CellStyle c;
    c.font = k ? layoutText("mono") : layoutText("serif");
    c.size = 10 + k;
    c.bold = k == 0;
    c.italic = k == 0;
    c.underline = k == 0;
    c.color = 100 + k;
    c.fill = 200 + k;
    c.hAlign = k ? layoutText("right") : layoutText("left");
    c.vAlign = k ? VAlign::bottom : VAlign::top;
    c.wrap = k == 0;
    c.turn = k ? TextTurn::down : TextTurn::up;
    c.indent = 1 + k;
    c.borders = 1 + k;
    c.number = k ? NumberStyle::percent : NumberStyle::currency;
    c.decimals = k;
    return c;
  };
  const CellStyle a = full(0), b = full(1);
  ASSERT_NE(a, b);
  EXPECT_EQ(json::dump(a.merge(b).toJson()), json::dump(b.toJson()));
  EXPECT_EQ(json::dump(a.merge(CellStyle{}).toJson()), json::dump(a.toJson()));
  // Merging into an empty style must give the whole argument, which catches a field that is only
  // copied when the base already has a value.
  EXPECT_EQ(json::dump(CellStyle{}.merge(a).toJson()), json::dump(a.toJson()));
}

TEST(CondRuleTest, Tests) {
  auto rule = [](CondOp op, const char* a, const char* b = "") {
    CondRule r;
    r.op = op;
    r.a = layoutText(a);
    r.b = layoutText(b);
    return r;
  };
  // The bounds are given in reverse on purpose: between accepts them in either order and includes
  // both ends, so 5 and 10 pass and 10.01 does not.
  const CondRule between = rule(CondOp::between, "10", "5");
  EXPECT_TRUE(between.test(layoutText("5")));
  EXPECT_TRUE(between.test(layoutText("7.5")));
  EXPECT_TRUE(between.test(layoutText("10")));
  EXPECT_FALSE(between.test(layoutText("10.01")));
  const CondRule eq5 = rule(CondOp::equal, "5");
  // When both sides are numbers they are compared as numbers, so "5.0" equals "5". Otherwise the
  // trimmed text is compared with regard to case, unlike contains, which ignores case.
  EXPECT_TRUE(eq5.test(layoutText("5.0")));
  EXPECT_TRUE(eq5.test(layoutText(" 5 ")));
  const CondRule eqAbc = rule(CondOp::equal, "abc");
  EXPECT_TRUE(eqAbc.test(layoutText("  abc ")));
  EXPECT_FALSE(eqAbc.test(layoutText("ABC")));
  EXPECT_TRUE(rule(CondOp::notEqual, "abc").test(layoutText("ABC")));
  EXPECT_TRUE(rule(CondOp::contains, "RIH").test(layoutText("rih 5")));
  // An empty search text matches nothing, although every string contains the empty string.
  EXPECT_FALSE(rule(CondOp::contains, "").test(layoutText("anything")));
  // The currency sign and the thousands comma are stripped before comparing, so this tests 1500 >
  // 100.
  EXPECT_TRUE(rule(CondOp::greater, "100").test(layoutText("$1,500")));
  EXPECT_TRUE(rule(CondOp::greater, "40").test(layoutText("50%")));  // percent read without scaling
  // An ordering test fails when its operand is not a number; it does not fall back to comparing
  // text.
  EXPECT_FALSE(rule(CondOp::less, "x").test(layoutText("1")));
  EXPECT_TRUE(rule(CondOp::empty, "").test(layoutText("  ")));
  EXPECT_TRUE(rule(CondOp::notEmpty, "").test(layoutText("a")));
  // duplicate depends on the count passed as the second argument. Without one the rule cannot
  // match, and blank text does not match even with a count of 2.
  EXPECT_FALSE(rule(CondOp::duplicate, "").test(layoutText("a")));
  EXPECT_TRUE(rule(CondOp::duplicate, "").test(layoutText("a"), 2));
  EXPECT_FALSE(rule(CondOp::duplicate, "").test(layoutText(" "), 2));
  const Json j = rule(CondOp::notEqual, "", "").toJson();
  // An empty operand is left out of the JSON, but style is written even when it is empty.
  EXPECT_FALSE(j.contains("a"));
  EXPECT_EQ(j["style"].dump(), "{}");
}

TEST(CellKeyTest, SplitAtFirstBar) {
  EXPECT_EQ(cellKey(layoutText("r7"), layoutText("length")), layoutText("r7|length"));
  // Splitting at the first bar lets a column key contain bars, as "c:x|y" does. A row id must not
  // contain one, or part of it would end up in the column.
  const auto [row, col] = splitCellKey(layoutText("r1|c:x|y"));
  EXPECT_EQ(row, layoutText("r1"));
  EXPECT_EQ(col, layoutText("c:x|y"));
}

TEST(NumberStyleTest, CellNumberAndStyles) {
  EXPECT_DOUBLE_EQ(*cellNumber(layoutText("$1,234.50")), 1234.5);
  // Here a percent sign does scale, 12.5 % giving 0.125, unlike in condition tests, where "50%"
  // counts as 50.
  EXPECT_DOUBLE_EQ(*cellNumber(layoutText("12.5 %")), 0.125);
  EXPECT_FALSE(cellNumber(layoutText("")));
  EXPECT_FALSE(cellNumber(layoutText("n/a")));
  auto style = [](std::optional<NumberStyle> n, std::optional<int> d) {
    CellStyle st;
    st.number = n;
    st.decimals = d;
    return std::optional<CellStyle>(st);
  };
  struct Case {
    const char* text;
    std::optional<CellStyle> st;
    int def;
    const char* want;
  };
  // The style's own decimals win over the default, as with 2 against 4 giving "3.14", and a
  // request for 9 is cut to 8. The default applies once a number style is set without decimals;
  // with neither set, the text passes through. Text that is not a number and the text style also
  // leave the input alone. "12.5%" is first read as 0.125, so formatting it as a percent does not
  // multiply it by 100 twice.
  const Case cases[] = {
      {"0.5", style(NumberStyle::percent, 1), 2, "50.0%"},
      {"1", style(NumberStyle::currency, 9), 2, "$1.00000000"},
      {"n/a", style(NumberStyle::number, 2), 2, "n/a"},
      {"3.14159", style(std::nullopt, std::nullopt), 2, "3.14159"},
      {"3.14159", style(NumberStyle::general, 2), 4, "3.14"},
      {"-1234.5", style(NumberStyle::comma, 2), 0, "-1,234.50"},
      {"-1234.5", style(NumberStyle::currency, 2), 0, "-$1,234.50"},
      {"1234567", style(NumberStyle::comma, 0), 0, "1,234,567"},
      {"0.125", style(NumberStyle::percent, 2), 0, "12.50%"},
      {"12.5%", style(NumberStyle::percent, 2), 0, "12.50%"},
      {"1234.5", style(NumberStyle::number, std::nullopt), 1, "1234.5"},
      {"12", style(NumberStyle::text, 3), 2, "12"},
      {"12", std::nullopt, 2, "12"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(applyNumberStyle(layoutText(c.text), c.st, c.def), layoutText(c.want)) << c.want;
}

TEST(SheetThemeTest, ByName) {
  EXPECT_EQ(SheetTheme::byName(layoutText("steel")).headerFill, 0xFF37474Fu);
  // Names match with regard to case, and an unknown or empty name gives classic, which is not the
  // steel that a default layout carries.
  EXPECT_EQ(SheetTheme::byName(layoutText("Steel")).name, layoutText("classic"));
  EXPECT_EQ(SheetTheme::byName(layoutText("")).name, layoutText("classic"));
  EXPECT_EQ(SheetTheme::byName(layoutText("mono")).totalsFill, 0xFFE8E8E8u);
  EXPECT_EQ(SheetTheme::all().size(), 5u);
}

TEST(ReportLooksTest, RowLooks) {
  SheetReportLooks looks;
  // Columns pair with cells by position: "1" belongs to number, "150.5" to a, and the third cell
  // has no column name.
  looks.columns = {layoutText("number"), layoutText("a")};
  looks.decimals = 2;
  const std::vector<ReportCell> cells = {{layoutText("1"), std::nullopt, false, std::nullopt, std::nullopt},
                                         {layoutText("150.5"), std::nullopt, false, std::nullopt, std::nullopt},
                                         {layoutText("extra"), std::nullopt, true, 7, std::nullopt}};
  EXPECT_EQ(looks.row(layoutText("r1"), cells), cells);
  CondRule greater;
  greater.op = CondOp::greater;
  greater.a = layoutText("100");
  greater.column = layoutText("a");
  greater.style.fill = 0xFF00FF00;
  CondRule dup;
  dup.op = CondOp::duplicate;
  dup.style.bold = true;
  looks.layout.conditions = {greater, dup};
  auto out = looks.row(layoutText("r1"), cells);
  EXPECT_EQ(out[1].fill, 0xFF00FF00);
  // The matching rule sets nothing but a fill, yet the cell still gets a look, with its flags
  // false. The duplicate rule's bold must not show up in it.
  ASSERT_TRUE(out[1].look);
  EXPECT_FALSE(out[1].look->bold || out[1].look->italic || out[1].look->underline || out[1].look->wrap);
  EXPECT_EQ(out[0], cells[0]);  // duplicate rules have no effect in reports
  EXPECT_EQ(out[2], cells[2]);  // beyond the named columns
  auto low = cells;
  low[1].text = layoutText("99");
  EXPECT_EQ(looks.row(layoutText("r1"), low)[1], low[1]);
  CellStyle pct;
  pct.number = NumberStyle::percent;
  pct.italic = false;
  pct.hAlign = layoutText("justify");
  looks.layout.conditions.clear();
  looks.layout.cells.insert(layoutText("r2|a"), pct);
  auto p = cells;
  p[1].text = layoutText("0.42");
  out = looks.row(layoutText("r2"), p);
  // The style sets no decimals, so looks.decimals supplies 2: 0.42 becomes 42.00%. The style is
  // stored under r2|a, which is why the row id passed in has to be r2.
  EXPECT_EQ(out[1].text, layoutText("42.00%"));
  EXPECT_FALSE(out[1].look->italic);
  // "justify" has no counterpart in a report look, so align stays unset, whereas "end" below turns
  // into "right".
  EXPECT_FALSE(out[1].look->align);
  CellStyle st;
  st.bold = true;
  st.color = 16;
  st.size = 14.5;
  st.hAlign = layoutText("end");
  // The key spells out unset values as null, so looks that differ only in whether a color, size or
  // alignment is set get different keys.
  EXPECT_EQ(ReportLook::fromStyle(st).key(), layoutText("true|false|false|16|14.5|right|false"));
  EXPECT_EQ(ReportLook{}.key(), layoutText("false|false|false|null|null|null|false"));
}

namespace {
// A layout kind with a field of its own, as a feature's layout adds one.
class TintedLayout : public SheetLayout {
 public:
  QMap<QString, long long> rowColors;
  // Copies as the derived type; a copy made as a plain SheetLayout would lose rowColors.
  std::unique_ptr<SheetLayout> clone() const override { return std::make_unique<TintedLayout>(*this); }
  // Supplies the subclass's own keys, which toJson places among the base keys. The key is added
  // only when there are colors, so an untouched layout still writes no trace of it.
  Json extraJson() const override {
    Json j = Json::object();
    if (!rowColors.isEmpty()) {
      Json c = Json::object();
      for (auto it = rowColors.begin(); it != rowColors.end(); ++it) c[json::toStd(it.key())] = it.value();
      j["rowColors"] = c;
    }
    return j;
  }
  // The subclass field has to be checked as well, or a layout holding nothing but row colors would
  // pass for a default one.
  bool isDefault() const override { return SheetLayout::isDefault() && rowColors.isEmpty(); }
};
}  // namespace

TEST(SheetLayoutTest, IsDefaultAndSubclassKeys) {
  SheetLayout copy = SheetLayout{};
  EXPECT_TRUE(copy.isDefault());
  copy.rowHeight = 46.5;
  EXPECT_FALSE(copy.isDefault());
  copy.rowHeight = 46;
  copy.columns = QStringList{};
  EXPECT_FALSE(copy.isDefault());

  TintedLayout t;
  t.rowColors.insert(layoutText("r1"), 7);
  t.columnColors.insert(layoutText("a"), 1);
  t.aligns.insert(layoutText("a"), CellAlign::center);
  EXPECT_FALSE(t.isDefault());
  // rowColors lands between columnColors and aligns, not at the end, so the place of the extra
  // keys is part of the format.
  EXPECT_EQ(json::dump(t.toJson()),
            layoutText("{\"columnColors\":{\"a\":1},\"rowColors\":{\"r1\":7},\"aligns\":{\"a\":\"center\"}}"));
  const std::unique_ptr<SheetLayout> c = t.clone();
  c->cells.insert(layoutText("r1|a"), CellStyle::fromJson(*json::parse("{\"bold\":true}")));
  // The clone is held through a base pointer, so the cast shows that its real type survived, and
  // the next check shows that its data did too.
  ASSERT_NE(dynamic_cast<TintedLayout*>(c.get()), nullptr);
  EXPECT_EQ(dynamic_cast<TintedLayout*>(c.get())->rowColors.value(layoutText("r1")), 7);
}

TEST(SheetLayoutTest, EffectiveStyleMergesRulesInOrder) {
  SheetLayout l;
  CellStyle own;
  own.bold = true;
  own.fill = 1;
  l.cells.insert(layoutText("r1|a"), own);
  CondRule big;
  big.op = CondOp::greater;
  big.a = layoutText("10");
  big.style.fill = 2;
  CondRule other;
  other.column = layoutText("b");
  other.op = CondOp::notEmpty;
  other.style.italic = true;
  CondRule dup;
  dup.op = CondOp::duplicate;
  dup.style.fill = 3;
  l.conditions = {big, other, dup};
  // effectiveStyle takes the counter by address, so it needs a named std::function. It reports 2
  // for any text, which makes every non-blank value a duplicate.
  const std::function<int(const QString&)> twice = [](const QString&) { return 2; };
  auto st = l.effectiveStyle(layoutText("r1"), layoutText("a"), layoutText("12"));
  ASSERT_TRUE(st);
  // The rule's fill 2 replaces the cell's own 1, since 12 > 10, while the cell's bold remains. The
  // italic rule is bound to column b and is skipped, and the duplicate rule has no effect without
  // a counter.
  EXPECT_EQ(st->fill, 2);
  EXPECT_TRUE(*st->bold);
  EXPECT_FALSE(st->italic);
  st = l.effectiveStyle(layoutText("r1"), layoutText("a"), layoutText("12"), &twice);
  EXPECT_EQ(st->fill, 3);  // a later rule wins
  // r2|a has no style of its own and 5 matches no rule, so the result is empty rather than a blank
  // style.
  EXPECT_FALSE(l.effectiveStyle(layoutText("r2"), layoutText("a"), layoutText("5")));
}
