/*
 * Checks how saved pipe strings and tallies become trip components, and how the user's words pick
 * one of them. Small builders put tallies together in memory, and most tests hand these straight
 * to TripStringImport::components or TripSourcePick::resolve and look at the result. The last test
 * goes through the device store instead: it writes sheets through SheetHub, reads them back as
 * sources and turns one into a component. Each test starts from reset trip preferences, as the
 * import falls back on a remembered stand length.
 */
#include "core/utils/json.h"
#include "features/tallies/services/tally_library.h"
#include "features/trip_sheet/services/trip_prefs.h"
#include "features/trip_sheet/services/trip_string_import.h"
#include "trip_sheets_env.h"

#include <random>

using namespace triptest;

namespace {

// With an od the item also gets a bore 2 smaller, so 8.5 gives 6.5. Without one the row carries no
// size, and the component takes it from the sheet's spec, as the drill pipe in the first test
// does.
StringItem item(ItemType type, double length, std::optional<double> od = std::nullopt) {
  StringItem r = StringItem::make(type);
  r.length = length;
  r.od = od;
  if (od) r.id = *od - 2;
  return r;
}
// The label decides whether there is a spec at all: a null label leaves it out, while an empty but
// non-null one would still set it. standSize is the number of joints in a stand, so casing tests
// pass 1 to get one unit per joint.
TallySheet tally(TallyKind kind, QList<StringItem> rows, QString label = {}, int standSize = 3) {
  TallySheet s;
  s.kind = kind;
  s.standSize = standSize;
  s.items = std::move(rows);
  if (!label.isNull()) {
    PipeSpec spec;
    spec.label = label;
    spec.od = 5;
    spec.id = 4.276;
    spec.weight = 19.5;
    s.spec = spec;
  }
  return s;
}
// Segments go in bottom part first, the reverse of the order in which the components come out.
StringBuild stringOf(std::initializer_list<TallySheet> bottomUp) {
  StringBuild b;
  for (const TallySheet& s : bottomUp) b.segments.append(BuildSegment::make(s));
  return b;
}
std::vector<double> lengthsOf(const TripComponent& c) { return c.unitLengths; }

// The build stays empty, since the resolve tests are about names and kinds alone.
TripSource source(const QString& name, TallyKind kind) { return TripSource{name, kind, {}}; }

class TripStringImportTest : public ::testing::Test {
 protected:
  // The first test expects the remembered stand of 93, so a length left in the preferences by
  // another test would change the figure.
  void SetUp() override { TripPrefs::resetForTesting(); }
};

}  // namespace

