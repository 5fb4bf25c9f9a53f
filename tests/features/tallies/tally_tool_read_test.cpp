#include "core/utils/json.h"
#include "editor_env.h"
#include "features/tallies/assistant/tally_agent_fill.h"

#include <gtest/gtest.h>

using namespace tallytest;

namespace {

Json parse(const char* text) { return *json::parse(text); }

class TallyToolRead : public EditorTest {
 protected:
  TallyRead read(const char* call, TallyKind kind = TallyKind::casing, TallyTaskContext c = {}) {
    return TallyAgentFill::readSheet(parse(call), kind, c);
  }
  TallyInputError refused(const char* call, TallyKind kind = TallyKind::casing) {
    try {
      read(call, kind);
    } catch (const TallyInputError& e) {
      return e;
    }
    ADD_FAILURE() << "read: " << call;
    return TallyInputError({}, {});
  }
  TallyInputError refusedString(const Json& call) {
    try {
      TallyAgentFill::readString(call, {});
    } catch (const TallyInputError& e) {
      return e;
    }
    ADD_FAILURE() << "read: " << call.dump();
    return TallyInputError({}, {});
  }
  static QList<double> lengths(const QList<StringItem>& rows) {
    QList<double> out;
    for (const StringItem& r : rows) out << r.length.value_or(-1);
    return out;
  }
};

TEST_F(TallyToolRead, NumbersFromText) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"40 ft", 40},         {"1-1/2", 1.5},         {"1 1/2 in", 1.5}, {"3/4", 0.75},
               {"12,5", 12.5},        {"40 ft 6 in", 40},     {"100 jts", 100},  {"9 5/8\"", 9.625},
               {"1/0", std::nullopt}, {"many", std::nullopt}, {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(TallyAgentFill::numberOf(c.text), c.value) << c.text;
  // A long run of blanks is not a number, and reading it does not take long.
  EXPECT_EQ(TallyAgentFill::numberOf("1" + QString(5000, ' ') + "x/2"), std::nullopt);
}

