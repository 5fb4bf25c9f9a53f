/*
 * Feeds tool inputs written as JSON to DataSanity and checks the notes that come back, in many
 * cases word for word, so a change of wording, rounding or note order fails here. Control goes
 * through reviewTool where the tool's name decides what is checked, and through review where a map
 * is checked directly. An empty list means nothing looked wrong. The last test swaps the written
 * inputs for random ones and asks only that no call throws and no note prints an infinite or
 * undefined number.
 */
#include "agent/answers/data_sanity.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Malformed text throws here, so a typo in a literal ends the test with an exception rather than a
// wrong note.
Json parse(const char* text) { return Json::parse(text); }

QStringList tool(const char* name, const char* input) {
  return DataSanity::reviewTool(QString::fromLatin1(name), parse(input));
}

}  // namespace

TEST(DataSanity, OnlyTheFourScreenToolsAreReviewed) {
  // One input holds three faults: the mud weight, the tank size and the efficiency. Each reviewed
  // tool must still give exactly one note, so a tool that also read another tool's fields would
  // fail on the count.
  const char* wrong =
      R"({"mud_weight_original": 65, "tanks": [{"total_capacity": 120, "length": 10, "width": 8, "depth": 6}],
                          "pump_efficiency_pct": 0.95})";
  for (const char* other : {"manage_tally", "convert_units", "perform_action", ""})
    EXPECT_TRUE(tool(other, wrong).isEmpty()) << other;
  EXPECT_EQ(tool("navigate_and_fill", wrong).size(), 1);
  EXPECT_EQ(tool("calculate_hole_volumes", wrong).size(), 1);
  EXPECT_EQ(tool("calculate_mud_pump", wrong).size(), 1);
  EXPECT_EQ(tool("manage_mud_tanks", wrong).size(), 1);
  // The skip of a confirmed input belongs to the caller: the review still reads it.
  EXPECT_EQ(tool("navigate_and_fill", R"({"mud_weight_original": 65, "user_confirmed_values": true})").size(), 1);
}

TEST(DataSanity, TanksTheirSizeAndTheirVolumes) {
  // 10 × 8 × 6 ft is 480 cubic feet, and at about 5.61 cubic feet a barrel that is 85.5 bbl, far
  // from 120.
  EXPECT_EQ(tool("manage_mud_tanks",
                 R"({"tanks": [{"name": "Pit 1", "total_capacity": 120, "length": 10, "width": 8, "depth": 6}]})"),
            QStringList{"Pit 1: 10 × 8 × 6 ft holds about 85 bbl, not 120 bbl. Check the size or the capacity."});
  // The same tank given as 90 bbl is about 5% over its 85.5 bbl, which passes as rounding or a
  // rough measure.
  EXPECT_TRUE(tool("manage_mud_tanks", R"({"tanks": [{"total_capacity": 90, "length": 10, "width": 8, "depth": 6}]})")
                  .isEmpty());
  // The entry 5 is not a map and is skipped, yet it keeps its place in the numbering, so the next
  // one is "Tank 2". That tank breaks three rules at once: 10 × 8 = 80 against 100, 1 × 12 = 12
  // against 10, and 120 held in 100. The notes come in that order.
  EXPECT_EQ(tool("manage_mud_tanks", R"({"tanks": [5, {"total_capacity": 100, "capacity_per_ft": 10, "depth": 8,
                                                     "capacity_per_in": 1, "current_volume": 120, "dead_volume": 5}]})"),
            (QStringList{"Tank 2: 10 bbl/ft × 8 ft is 80 bbl, not the 100 bbl total. Which is right?",
                         "Tank 2: 1 bbl/in is 12 bbl/ft, not 10 bbl/ft.",
                         "Tank 2: the current volume (120 bbl) is more than the tank holds (100 bbl)."}));
  // A map where the list of tanks belongs gives no notes and no error.
  EXPECT_TRUE(tool("manage_mud_tanks", R"({"tanks": {"name": "x"}})").isEmpty());
}

TEST(DataSanity, PumpRangesEfficiencyAndRod) {
  // An empty note means that no warning is expected. The value 1 still counts as a fraction
  // (100%), while 45 is past that reading and is held against the 50-100% range. The text "97" is
  // read as the number 97.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"pump_efficiency_pct": 0.95})",
       "A pump efficiency of 0.95 looks like a fraction; the field takes percent (95%)."},
      {R"({"pump_efficiency_pct": 1})",
       "A pump efficiency of 1.0 looks like a fraction; the field takes percent (100%)."},
      {R"({"pump_efficiency_pct": 45})", "A pump efficiency of 45% is outside the usual 50-100%. Is it right?"},
      {R"({"pump_efficiency_pct": "97"})", ""},
      {R"({"liner_diameter_in": 12})", "A liner of 12 in is outside the usual 2-9 in. Is the value or the unit right?"},
      {R"({"strokes_per_min": 0.5})",
       "A pump rate of 0.5 SPM is outside the usual 1-200 SPM. Is the value or the unit right?"},
      {R"({"liner_diameter_in": 6, "rod_diameter_in": 6.5})", "The rod (6.5 in) is not smaller than the liner (6 in)."},
  };
  // Joining with a bar compares the whole list at once: no notes give an empty string, and a
  // second, unexpected note would show up after the bar.
  for (const auto& [input, note] : cases)
    EXPECT_EQ(tool("calculate_mud_pump", input).join(u'|'), QString::fromUtf8(note)) << input;
}