TEST_F(TripStringImportTest, AStringBecomesOneComponentPerPartTopFirst) {
  // Bottom up: a BHA of four tools, then drill pipe whose joints fall in stands 1, 1, 1, 2, 2
  // with a pup after the third joint.
  TallySheet bha = tally(TallyKind::bha, {item(ItemType::bit, 1, 8.5), item(ItemType::motor, 30, 6.75),
                                          item(ItemType::mwd, 31, 6.75), item(ItemType::drillCollar, 30.5, 6.5)});
  // Joints 1 to 3 and the pup make the one full stand: 31 + 31.5 + 30.5 + 10 = 103. The two joints
  // left over do not fill a stand of three, so each becomes a unit of its own, 31 and 30, and the
  // total is 164.
  TallySheet dp = tally(TallyKind::drillPipe,
                        {item(ItemType::joint, 31), item(ItemType::joint, 31.5), item(ItemType::joint, 30.5),
                         item(ItemType::pup, 10), item(ItemType::joint, 31), item(ItemType::joint, 30)},
                        QStringLiteral("  5in DP  "));
  const auto comps = TripStringImport::components(stringOf({bha, dp}), QStringLiteral("Run 4"));
  ASSERT_EQ(comps.size(), 2u);
  const TripComponent& top = *comps[0];
  EXPECT_EQ(top.name, "5in DP");
  EXPECT_EQ(top.kind, TripComponentKind::drillPipe);
  EXPECT_EQ(top.unit, TripUnit::stand);
  EXPECT_EQ(lengthsOf(top), (std::vector<double>{103, 31, 30}));
  EXPECT_EQ(top.unitKinds, (std::vector<TripUnit>{TripUnit::stand, TripUnit::joint, TripUnit::joint}));
  EXPECT_DOUBLE_EQ(top.unitLength, 103);  // the mean of the full stands
  EXPECT_DOUBLE_EQ(top.length, 164);
  EXPECT_DOUBLE_EQ(top.od, 5);
  EXPECT_DOUBLE_EQ(top.innerDiameter, 4.276);
  EXPECT_EQ(top.weight, 19.5);
  // The tally states no displacement, so it is worked out from od and bore: (25 - 18.284) / 1029.4
  // is about 0.00652.
  EXPECT_NEAR(top.steelDisplacement, (25 - 4.276 * 4.276) / 1029.4, 1e-4);
  EXPECT_TRUE(top.steelKnown);
  EXPECT_EQ(top.rowUnits, 5);
  EXPECT_EQ(top.source, "tally:Run 4");
  const TripComponent& bottom = *comps[1];
  EXPECT_EQ(bottom.name, "bha");  // no label, title or source name: the tally kind
  EXPECT_EQ(bottom.kind, TripComponentKind::bha);
  EXPECT_EQ(bottom.unit, TripUnit::tool);
  // Each tool is a unit of its own. Their sum, 92.5, does not become the unit length.
  EXPECT_EQ(lengthsOf(bottom), (std::vector<double>{1, 30, 31, 30.5}));
  EXPECT_DOUBLE_EQ(bottom.unitLength, 93);  // the remembered drill-pipe stand
  EXPECT_DOUBLE_EQ(bottom.od, 8.5);         // the largest tool
  EXPECT_NE(top.id, bottom.id);
}

TEST_F(TripStringImportTest, KindsAndJointsOfTalliesByTheirOwnWords) {
  // A casing tally whose first row has no joint number: the shoe joins the first joint.
  TallySheet casing = tally(TallyKind::casing,
                            {item(ItemType::floatShoe, 1.5), item(ItemType::joint, 40), item(ItemType::joint, 41),
                             item(ItemType::floatCollar, 1.5)},
                            QStringLiteral("9 5/8 casing"), 1);
  // With one joint to a stand, the shoe's 1.5 goes to the joint after it (1.5 + 40 = 41.5) and the
  // collar's 1.5 to the joint before it (41 + 1.5 = 42.5). The unit length is their mean, 42.
  auto c = TripStringImport::components(stringOf({casing}), QStringLiteral("Csg"));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0]->kind, TripComponentKind::casing);
  EXPECT_EQ(c[0]->unit, TripUnit::joint);
  EXPECT_EQ(lengthsOf(*c[0]), (std::vector<double>{41.5, 42.5}));
  EXPECT_DOUBLE_EQ(c[0]->unitLength, 42);

  // Words in the label outrank the tally's kind, which counts when the label names no other kind.
  // An empty result turns into a kind that no check below expects, so a missing component fails
  // the check instead of reading past the end.
  auto kindOf = [](TallyKind kind, const QString& label) {
    auto out =
        TripStringImport::components(stringOf({tally(kind, {item(ItemType::joint, 30)}, label)}), QStringLiteral("x"));
    return out.empty() ? TripComponentKind::other : out[0]->kind;
  };
  EXPECT_EQ(kindOf(TallyKind::casing, "3.5in tubing"), TripComponentKind::tubing);
  EXPECT_EQ(kindOf(TallyKind::bha, "Heavy weight"), TripComponentKind::hwdp);
  EXPECT_EQ(kindOf(TallyKind::bha, "Motor assembly"), TripComponentKind::bha);
  EXPECT_EQ(kindOf(TallyKind::drillPipe, "Joints"), TripComponentKind::drillPipe);

  auto unnamed =
      TripStringImport::components(stringOf({tally(TallyKind::drillPipe, {item(ItemType::joint, 30)})}), QString());
  ASSERT_EQ(unnamed.size(), 1u);
  EXPECT_EQ(unnamed[0]->name, "drillPipe");
  EXPECT_EQ(unnamed[0]->unitKinds, std::vector<TripUnit>{TripUnit::joint});  // one joint of a three-joint stand
  // A part without rows of positive length gives no component.
  EXPECT_TRUE(TripStringImport::components(stringOf({tally(TallyKind::bha, {})}), QStringLiteral("e")).empty());
}

