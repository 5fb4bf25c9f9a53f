#include "core/utils/json.h"
#include "features/academy/academy_catalog.h"

#include "core/platform/app_assets.h"
#include "features/academy/academy_prefetch.h"

#include <gtest/gtest.h>
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <set>

namespace {

std::shared_ptr<const AcademyCatalog> build(const char* cat, const char* lang, const char* en) {
  return AcademyCatalog::fromJson(QByteArray(cat), QByteArray(lang), QByteArray(en));
}

// A catalogue of one rig group with two rig types and one family with one category.
const char* kCatalog = R"({
  "rigGroups": [{"id": "on_land", "items": [
     {"id": "conventional_land_rig", "drawing": "d/a.svg", "sources": [{"label": "L", "url": "u"}], "depthFt": 1250.9},
     {"id": "mud_rig", "drawing": "d/b.svg", "sources": []}]}],
  "families": [{"id": "mud", "categories": [{"id": "pumping", "items": [
     {"id": "mud_pump", "drawing": "d/c.svg", "sources": [], "pins": [[1, 10, 20], [2, 30.5, 40], [3, 50, 50]]},
     {"id": "pump_valve", "drawing": "d/d.svg", "sources": []}]}]}],
  "explore": {"drawing": "d/e.svg", "aspect": 1.5, "points": [{"id": "mud_pump", "x": 1, "y": 2}]}
})";

const char* kEnglish = R"({
  "groups": {"on_land": {"title": "On land", "intro": "Land rigs"}},
  "families": {"mud": {"title": "Mud", "intro": "Mud system"}},
  "items": {
    "conventional_land_rig": {"name": "Land rig", "does": "Drills on land", "types": "Many", "how": "Pumps mud"},
    "mud_rig": {"name": "Mud rig", "does": "Rig that pumps"},
    "mud_pump": {"name": "Mud pump", "does": "Pushes mud", "types": "   ", "pins": ["Fluid end", "Power end"],
                 "components": {"crank": {"name": "Crank", "job": "Turns"}}},
    "pump_valve": {"name": "Pump valve", "does": "   "}
  },
  "rig3d": {"views": {"whole": "Whole"}, "flow": "Flow", "steps": ["a"], "parts": {"p": {"name": "P", "job": "J"}}}
})";

TEST(AcademyCatalogBuild, TextsOverlayEnglishMemberByMember) {
  const auto c = build(kCatalog, R"({"items": {"mud_pump": {"name": "Pompe à boue"}},
                                     "rig3d": {"flow": "Flux"}})",
                       kEnglish);
  const AcademyItem* pump = c->item(QStringLiteral("mud_pump"));
  ASSERT_NE(pump, nullptr);
  EXPECT_EQ(pump->name, QStringLiteral("Pompe à boue"));
  EXPECT_EQ(pump->does, QStringLiteral("Pushes mud"));
  EXPECT_EQ(pump->components.at(QStringLiteral("crank")).job, QStringLiteral("Turns"));
  EXPECT_EQ(c->rig3d.flow, QStringLiteral("Flux"));
  EXPECT_EQ(c->rig3d.views.at(QStringLiteral("whole")), QStringLiteral("Whole"));
  EXPECT_EQ(c->rig3d.parts.at(QStringLiteral("p")).name, QStringLiteral("P"));
}

TEST(AcademyCatalogBuild, DefaultsWhenTextsAreMissingOrBlank) {
  const auto c = build(kCatalog, "{}", R"({"families": {"mud": {"title": "Mud", "intro": ""}}})");
  EXPECT_EQ(c->rigGroups[0].title, QStringLiteral("on_land"));  // no title anywhere: the id
  EXPECT_EQ(c->rigGroups[0].intro, QString());
  EXPECT_EQ(c->item(QStringLiteral("mud_rig"))->name, QStringLiteral("mud_rig"));

  const auto e = build(kCatalog, "{}", kEnglish);
  const AcademyItem* pump = e->item(QStringLiteral("mud_pump"));
  EXPECT_FALSE(pump->types.has_value());                                          // blank section: none
  EXPECT_EQ(e->item(QStringLiteral("pump_valve"))->does, QStringLiteral("   "));  // does stays as given
  EXPECT_EQ(e->item(QStringLiteral("conventional_land_rig"))->depthFt, 1250);
  ASSERT_EQ(pump->pins.size(), 3u);
  EXPECT_EQ(pump->pins[1], (AcademyPin{2, 30.5, 40, QStringLiteral("Power end")}));
  EXPECT_EQ(pump->pins[2].label, QString());
  EXPECT_EQ(e->explore.points, (std::vector<AcademyExplorePoint>{{QStringLiteral("mud_pump"), 1, 2}}));
}

