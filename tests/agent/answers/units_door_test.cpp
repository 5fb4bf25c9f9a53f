// Values typed in the user's units reach screen tools in stored units, through the real
// units controller with the user's units chosen in the preferences.

#include "agent/answers/units_door.h"
#include "core/utils/json.h"
#include "fakes/units_fixture.h"

namespace {

class UnitsDoorTest : public UnitsFixture {
 protected:
  void SetUp() override {
    UnitsFixture::SetUp();
    pick("sg");
    pick("m");
    pick("kpa");
  }
  Json convert(const char* input, const QHash<QString, Fact>& facts) {
    notes.clear();
    converted.clear();
    return UnitsDoor::convert(Json::parse(input), facts, notes, converted);
  }
  QStringList notes, converted;
};

Fact fact(const char* name, const char* value, const char* unit = "") {
  return Fact{QString::fromUtf8(name), QString::fromUtf8(value), QString::fromUtf8(unit)};
}

}  // namespace

TEST_F(UnitsDoorTest, KindsOfFields) {
  const std::pair<const char*, std::optional<UnitKind>> cases[] = {{"pit_gain_bbl", UnitKind::volume},
                                                                   {"pump_output_bbl_per_stroke", UnitKind::pumpOutput},
                                                                   {"shoe_test_mw", UnitKind::mudWeight},
                                                                   {"HOLE_SIZE_IN", UnitKind::size},
                                                                   {"dp_capacity_bbl_ft", UnitKind::capacity},
                                                                   {"frac_psi_ft", UnitKind::gradient},
                                                                   {"tvd", UnitKind::length},
                                                                   {"well_name", std::nullopt}};
  for (const auto& [field, kind] : cases) EXPECT_EQ(UnitsDoor::kindOfField(QString::fromUtf8(field)), kind) << field;
}

TEST_F(UnitsDoorTest, TypedSgBecomesPpg) {
  const QHash<QString, Fact> facts{{"mud_weight_ppg", fact("mud weight", "1.5", "SG")}};
  struct Case {
    const char* input;
    const char* output;
  } cases[] = {
      {R"({"mud_weight_ppg": 1.5})", R"({"mud_weight_ppg":12.518106678})"},
      {R"({"mud_weight_ppg": 12.518})", R"({"mud_weight_ppg":12.518106678})"},  // the model converted: the app's figure
      {R"({"mud_weight_ppg": 12.49})", R"({"mud_weight_ppg":12.49})"},
      {R"({"mud_weight_ppg": "1.50"})", R"({"mud_weight_ppg":"12.518106678"})"},
      {R"({"mud_weight_ppg": [1.5, 2, true]})", R"({"mud_weight_ppg":[12.518106678,2,true]})"},
      {R"({"other": 1.5})", R"({"other":1.5})"},
  };
  for (const Case& c : cases) EXPECT_EQ(convert(c.input, facts).dump(), c.output) << c.input;
  convert(R"({"mud_weight_ppg": 1.5})", facts);
  EXPECT_EQ(notes, QStringList{"mud weight 1.5 SG = 12.52 ppg"});
  EXPECT_EQ(converted, QStringList{"12.518106678"});
}

TEST_F(UnitsDoorTest, TheUsersChosenUnitAndWhatIsNotConverted) {
  // Typed without a unit: the user's unit (metres) is named in the note.
  convert(R"({"tvd": 3000})", {{"tvd", fact("TVD", "3000")}});
  EXPECT_EQ(notes, QStringList{"TVD 3000 m = 9842.52 ft"});
  // Typed in the stored unit, an unknown mark, or a value beyond any double: nothing to convert.
  for (const Fact& f : {fact("mw", "12", "ppg"), fact("mw", "1.5", "zz"), fact("mw", "1e400", "SG")}) {
    EXPECT_FALSE(UnitsDoor::storedOf(f, UnitKind::mudWeight)) << f.unit.toStdString();
    EXPECT_EQ(convert(R"({"mud_weight_ppg": 1.5})", {{"mud_weight_ppg", f}}).dump(), R"({"mud_weight_ppg":1.5})");
  }
  EXPECT_FALSE(UnitsDoor::sameInUnits(fact("mw", "12", "ppg"), UnitKind::mudWeight, Json(12)));
  EXPECT_TRUE(UnitsDoor::sameInUnits(fact("SIDPP", "3,100", "kPa"), UnitKind::pressure, Json(449.6)));
}

TEST_F(UnitsDoorTest, DeepInputsPassWithoutExhaustingTheStack) {
  Json deep = Json(1.5);
  for (int i = 0; i < 10000; ++i) {
    Json outer = Json::array();
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  Json input = Json::object();
  input["mud_weight_ppg"] = std::move(deep);
  const Json out = UnitsDoor::convert(input, {{"mud_weight_ppg", fact("mw", "1.5", "SG")}}, notes, converted);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_TRUE(converted.isEmpty());
}
