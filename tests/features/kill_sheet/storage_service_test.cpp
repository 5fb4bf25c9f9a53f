#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "features/kill_sheet/services/kill_sheet_storage_service.h"
#include "kill_test_env.h"
#include "l10n/kill_sheet_storage_texts.h"
#include "l10n/kill_sheets_texts.h"
#include "core/l10n/app_strings.h"

#include <gtest/gtest.h>

namespace {

using killtest::now;

class Storage : public ::testing::Test {
 protected:
  void TearDown() override {
    AppOwner::set(AppOwner::kGuest);
    env.reset();
    killtest::reinstall();
  }
  DataLayerEnv::Cloud signIn() {
    auto cloud = env->signIn("u1");
    AppOwner::set("u1");
    return cloud;
  }
  std::unique_ptr<DataLayerEnv> env = std::make_unique<DataLayerEnv>();
  KillSheetStorageService service;
};

TEST(KillSheetKind, OldRecordsByTheirKindOrTheirKeys) {
  struct Case {
    Json record;
    std::optional<QString> kind;
  } cases[] = {
      {Json{{"sheetKind", "advanced"}, {"wellSections", Json::array()}}, QStringLiteral("advanced")},
      {Json{{"sheetKind", nullptr}, {"wellSections", 1}}, QStringLiteral("surface")},
      {Json{{"sheetKind", 3}, {"selectedPumpIndices", Json::array()}}, QStringLiteral("advanced")},
      {Json{{"selectedPumpIndices", nullptr}, {"activeMudPumpIndex", 0}}, QStringLiteral("advanced")},
      {Json{{"activeMudPumpIndex", "x"}}, QStringLiteral("lite")},
      {Json{{"sheetKind", ""}}, QString()},
      {Json{{"wellName", "W"}}, std::nullopt},
      {Json::array({1, 2}), std::nullopt},
      {Json(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(KillSheetStorageService::kindOf(c.record), c.kind) << c.record.dump();
}

TEST_F(Storage, OldSheetsOfOneKindInStoreOrder) {
  auto cloud = signIn();
  cloud.store->put("users/u1/kill_sheets/a", Json{{"wellSections", Json::array()}, {"wellName", "A"}});
  cloud.store->put("users/u1/kill_sheets/b", Json{{"selectedPumpIndices", Json::array()}});
  cloud.store->put("users/u1/kill_sheets/c", Json{{"sheetKind", "surface"}, {"selectedPumpIndices", 1}});
  cloud.store->put("users/u1/kill_sheets/d", Json{{"notes", "none"}});
  const auto surface = now(service.listSheetsOfKind("surface"));
  ASSERT_TRUE(surface);
  ASSERT_EQ(surface->size(), 2u);
  EXPECT_EQ((*surface)[0], (Json{{"wellSections", Json::array()}, {"wellName", "A"}, {"id", "a"}}));
  EXPECT_EQ((*surface)[1]["id"], "c");
  EXPECT_EQ(now(service.listSheetsOfKind("advanced"))->size(), 1u);
  EXPECT_TRUE(now(service.listSheetsOfKind("lite"))->empty());

  // A failed read: the plain list is empty, the reporting read says it failed.
  cloud.store->failWhen = [](const QString&, const QString&) { return std::optional<QString>("unavailable"); };
  EXPECT_TRUE(now(service.listSheetsOfKind("surface"))->empty());
  const auto failed = now(service.readSheetsOfKind("surface"));
  ASSERT_TRUE(failed);
  EXPECT_FALSE(*failed);
}

TEST_F(Storage, SummariesCountOnlyLists) {
  auto cloud = signIn();
  cloud.store->put("users/u1/kill_sheets/classic",
                   Json{{"wellSections", Json::array({1, 2, 3})}, {"mudPumps", Json::array({1})}, {"modifiedAt", 5}});
  cloud.store->put("users/u1/kill_sheets/odd", Json{{"casings", "three"},
                                                    {"holes", Json::array({1, 2})},
                                                    {"drillStrings", Json{{"a", 1}}},
                                                    {"mudPumps", nullptr}});
  const auto rows = now(service.listSheetsWithData());
  ASSERT_TRUE(rows && rows->size() == 2);
  EXPECT_EQ(json::dump((*rows)[0]),
            R"({"name":"classic","modifiedAt":5,"sectionsCount":0,"componentsCount":0,"pumpsCount":1})");
  EXPECT_EQ(json::dump((*rows)[1]),
            R"({"name":"odd","modifiedAt":null,"sectionsCount":2,"componentsCount":0,"pumpsCount":0})");
}

TEST_F(Storage, FavouritesKeyedByAName) {
  auto cloud = signIn();
  cloud.store->put("users/u1/saved_mud_pumps/MP 1", Json{{"name", "MP 1"}, {"liner", 6.5}, {"output", "0.1"}});
  Json pump{{"output", "0.119"}};
  const auto saved = now(service.saveMudPump("MP 1", pump));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->saved);
  EXPECT_FALSE(saved->refused);
  EXPECT_EQ(pump, (Json{{"output", "0.119"}, {"name", "MP 1"}}));  // the caller's map is changed
  EXPECT_EQ(cloud.store->doc("users/u1/saved_mud_pumps/MP 1"),
            (Json{{"name", "MP 1"}, {"liner", 6.5}, {"output", "0.119"}}));

  const auto list = now(service.getSavedMudPumps());
  ASSERT_TRUE(list && list->size() == 1);
  EXPECT_EQ((*list)[0]["id"], "MP 1");
  EXPECT_EQ(now(service.deleteSavedMudPump("MP 1")), true);
  EXPECT_FALSE(cloud.store->doc("users/u1/saved_mud_pumps/MP 1"));
}

TEST_F(Storage, NamesThatWouldLeaveTheCollectionAreRefused) {
  auto cloud = signIn();
  cloud.store->put("users/u1/mud_pumps/X", Json{{"name", "library pump"}});
  const QString invalid = killSheetStorageTexts(AppStrings::current()).ksFavoriteNameInvalid();
  const QString blank = killSheetsTexts(AppStrings::current()).ksEnterNameFirst();
  struct Case {
    const char* name;
    QString refusal;
  } cases[] = {{"MP 1/2", invalid}, {"../mud_pumps/X", invalid}, {".", invalid}, {"..", invalid}, {"   ", blank},
               {"", blank}};
  for (const auto& c : cases) {
    Json pump{{"output", "0.1"}};
    const auto r = now(service.saveMudPump(QString::fromUtf8(c.name), pump));
    ASSERT_TRUE(r) << c.name;
    EXPECT_FALSE(r->saved) << c.name;
    EXPECT_EQ(r->refused, c.refusal) << c.name;
    EXPECT_EQ(pump, (Json{{"output", "0.1"}})) << c.name;
    EXPECT_EQ(now(service.deleteSavedMudPump(QString::fromUtf8(c.name))), false) << c.name;
  }
  EXPECT_EQ(cloud.store->writes, 0);
  EXPECT_EQ(cloud.store->doc("users/u1/mud_pumps/X"), (Json{{"name", "library pump"}}));
  // Dots inside a name are fine.
  Json pump{{"output", "0.1"}};
  EXPECT_TRUE(now(service.saveMudPump("MP 1.5 ..", pump))->saved);
  // The library is read as it is.
  const auto library = now(service.getLiteMudPumps());
  ASSERT_TRUE(library && library->size() == 1);
  EXPECT_EQ((*library)[0]["id"], "X");
}

TEST_F(Storage, AGuestKeepsNoOldSheetsAndNoFavourites) {
  Json pump{{"output", "0.1"}};
  EXPECT_FALSE(now(service.saveMudPump("MP 1", pump))->saved);
  EXPECT_TRUE(now(service.getSavedMudPumps())->empty());
  EXPECT_TRUE(now(service.listSheetsWithData())->empty());
  const auto none = now(service.readSheetsOfKind("lite"));
  ASSERT_TRUE(none && *none);
  EXPECT_TRUE((*none)->empty());
}

}  // namespace