TEST(AcademyCatalogBuild, NumbersFromTheFileAreCheckedBeforeUse) {
  struct Case {
    const char* item;
    std::optional<std::int64_t> depth;
    std::optional<double> aspect;
  };
  const Case cases[] = {
      {R"("depthFt": 1e300)", 9200000000000000000LL, std::nullopt},
      {R"("depthFt": -1e300)", -9200000000000000000LL, std::nullopt},
      {R"("depthFt": 25000)", 25000, std::nullopt},
      {R"("photoSize": [4, 3])", std::nullopt, 4.0 / 3.0},
      {R"("photoSize": [4, 0])", std::nullopt, std::nullopt},
      {R"("photoSize": [0, 3])", std::nullopt, std::nullopt},
      {R"("photoSize": [-4, 3])", std::nullopt, std::nullopt},
      {R"("photoSize": [1e308, 1e-308])", std::nullopt, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.item);
    const std::string cat =
        std::string(R"({"rigGroups": [{"id": "g", "items": [{"id": "x", "drawing": "", "sources": [], )") + k.item +
        R"(}]}], "families": [], "explore": {"drawing": "", "aspect": 1, "points": []}})";
    const auto c = build(cat.c_str(), "{}", "{}");
    EXPECT_EQ(c->rigGroups[0].items[0].depthFt, k.depth);
    EXPECT_EQ(c->rigGroups[0].items[0].photoAspect, k.aspect);
  }
}

TEST(AcademyCatalogBuild, WrongShapesFailTheWholeBuild) {
  const char* okExplore = R"("explore": {"drawing": "", "aspect": 1, "points": []})";
  auto withItem = [&](const std::string& extra) {
    return std::string(R"({"rigGroups": [{"id": "g", "items": [{"id": "x", "drawing": "", "sources": [])") + extra +
           R"(}]}], "families": [], )" + okExplore + "}";
  };
  const std::string bad[] = {
      "[]",
      "not json",
      R"({"families": [], "explore": {"drawing": "", "aspect": 1, "points": []}})",
      std::string(R"({"rigGroups": {}, "families": [], )") + okExplore + "}",
      R"({"rigGroups": [], "families": [], "explore": {"drawing": 1, "aspect": 1, "points": []}})",
      R"({"rigGroups": [], "families": [], "explore": {"drawing": "", "aspect": "1", "points": []}})",
      R"({"rigGroups": [], "families": [], "explore": {"drawing": "", "aspect": 1, "points": [{"id": "a", "x": 1}]}})",
      std::string(R"({"rigGroups": [], "families": [{"id": "nf", "categories": []}], )") + okExplore + "}",
      std::string(R"({"rigGroups": [{"id": 3, "items": []}], "families": [], )") + okExplore + "}",
      std::string(R"({"rigGroups": [{"id": "g", "items": [{"id": "x", "sources": []}]}], "families": [], )") +
          okExplore + "}",
      withItem(R"(, "pins": [[1.5, 1, 1]])"),
      withItem(R"(, "pins": [[1, 1]])"),
      withItem(R"(, "pins": [[1e3, 1, 1]])"),
      withItem(R"(, "photoSize": [4])"),
      withItem(R"(, "photoSize": [4, "3"])"),
      withItem(R"(, "gallery": [{"photo": "p", "photoSize": [1, 1]}])"),
      withItem(R"(, "gallery": [{"photo": "p", "photoSize": [1, 1], "credit": {"by": "a"}}])"),
      withItem(R"(, "depthFt": "10")"),
      withItem(R"(, "credit": "me")"),
      withItem(R"(, "model": 1)"),
  };
  for (const std::string& cat : bad) {
    SCOPED_TRACE(cat);
    EXPECT_THROW(build(cat.c_str(), "{}", "{}"), AcademyFormatError);
  }
  const std::string texts[] = {
      R"({"items": {"x": {"name": 5}}})",   R"({"items": {"x": {"components": {"c": {"name": "n"}}}}})",
      R"({"items": {"x": {"pins": [1]}}})", R"({"items": []})",
      R"({"items": {"x": "name"}})",        R"({"rig3d": {"steps": [1]}})",
      R"({"rig3d": {"views": {"a": 1}}})",  "[1]",
  };
  const std::string cat = withItem("");
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    EXPECT_THROW(build(cat.c_str(), t.c_str(), "{}"), AcademyFormatError);
  }
}