TEST_F(TripStringImportTest, ResolvePicksByNameInTheRequestThenByKind) {
  const QList<TripSource> saved{source("Main run", TallyKind::string),
                                source("main", TallyKind::string),
                                source("C1", TallyKind::string),
                                source("9 5/8 Csg", TallyKind::casing),
                                source("5-1/2 DP tally", TallyKind::drillPipe),
                                source("5 DP old", TallyKind::drillPipe),
                                source("(a+b) [x]", TallyKind::bha)};
  struct Case {
    const char* requested;
    const char* request;
    const char* want;  // the source's name, or "" for an error
  };
  // The last rows turn on the kind. Two drill pipe tallies are saved, so "dp tally" alone is an
  // error, while the size settles it, written 5-1/2 or 5 1/2.
  const Case cases[] = {
      {"other", "load main run into the trip sheet", "Main run"},  // the longest whole-word name wins
      {"", "use the mainline string", ""},                         // "main" is no word of "mainline"
      {"", "trip with c1 please", ""},                             // two-letter names never match this way
      {"C1", "trip with it", "C1"},
      {"", "use (a+b) [x] for the trip", "(a+b) [x]"},  // names are taken literally
      {"", "use a+b x for the trip", ""},
      {"9 5/8 csg", "take the dp tally", ""},  // the request speaks of drill pipe
      {"", "take the 5-1/2 dp tally", "5-1/2 DP tally"},
      {"", "take the 5 1/2 pipe tally", "5-1/2 DP tally"},
      {"", "run the casing tally", "9 5/8 Csg"},  // the only casing tally
  };
  for (const Case& c : cases) {
    const auto [error, picked] = TripSourcePick::resolve(c.requested, c.request, saved);
    // Exactly one of the two may be set: both, or neither, fails the case.
    EXPECT_NE(error.has_value(), picked.has_value()) << c.request;
    EXPECT_EQ(picked ? picked->name : QString(), QString::fromUtf8(c.want)) << c.request;
  }
}

TEST_F(TripStringImportTest, ResolveErrorsNameWhatIsSaved) {
  const QList<TripSource> saved{source("Run A", TallyKind::string), source("DP one", TallyKind::drillPipe),
                                source("DP two", TallyKind::drillPipe)};
  auto [none, p1] = TripSourcePick::resolve(" Run Z ", "fill the sheet", saved);
  ASSERT_TRUE(none);
  // The name is quoted as it was requested, outer spaces included.
  EXPECT_EQ((*none)["error"], "No saved string or tally named \" Run Z \" in BHA & Tallies. Nothing was filled.");
  EXPECT_EQ((*none)["field"], "string");
  EXPECT_EQ((*none)["saved"].size(), 3u);
  EXPECT_EQ((*none)["saved"][1], (Json{{"name", "DP one"}, {"kind", "drill pipe tally"}}));
  EXPECT_EQ((*none)["saved_strings"], Json::array({"Run A"}));
  // Walking the object catches an extra, missing or moved key, which the single lookups above
  // would not show.
  QStringList keys;
  for (auto it = none->begin(); it != none->end(); ++it) keys << QString::fromStdString(it.key());
  EXPECT_EQ(keys, (QStringList{"error", "field", "saved", "saved_strings"}));

  auto [several, p2] = TripSourcePick::resolve("", "use the dp tally", saved);
  ASSERT_TRUE(several);
  EXPECT_EQ((*several)["error"],
            "The user asked for a saved drill pipe tally and several are saved: call again with string "
            "set to one of these names. Nothing was filled.");
  // The list is cut to the two drill pipe tallies that fit the request, so Run A is not offered.
  EXPECT_EQ((*several)["saved"].size(), 2u);
  EXPECT_FALSE(several->contains("saved_strings"));
  auto [missing, p3] = TripSourcePick::resolve("", "use the bha", saved);
  ASSERT_TRUE(missing);
  EXPECT_EQ((*missing)["error"], "The user asked for a saved BHA; none is saved in BHA & Tallies. Nothing was filled.");
  EXPECT_EQ((*missing)["saved"].size(), 3u);  // none of the kind: all of them
}