TEST_F(TallyToolRead, CountsToRowsAndSeededUsualLengths) {
  EXPECT_EQ(lengths(read(R"({"rows":[{"type":"casing","length_ft":40,"count":100}]})").rows), QList<double>(100, 40));
  EXPECT_TRUE(read(R"({"rows":[{"type":"casing","length_ft":40,"count":100}]})").lengthNotes.isEmpty());

  const char* three = R"({"rows":[{"type":"casing","count":3,"serial":"A1"}]})";
  const TallyRead a = read(three);
  ASSERT_EQ(a.rows.size(), 3);
  for (const StringItem& r : a.rows) {
    EXPECT_GE(*r.length, 39.0);
    EXPECT_LE(*r.length, 42.0);
    EXPECT_DOUBLE_EQ(*r.length, std::round(*r.length * 100) / 100);
    EXPECT_EQ(r.type, ItemType::joint);
  }
  EXPECT_EQ(a.lengthNotes, QStringList{"3 × casing: 39–42 ft"});
  EXPECT_EQ(lengths(read(three).rows), lengths(a.rows));  // the same on every read
  EXPECT_EQ(a.rows[0].serial, "A1-1");
  EXPECT_EQ(a.rows[2].serial, "A1-3");
  EXPECT_EQ(read(R"({"rows":[{"serial":"A1","count":1,"length_ft":40}]})").rows[0].serial, "A1-1");
  EXPECT_EQ(read(R"({"rows":[{"serial":"A1","length_ft":40}]})").rows[0].serial, "A1");

  struct Count {
    const char* call;
    qsizetype rows;
  } counts[] = {{R"({"rows":[{"count":"100 jts","length_ft":40}]})", 100},
                {R"({"rows":[{"count":5000,"length_ft":40}]})", 1000},
                {R"({"rows":[{"count":2.5,"length_ft":40}]})", 3},
                {R"({"rows":"[{\"length_ft\":40,\"jts\":2}]"})", 2},
                {R"({"rows":"not json"})", 0}};
  for (const Count& c : counts) EXPECT_EQ(read(c.call).rows.size(), c.rows) << c.call;
  for (const char* bad : {R"({"rows":[{"count":0}]})", R"({"rows":[{"count":"many"}]})"}) {
    const TallyInputError e = refused(bad);
    EXPECT_EQ(e.field(), "count") << bad;
    EXPECT_TRUE(e.message().startsWith("The count \"")) << e.message().toStdString();
  }
  EXPECT_EQ(refused(R"({"rows":[{"length_ft":0}]})").field(), "length_ft");
}

TEST_F(TallyToolRead, LengthsOutsideTheRangeUnlessTheUserTypedThem) {
  setSettings([](TallySettings& s) { s.drillPipeRange = JointRange{27, 32}; });
  const TallyRead one = read(R"({"rows":[{"type":"joint","length_ft":45}]})", TallyKind::drillPipe);
  EXPECT_EQ(one.lengthNotes,
            QStringList{
                "1 × joint: 45 ft is outside 27–32 ft and was not given by the user, so the usual lengths were used"});
  EXPECT_GE(*one.rows[0].length, 30.0);
  EXPECT_LE(*one.rows[0].length, 31.5);
  const TallyRead four = read(R"({"rows":[{"type":"joint","length_ft":45,"count":4}]})", TallyKind::drillPipe);
  EXPECT_EQ(four.rows.size(), 4);
  EXPECT_TRUE(four.lengthNotes[0].startsWith("4 × joint:"));
  TallyTaskContext said;
  said.userTexts = {"the joints are 45 ft"};
  EXPECT_EQ(lengths(read(R"({"rows":[{"type":"joint","length_ft":45}]})", TallyKind::drillPipe, said).rows),
            QList<double>{45});
}

TEST_F(TallyToolRead, UnknownKeysWithSuggestions) {
  struct Case {
    const char* call;
    QString field;
    std::optional<QString> suggestion;
  } cases[] = {{R"({"rows":[{"Length_FT":40}]})", "Length_FT", "length_ft"},
               {R"({"rows":[{"colour":"red"}]})", "colour", std::nullopt},
               {R"({"rows":[{"x":1}]})", "x", "od"},
               {R"({"rowz":[]})", "rowz", "rows"}};
  for (const Case& c : cases) {
    const TallyInputError e = refused(c.call);
    EXPECT_EQ(e.field(), c.field);
    EXPECT_EQ(e.didYouMean(), c.suggestion) << c.call;
  }
  const TallyInputError e = refused(R"({"rows":[{"Length_FT":40}]})");
  EXPECT_EQ(e.message(), "Unknown field \"Length_FT\" in rows (row 1). Did you mean \"length_ft\"?");
  const Json answer = e.toJson();
  EXPECT_EQ(answer["error"],
            "Unknown field \"Length_FT\" in rows (row 1). Did you mean \"length_ft\"? Nothing on screen changed.");
  EXPECT_EQ(answer["expected"], TallyAgentFill::rowShape().toStdString());
  // A very long key is refused without working out a suggestion.
  Json longKey = Json::object();
  longKey[std::string(100000, 'k')] = 1;
  try {
    TallyAgentFill::readSheet(longKey, TallyKind::casing, {});
    ADD_FAILURE();
  } catch (const TallyInputError& err) {
    EXPECT_FALSE(err.didYouMean());
  }
}

TEST_F(TallyToolRead, TypesHeadersAndNames) {
  struct Case {
    const char* word;
    TallyKind kind;
    ItemType type;
  } cases[] = {{"Drill-Pipe", TallyKind::bha, ItemType::drillPipe},
               {"Drill-Pipe", TallyKind::drillPipe, ItemType::joint},
               {"shoe", TallyKind::casing, ItemType::floatShoe},
               {"Float_Shoe", TallyKind::casing, ItemType::floatShoe},
               {"gizmo", TallyKind::bha, ItemType::custom},
               {"", TallyKind::bha, ItemType::custom},
               {"", TallyKind::casing, ItemType::joint}};
  for (const Case& c : cases) EXPECT_EQ(TallyAgentFill::typeOf(Json(c.word), c.kind), c.type) << c.word;
  EXPECT_EQ(TallyAgentFill::rowOf(parse(R"({"type":"gizmo"})"), TallyKind::bha).name, "gizmo");

  TallyHeader base;
  base.holeSize = 12.25;
  EXPECT_NEAR(*TallyAgentFill::headerOf(parse(R"({"mud_weight_sg":1.2})"), base).mudWeight, 10.01, 0.005);
  EXPECT_EQ(TallyAgentFill::headerOf(parse(R"({"mud_weight_pcf":"heavy"})"), base).mudWeight, 0.0);
  EXPECT_FALSE(TallyAgentFill::headerOf(parse(R"({"hole_size_in":"big"})"), base).holeSize);
  EXPECT_EQ(TallyAgentFill::headerOf(parse(R"({"well":"A-12"})"), base).holeSize, 12.25);

  const TallyRead r = read(R"({"header":"{\"title\":\"Liner run\",\"od_in\":7}","stand_size":"2.5"})");
  EXPECT_EQ(r.name, "Liner run");
  ASSERT_TRUE(r.pipe);
  EXPECT_EQ(r.pipe->od, 7.0);
  EXPECT_EQ(r.standSize, 3);
}

TEST_F(TallyToolRead, CombinedStrings) {
  EXPECT_EQ(refusedString(parse(R"({"parts":[],"rows":[{"length_ft":40}]})")).field(), "rows");
  EXPECT_TRUE(TallyAgentFill::readString(parse(R"({})"), {}).parts.isEmpty());

  const StringRead s = TallyAgentFill::readString(parse(R"({"run_type":"liner_run","fill_last":"true","parts":[
        {"saved_name":"DP 1","rows":[{"length_ft":31}]},
        {"title":"9 5/8 casing","rows":[{"length_ft":40,"count":2}]},
        {"title":"liner hanger","rows":[{"type":"hanger","length_ft":10}]}]})"),
                                                  {});
  ASSERT_EQ(s.parts.size(), 3);
  EXPECT_EQ(s.parts[0].savedName, "DP 1");
  EXPECT_FALSE(s.parts[0].sheet);
  EXPECT_EQ(s.parts[1].sheet->kind, TallyKind::casing);
  EXPECT_EQ(s.parts[1].sheet->standSize, 1);
  EXPECT_EQ(s.parts[2].sheet->kind, TallyKind::bha);
  EXPECT_EQ(s.runType, RunType::linerRun);
  EXPECT_FALSE(s.fillLast);
  // "liner run" names no run type: it comes from the parts (casing alone: a casing run).
  EXPECT_EQ(TallyAgentFill::readString(
                parse(R"({"run_type":"liner run","parts":[{"kind":"casing","rows":[{"length_ft":40}]}]})"), {})
                .runType,
            RunType::casingRun);

  EXPECT_EQ(refusedString(parse(R"({"parts":[{"kind":"string","rows":[{"length_ft":40}]}]})")).message(),
            "Part 1 has no rows that could be read.");
  EXPECT_EQ(refusedString(parse(R"({"parts":[{"length_ft":40},{"title":"9 5/8 casing"}]})")).message(),
            "Unknown field \"length_ft\" in part 1.");
  EXPECT_EQ(refusedString(parse(R"({"parts":[{"title":"9 5/8 casing"}]})")).message(),
            "Part 1 (9 5/8 casing) has no rows that could be read.");
}