TEST(DataSanity, MudWeightPumpOutputAndDepthsInTheGeometry) {
  // A weight is taken for pcf when dividing by about 7.48 gives a usual ppg: 65 gives 8.69 and 125
  // gives 16.71. 25 and 180 would give 3.34 and 24.06, both outside 6-22, so their note only asks
  // about the unit. Commas in text are dropped as thousands marks, which turns "12,5" into 125. A
  // TVD 1 ft deeper than MD is tolerated; 500 ft is not.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"mud_weight_original": 65})", "A mud weight of 65 looks like pcf, not ppg (8.69 ppg). Which unit is it?"},
      {R"({"mud_weight_original": 25})", "A mud weight of 25 ppg is outside the usual 6-22 ppg. Is the unit right?"},
      {R"({"mud_weight_original": 180})", "A mud weight of 180 ppg is outside the usual 6-22 ppg. Is the unit right?"},
      {R"({"mud_weight_original": "1,250"})",
       "A mud weight of 1250 ppg is outside the usual 6-22 ppg. Is the unit right?"},
      {R"({"mud_weight_original": "12,5"})",
       "A mud weight of 125 looks like pcf, not ppg (16.71 ppg). Which unit is it?"},
      {R"({"mud_weight_original": 12.5})", ""},
      // Not finite is no value at all: never «inf ppg».
      {R"({"mud_weight_original": "1e400"})", ""},
      {R"({"mud_weight_original": "NaN"})", ""},
      {R"({"mud_weight_original": "twelve"})", ""},
      {R"({"pump_output": 5})",
       "A pump output of 5.0 bbl/stk is outside the usual 0.01-0.3 bbl/stk. Is it in gal/stk or for a "
       "different pump?"},
      {R"({"tvd": 10500, "md": 10000})",
       "TVD 10500 ft is deeper than MD 10000 ft; TVD can never exceed MD. Are the two swapped?"},
      {R"({"tvd": 10001, "md": 10000})", ""},
      {R"({"shoe_md": 10000.5, "md": 9000})",
       "The shoe at 10000.50 ft MD is below the well depth of 9000 ft. Check the shoe or the "
       "well depth."},
  };
  for (const auto& [input, note] : cases)
    EXPECT_EQ(tool("navigate_and_fill", input).join(u'|'), QString::fromUtf8(note)) << input;
  // Inside "known_fields" only the map is read.
  EXPECT_TRUE(DataSanity::review(parse(R"({"mud_weight_original": 65, "known_fields": {"mud_weight_original": 12}})"))
                  .isEmpty());
  // The same 65 that was ignored beside the map is reported once it stands inside it.
  EXPECT_EQ(DataSanity::review(parse(R"({"known_fields": {"mud_weight_original": 65}})")).size(), 1);
}

TEST(DataSanity, ComponentsJointsCapacityAndIds) {
  auto string = [](const char* components) {
    // The outer braces hold one key and value pair, which builds a map with the single key
    // "string_components", the shape review expects.
    return DataSanity::review(Json{{"string_components", Json::parse(components)}});
  };
  // 31 and 40 ft a joint are usual, 35 ft is not.
  EXPECT_TRUE(string(R"([{"type": "DP", "length": 930, "joints": 30}])").isEmpty());
  EXPECT_TRUE(string(R"([{"type": "DP", "length": 1200, "joints": 30}])").isEmpty());
  // 1050 / 30 is 35 ft a joint. The suggested length is the count times the usual 31 ft: 30 × 31 =
  // 930.
  EXPECT_EQ(
      string(R"([{"type": "DP", "description": "5 in S-135", "length": 1050, "joints": 30}])"),
      QStringList{
          "DP (5 in S-135): 30 joints over 1050 ft is 35.00 ft per joint. Joints are usually about 31 ft (Range 2, "
          "27-32 ft), so 30 joints would be about 930 ft. Check the joint count or the length."});
  // The count read out of the description when the map has none.
  EXPECT_EQ(string(R"([{"type": "HWDP", "description": "30 JTS", "length": 1050}])").size(), 1);
  // Capacity in bbl/ft is the ID squared over 1029.4: 4.276² / 1029.4 = 0.01776, so this pair
  // agrees and the 0.025 below does not.
  EXPECT_TRUE(string(R"([{"od": 5, "id": 4.276, "capacity": 0.01776}])").isEmpty());
  EXPECT_EQ(
      string(R"([{"od": 5, "id": 4.276, "capacity": 0.025}])"),
      QStringList{"Component 1 5 in: the capacity 0.02500 bbl/ft does not match the ID of 4.276 in (0.01776 bbl/ft). "
                  "Which one is right?"});
  // The 7 is skipped. A length of 0 counts as missing, as -1 does for the HWDP further down, and
  // the ID check still runs on a component without a length.
  EXPECT_EQ(string(R"([7, {"type": "Collar", "od": 4, "id": 6.5, "length": 0}])"),
            (QStringList{"Collar 4 in has no length.",
                         "Collar 4 in: the ID (6.5 in) is not smaller than the OD (4 in). One of them is wrong."}));
  // Without a component list, the three fixed ones from the prefixed keys.
  EXPECT_EQ(DataSanity::review(parse(R"({"dp_od": 5, "dp_id": 5.5, "hwdp_length": -1})")),
            (QStringList{"HWDP has no length.",
                         "Drill pipe: the ID (5.5 in) is not smaller than the OD (5 in). One of them is wrong."}));
}