TEST(AcademyCatalogSearch, AllWordsMustMatchInCatalogueOrder) {
  const auto c = build(kCatalog, "{}", kEnglish);
  auto ids = [](const std::vector<const AcademyItem*>& items) {
    QStringList out;
    for (const auto* i : items) out << i->id;
    return out;
  };
  EXPECT_TRUE(c->search(QString()).empty());
  EXPECT_TRUE(c->search(QStringLiteral(" \t ")).empty());
  EXPECT_EQ(
      ids(c->search(QStringLiteral("MUD  pump"))),
      (QStringList{QStringLiteral("conventional_land_rig"), QStringLiteral("mud_rig"), QStringLiteral("mud_pump")}));
  EXPECT_EQ(ids(c->search(QStringLiteral("power end"))), QStringList{QStringLiteral("mud_pump")});  // pin labels count
  EXPECT_TRUE(c->search(QString(QChar(0xD800)) + QStringLiteral(" mud")).empty());  // a lone surrogate matches nothing

  // A copy searches its own items and their own texts, not the ones worked out for the original.
  AcademyCatalog copy = *c;
  copy.families.front().categories.front().items.front().name = QStringLiteral("Shale shaker");
  const auto inCopy = copy.search(QStringLiteral("shale shaker"));
  ASSERT_EQ(inCopy.size(), 1u);
  EXPECT_EQ(inCopy.front(), &copy.families.front().categories.front().items.front());
  EXPECT_TRUE(c->search(QStringLiteral("shale shaker")).empty());
}

TEST(AcademyCatalogSearch, BestMatchScoresNamesAboveOtherText) {
  const auto c = build(kCatalog, "{}", kEnglish);
  struct Case {
    const char* text;
    const char* id;  // nullptr: none
  };
  const Case cases[] = {
      {"a to mu", nullptr},  // only pieces of one or two characters
      {"xyz qqq", nullptr},  // all scores 0
      {"land-rig", "conventional_land_rig"},
      {"pump valve", "pump_valve"},      // 6 beats mud pump's 3 and mud rig's 1
      {"pump", "mud_pump"},              // the rig type's texts give 1, the name 3
      {"rig", "conventional_land_rig"},  // tie of names: the earlier one
      {"the/power,end", "mud_pump"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const AcademyItem* m = c->bestMatch(QString::fromUtf8(k.text));
    if (!k.id) {
      EXPECT_EQ(m, nullptr);
    } else {
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->id, QString::fromUtf8(k.id));
    }
  }
}

TEST(AcademyCatalogSearch, CategoryOfGoesByIdentity) {
  const auto a = build(kCatalog, "{}", kEnglish);
  const auto b = build(kCatalog, "{}", kEnglish);
  const AcademyItem* pump = a->item(QStringLiteral("mud_pump"));
  ASSERT_NE(a->categoryOf(pump), nullptr);
  EXPECT_EQ(a->categoryOf(pump)->id, QStringLiteral("pumping"));
  EXPECT_EQ(a->categoryOf(a->item(QStringLiteral("mud_rig")))->id, QStringLiteral("on_land"));
  EXPECT_EQ(b->categoryOf(pump), nullptr);
  EXPECT_EQ(a->categoryOf(nullptr), nullptr);
}