TEST_F(TallyToolRead, BoundsOfOneCall) {
  // Each entry is bounded to 1,000 rows, the call to 5,000 rows and 50 parts.
  Json rows = Json::array();
  for (int i = 0; i < 6; ++i) rows.push_back(Json{{"count", 1000}, {"length_ft", 40}});
  Json call{{"rows", rows}};
  EXPECT_THROW(TallyAgentFill::readSheet(call, TallyKind::casing, {}), TallyInputError);
  rows.erase(rows.begin());
  EXPECT_EQ(TallyAgentFill::readSheet(Json{{"rows", rows}}, TallyKind::casing, {}).rows.size(), 5000);

  Json parts = Json::array();
  for (int i = 0; i < 6; ++i)
    parts.push_back(Json{{"kind", "casing"}, {"rows", Json::array({Json{{"count", 1000}, {"length_ft", 40}}})}});
  EXPECT_EQ(refusedString(Json{{"parts", parts}}).field(), "parts");
  Json many = Json::array();
  for (int i = 0; i < 51; ++i) many.push_back(Json{{"saved_name", "DP"}});
  EXPECT_EQ(refusedString(Json{{"parts", many}}).field(), "parts");

  // A call nested deeper than 64 levels is refused before it is read.
  Json deep = Json::array();
  for (int i = 0; i < 100; ++i) deep = Json::array({deep});
  EXPECT_THROW(TallyAgentFill::readSheet(Json{{"display", deep}}, TallyKind::casing, {}), TallyInputError);
}

TEST_F(TallyToolRead, RandomCallsEndInAnErrorOrARead) {
  // Unknown keys, wrong kinds, text for numbers, long texts and JSON text for objects.
  const Json values[] = {nullptr,
                         true,
                         3,
                         -1,
                         1e308,
                         "",
                         "x",
                         std::string(300, ' ') + "1/2",
                         "{\"rows\":1}",
                         "[{\"length_ft\":\"40\"}]",
                         Json::array({1, "a"}),
                         Json::object({{"count", "a"}}),
                         Json::object({{"type", Json::array()}}),
                         std::string(10000, '9')};
  const char* keys[] = {"rows", "parts", "header", "pipe", "name", "stand_size", "run_type", "items", "bogus"};
  uint32_t state = 12345;
  auto next = [&](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  for (int round = 0; round < 300; ++round) {
    Json call = Json::object();
    for (int k = 0; k < 3; ++k) {
      Json v = values[next(std::size(values))];
      if (next(2)) v = Json::array({Json::object({{keys[next(std::size(keys))], v}})});
      call[keys[next(std::size(keys))]] = v;
    }
    try {
      TallyAgentFill::readSheet(call, TallyKind::bha, {});
    } catch (const TallyInputError&) {
    }
    try {
      TallyAgentFill::readString(call, {});
    } catch (const TallyInputError&) {
    }
  }
}

}  // namespace