TEST(DataSanity, StringAgainstDepthAndItsFitInTheHole) {
  auto withLength = [](double length) {
    return DataSanity::review(
        Json{{"md", 1500}, {"string_components", Json::array({Json{{"type", "DP"}, {"length", length}}})}});
  };
  // One foot over the 1500 ft depth is tolerated; the next case shows that two feet are not.
  EXPECT_TRUE(withLength(1501).isEmpty());
  EXPECT_EQ(
      withLength(1502),
      QStringList{
          "The string adds up to 1502 ft but the depth is 1500 ft (2 ft too long). Is the bit off bottom, or is a "
          "length or the depth wrong?"});
  // A string that is too short is reported as well: 1500 - 1200 = 300 ft.
  EXPECT_TRUE(withLength(1200).join(u'|').contains(QLatin1String("(300 ft short)")));

  // A 9.5 in collar at the bottom of a well whose 8.5 in hole starts below the 9 5/8 shoe.
  const Json well = parse(R"({"md": 10000,
      "well_sections": [{"type": "Open hole", "od": 8.5, "md": 10000}, {"type": "Casing", "od": 9.625, "id": 8.681, "md": 6000}],
      "string_components": [{"type": "Collar", "od": 9.5, "length": 500}, {"type": "DP", "od": 5, "length": 9500}]})");
  // The first component listed sits at the bottom, so the collar covers 10000 - 500 = 9500 down to
  // 10000 ft, below the 6000 ft shoe, where the bore is 8.5 in. The lengths add up to exactly
  // 10000 ft, which keeps a length note out of the expected list.
  EXPECT_EQ(
      DataSanity::review(well),
      QStringList{
          "Collar 9.5 in (OD 9.5 in) does not fit the 8.5 in bore it would sit in, between 9500 and 10000 ft. Check "
          "the OD, the lengths or the casing / hole size."});
  // Without a section list, the flat casing and shoe keys are checked as one casing section.
  const Json sections = parse(R"({"casing_od": 9.625, "casing_id": 9.7, "shoe_md": 6000, "shoe_tvd": 6100})");
  EXPECT_EQ(DataSanity::review(sections),
            (QStringList{"Casing 9.625 in: the ID (9.7 in) is not smaller than the OD (9.625 in).",
                         "Casing 9.625 in: TVD 6100 ft is deeper than MD 6000 ft."}));
}

TEST(DataSanity, RandomInputsGiveNotesNeverAThrow) {
  // The fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  const char* keys[] = {
      "md",        "tvd",       "known_fields",  "string_components", "well_sections",       "casing_sections", "tanks",
      "hole_size", "casing_od", "dp_od",         "dp_length",         "pump_efficiency_pct", "length",          "od",
      "id",        "joints",    "total_capacity"};
  // The generator calls itself, which a lambda held in an auto variable cannot do, hence the
  // std::function captured by reference.
  std::function<Json(int)> value = [&](int depth) -> Json {
    // Beyond depth 3 only the five plain values can be drawn, which ends the recursion.
    switch (rng() % (depth > 3 ? 5 : 7)) {
      case 0: return Json(nullptr);
      // The draw becomes a double before 500 is taken off. In the generator's unsigned type a
      // small draw would wrap to a huge number instead of going negative.
      case 1: return Json(double(rng() % 20000) - 500);
      // Too large for a double, so a careless conversion would yield infinity.
      case 2: return Json("1e400");
      case 3: return Json(bool(rng() % 2));
      case 4: return Json(std::to_string(rng() % 100) + ",5 jts");
      case 5: {
        Json list = Json::array();
        for (int i = rng() % 4; i > 0; --i) list.push_back(value(depth + 1));
        return list;
      }
      default: {
        Json map = Json::object();
        // The right side of the assignment runs first, so the value is drawn before its key. A key
        // drawn twice keeps the later value.
        for (int i = rng() % 6; i > 0; --i) map[keys[rng() % std::size(keys)]] = value(depth + 1);
        return map;
      }
    }
  };
  for (int i = 0; i < 500; ++i) {
    const Json input = value(0);
    for (const char* name : {"navigate_and_fill", "calculate_mud_pump", "manage_mud_tanks"})
      for (const QString& note : DataSanity::reviewTool(QString::fromLatin1(name), input)) {
        EXPECT_FALSE(note.contains(QLatin1String("inf"))) << note.toStdString();
        EXPECT_FALSE(note.contains(QLatin1String("nan"))) << note.toStdString();
      }
  }
}