TEST_F(TripStringImportTest, ResolveNeverFailsOnAnyText) {
  // With a fixed seed, the same build meets the same texts on every run, so a failing round can be
  // repeated.
  std::mt19937 rng(20260301);
  // Mixes words that resolve knows with regular expression signs, quotes, non-Latin digits and
  // letters, so names that are not valid patterns come up too.
  const QString alphabet = QStringLiteral("ab dp tally bha casing ()[]{}*+?.^$|\\/-1 2/3 \u0661\u0662 \u00e9\u4e2d\"");
  auto text = [&](int max) {
    QString s;
    // Lengths run from 0 to max - 1, so empty names and requests are covered.
    const int n = static_cast<int>(rng() % static_cast<unsigned>(max));
    for (int i = 0; i < n; ++i) s += alphabet[static_cast<int>(rng() % static_cast<unsigned>(alphabet.size()))];
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    QList<TripSource> saved;
    // Up to 13 sources, so that the limit of ten names in an error is really put to the test.
    const int n = static_cast<int>(rng() % 14);
    for (int i = 0; i < n; ++i) saved.append(source(text(12), static_cast<TallyKind>(rng() % 4)));
    const auto [error, picked] = TripSourcePick::resolve(text(10), text(60), saved);
    ASSERT_NE(error.has_value(), picked.has_value());
    if (error) {
      ASSERT_LE((*error)["saved"].size(), 10u);
    }
  }
}

TEST_F(TripStringImportTest, SourcesAreTheSavedStringsThenTheTallies) {
  // Must come before the first hub call, because it installs the file service and the stores that
  // the hubs work on.
  TripSheetsEnv env;
  StringBuild run = stringOf({tally(TallyKind::drillPipe, {item(ItemType::joint, 31)}, QStringLiteral("DP"))});
  settle(SheetHub(SheetKind::stringBuild).write(QStringLiteral("Run 1"), run.toJson()));
  // Valid JSON, but segments is text and not a list, so it cannot be read as a string build.
  settle(SheetHub(SheetKind::stringBuild).write(QStringLiteral("Broken"), Json{{"segments", "none"}}));
  TallySheet casing = tally(TallyKind::casing, {item(ItemType::joint, 40)}, QStringLiteral("Csg"), 1);
  settle(SheetHub(SheetKind::casingTally).write(QStringLiteral("Casing A"), casing.toJson()));
  // Starts after the writes and before the read, which is the call that has to log the sheet it
  // leaves out.
  LogCapture log;
  const QList<TripSavedString> strings = settle(TripStringImport::saved());
  ASSERT_EQ(strings.size(), 1);
  EXPECT_EQ(strings[0].name, "Run 1");
  EXPECT_TRUE(log.contains("Saved string left out: Broken"));
  const QList<TripSource> all = settle(TripStringImport::sources());
  ASSERT_EQ(all.size(), 2);
  EXPECT_EQ(all[0].toJson(), (Json{{"name", "Run 1"}, {"kind", "string"}}));
  EXPECT_EQ(all[1].toJson(), (Json{{"name", "Casing A"}, {"kind", "casing tally"}}));
  // A tally is wrapped as a build of one segment, so that components can treat it like a saved
  // string.
  EXPECT_EQ(all[1].build.runType, RunType::casingRun);
  ASSERT_EQ(all[1].build.segments.size(), 1);
  EXPECT_EQ(all[1].build.segments[0].sourceName, QStringLiteral("Casing A"));
  const auto comps = TripStringImport::components(all[1].build, all[1].name);
  ASSERT_EQ(comps.size(), 1u);
  EXPECT_EQ(comps[0]->source, "tally:Casing A");
  EXPECT_EQ(comps[0]->kind, TripComponentKind::casing);
}
