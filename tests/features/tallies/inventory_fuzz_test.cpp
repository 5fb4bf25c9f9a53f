// The inventory reader takes damaged files: a valid document mutated at every key (wrong
// kinds, huge and non-finite numbers, deep nesting, long texts). Each read gives an
// inventory or the format error, never another exception or a crash, and what is read
// sums without overflow and writes back to the same document.

#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "features/tallies/inventory/inventory.h"
#include "features/tallies/inventory/inventory_labels.h"
#include "l10n/app_localizations_fwd.h"
#include "json_mutation.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <vector>

namespace {

const char* kInventory = R"J({"version":2,"title":"Rig 7","location":"Yard",
  "fields":[{"id":"g","name":"Good","countsIn":"location"},{"id":"r","name":"Repair","countsIn":"all"},
    {"id":"b","name":"Borrowed","countsIn":"none"}],
  "categories":[{"id":"old","name":"Old"}],
  "items":[{"key":"a","type":"drillPipe","od":5,"weight":19.5,"grade":"G105","totalAll":30,"onLocation":20,
     "quantities":{"g":20,"r":5,"b":2},"notes":{"g":"doped"},"length":900.5,"place":"Rack"},
    {"key":"c","type":"casing","categoryId":"g","joints":12,"range":"R3"}],
  "log":[{"at":"2026-03-01T10:00:00.000","comment":"first","changes":[{"action":"moved","subject":"a","joints":4,
     "from":"Good","to":"Repair"},{"action":"categoryRemoved","from":"Old"},{"action":"total","before":3,"to":"#all"}]}]})J";

using jsonmutation::valuesOf;

Json replacement(QRandomGenerator& rng) {
  switch (rng.bounded(15)) {
    case 0: return Json("Infinity");
    case 1: return Json("1e999");
    case 2: return Json(1e308);
    case 3: return Json(-1e308);
    case 4: return Json(nullptr);
    case 5: return Json(true);
    case 6: return Json::array();
    case 7: return Json::object();
    case 8: return Json(std::string(5000, 'x'));
    case 9: return Json(18446744073709551615ULL);
    case 10: {
      Json j = Json::array();
      for (int i = 0; i < 300; ++i) j = Json::array({j});
      return j;
    }
    case 11: return Json(-9223372036854775807LL);
    case 12: return Json("  31.5 ");
    case 13: return Json(0);
    default: return Json(rng.generateDouble() * 1e6 - 5e5);
  }
}

void mutate(Json& doc, QRandomGenerator& rng) {
  static const char* const keys[] = {"fields", "categories", "items",      "log",    "changes", "quantities",
                                     "notes",  "totalAll",   "onLocation", "joints", "before",  "categoryId",
                                     "key",    "type",       "action",     "at"};
  jsonmutation::mutate(doc, rng, keys, replacement);
}

TEST(InventoryFuzz, MutatedInventoriesReadOrFailCleanly) {
  QRandomGenerator rng(20260301);
  const Json base = json::parse(kInventory).value();
  const AppLocalizations& en = AppStrings::english();
  int read = 0;
  for (int round = 0; round < 800; ++round) {
    Json doc = base;
    for (int m = rng.bounded(1, 4); m > 0; --m) mutate(doc, rng);
    try {
      const Inventory inv = Inventory::fromJson(doc);
      ++read;
      for (const InventoryItem& i : inv.items) {
        const JointTotals t = i.totals(inv.fields);
        ASSERT_LE(std::abs(t.all), kMaxInventoryJoints * (inv.fields.size() + 1));
        (void)i.label();
      }
      for (const InventoryLogEntry& e : inv.log)
        for (const InventoryChange& c : e.changes) (void)inventoryChangeText(en, c);
      const Json again = inv.toJson();
      ASSERT_EQ(Inventory::fromJson(again).toJson(), again);
    } catch (const InventoryFormatError&) {
    }
  }
  EXPECT_GT(read, 80);  // the mutations also leave plenty of readable documents
}

}  // namespace