// Loads through the asset reader from a temporary root, watching which files are read.
class AcademyCatalogLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("assets/academy/text"));
    write(QStringLiteral("assets/academy/catalog.json"), kCatalog);
    write(QStringLiteral("assets/academy/text/en.json"), kEnglish);
    AppAssets::setRoot(root.path());
    AppAssets::setReadObserver([this](const QString& k) { reads << k; });
    AcademyCatalog::clearCacheForTests();
    AcademyPrefetch::clearForTests();
  }
  void TearDown() override {
    AppAssets::setReadObserver(nullptr);
    AppAssets::setRoot(std::nullopt);
    AcademyCatalog::clearCacheForTests();
    AcademyPrefetch::clearForTests();
  }
  void write(const QString& key, const QByteArray& text) {
    QFile f(root.filePath(key));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QTemporaryDir root;
  QStringList reads;
};

TEST_F(AcademyCatalogLoad, AnUnknownLanguageIsEnglishCachedUnderEn) {
  const auto de = awaitTask(AcademyCatalog::load(QStringLiteral("de")));
  reads.clear();
  const auto en = awaitTask(AcademyCatalog::load(QStringLiteral("en")));
  EXPECT_EQ(de.get(), en.get());
  EXPECT_TRUE(reads.isEmpty());
}

TEST_F(AcademyCatalogLoad, AMissingLanguageFileGivesEnglishAndIsNotReadAgain) {
  const auto fr = awaitTask(AcademyCatalog::load(QStringLiteral("fr")));
  EXPECT_EQ(fr->item(QStringLiteral("mud_pump"))->name, QStringLiteral("Mud pump"));
  EXPECT_TRUE(reads.contains(QStringLiteral("assets/academy/text/fr.json")));
  reads.clear();
  const auto again = awaitTask(AcademyCatalog::load(QStringLiteral("fr")));
  EXPECT_EQ(again.get(), fr.get());
  EXPECT_TRUE(reads.isEmpty());
}

TEST_F(AcademyCatalogLoad, StartThenLoadReadsEachFileOnce) {
  write(QStringLiteral("assets/academy/text/fr.json"), R"({"items": {"mud_pump": {"name": "Pompe à boue"}}})");
  AcademyPrefetch::start(QStringLiteral("fr"));
  AcademyPrefetch::start(QStringLiteral("fr"));
  const auto fr = awaitTask(AcademyCatalog::load(QStringLiteral("fr")));
  EXPECT_EQ(fr->item(QStringLiteral("mud_pump"))->name, QStringLiteral("Pompe à boue"));
  EXPECT_EQ(reads.size(), 3);
  EXPECT_EQ(std::set<QString>(reads.begin(), reads.end()).size(), 3u);
}

TEST_F(AcademyCatalogLoad, FailuresCacheNothingAndAreReadAgain) {
  write(QStringLiteral("assets/academy/text/fr.json"), "{ broken");
  EXPECT_THROW(awaitTask(AcademyCatalog::load(QStringLiteral("fr"))), AcademyFormatError);
  QFile::remove(root.filePath(QStringLiteral("assets/academy/text/en.json")));
  AcademyPrefetch::clearForTests();
  EXPECT_THROW(awaitTask(AcademyCatalog::load(QStringLiteral("en"))), AssetReadError);
  write(QStringLiteral("assets/academy/text/en.json"), kEnglish);
  reads.clear();
  EXPECT_NO_THROW(awaitTask(AcademyCatalog::load(QStringLiteral("en"))));
  EXPECT_TRUE(reads.contains(QStringLiteral("assets/academy/text/en.json")));
}

TEST_F(AcademyCatalogLoad, FindItemNamesTheFoundItemInTheAskedLanguage) {
  write(QStringLiteral("assets/academy/text/fr.json"),
        R"({"items": {"mud_pump": {"name": "Pompe à boue", "does": "Refoule", "pins": []}}})");
  const auto found = awaitTask(findAcademyItem(QStringLiteral("fluid end"), QStringLiteral("fr")));
  // "fluid end" only in the English pin labels: not found in French, found in English.
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, (AcademyFoundItem{QStringLiteral("mud_pump"), QStringLiteral("Pompe à boue")}));
  EXPECT_FALSE(awaitTask(findAcademyItem(QStringLiteral("zz"), QStringLiteral("fr"))).has_value());
}

}  // namespace
