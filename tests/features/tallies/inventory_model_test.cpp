#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "features/tallies/inventory/inventory.h"
#include "features/tallies/inventory/inventory_labels.h"
#include "l10n/app_localizations_fwd.h"

#include <gtest/gtest.h>

namespace {

const QList<InventoryField> kFields = {
    InventoryField::make("Good", CountsIn::location, QString("good")),
    InventoryField::make("Repair", CountsIn::all, QString("repair")),
    InventoryField::make("Borrowed", CountsIn::none, QString("borrowed")),
};

InventoryItem counted(std::initializer_list<std::pair<const char*, qint64>> counts) {
  InventoryItem i = InventoryItem::make();
  for (const auto& [id, n] : counts) i = i.withQuantity(id, n);
  return i;
}

Json doc(const char* text) {
  const auto j = json::parse(text);
  EXPECT_TRUE(j.has_value()) << text;
  return j.value_or(Json::object());
}

TEST(InventoryItem, BreakdownTotalsAndMismatch) {
  InventoryItem i = counted({{"good", 6}, {"repair", 2}, {"borrowed", 3}, {"gone", 50}});
  EXPECT_EQ(i.breakdown(kFields), (JointTotals{8, 6}));  // the unknown id counts nowhere
  EXPECT_EQ(i.totals(kFields), (JointTotals{8, 6}));
  EXPECT_FALSE(i.mismatch(kFields));
  i.totalAll = 10;
  EXPECT_EQ(i.totals(kFields), (JointTotals{10, 6}));
  EXPECT_TRUE(i.mismatch(kFields));
  i.totalAll = 8;
  i.onLocation = 5;
  EXPECT_EQ(i.totals(kFields), (JointTotals{8, 5}));
  EXPECT_TRUE(i.mismatch(kFields));
}

TEST(InventoryItem, QuantityAndNoteEditsDropEmptyEntries) {
  InventoryItem i = counted({{"good", 4}});
  i.quantities.set("repair", 0);  // an old zero left in the map
  i = i.withQuantity("borrowed", 0);
  EXPECT_TRUE(i.quantities.find("good"));
  EXPECT_FALSE(i.quantities.find("repair"));
  EXPECT_FALSE(i.quantities.find("borrowed"));
  i = i.withNote("good", "  bent box  ").withNote("repair", "   ");
  ASSERT_EQ(i.notes.entries.size(), 1);
  EXPECT_EQ(*i.notes.find("good"), "bent box");
}

TEST(InventoryItem, Labels) {
  struct Case {
    QString description;
    std::optional<double> od, weight;
    QString grade, connection, label;
  };
  const Case cases[] = {
      {"", 5.0, 19.5, "G105", "", "5\" 19.5# G105"},
      {"  ", 6.625, std::nullopt, "", "NC50", "6.625\" NC50"},
      {"  Spare DP ", 5.0, 19.5, "G105", "NC50", "Spare DP"},
      {"", std::nullopt, std::nullopt, "", "", ""},
  };
  for (const Case& c : cases) {
    InventoryItem i = InventoryItem::make();
    i.description = c.description;
    i.od = c.od;
    i.weight = c.weight;
    i.grade = c.grade;
    i.connection = c.connection;
    EXPECT_EQ(i.label(), c.label);
  }
}

TEST(InventoryItem, CopyWithTellsClearedFromNotGiven) {
  InventoryItem i = InventoryItem::make();
  i.od = 5;
  i.totalAll = 12;
  const InventoryItem kept = i.copyWith({.grade = QString("S135")});
  EXPECT_EQ(kept.od, 5.0);
  EXPECT_EQ(kept.totalAll, 12);
  EXPECT_EQ(kept.key, i.key);
  const InventoryItem cleared = i.copyWith({.od = std::optional<double>{}, .totalAll = std::optional<qint64>{}});
  EXPECT_FALSE(cleared.od);
  EXPECT_FALSE(cleared.totalAll);
}

TEST(InventoryJson, WritesAndReadsBackTheSameValues) {
  Inventory inv;
  inv.title = "Rig 7";
  inv.fields = kFields;
  InventoryItem a = counted({{"good", 30}, {"repair", 2}}).withNote("repair", "thread damage");
  a.type = InventoryType::hwdp;
  a.od = 5;
  a.weight = 49.3;
  a.grade = "S135";
  a.range = "R2";
  a.totalAll = 33;
  a.length = 987.25;
  a.place = "Rack 3";
  InventoryItem b = InventoryItem::make(InventoryType::casing);
  inv.items = {a, b};
  InventoryLogEntry e{QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0, 125)),
                      "Count after rig move",
                      {{InventoryAction::moved, "5\" 49.3#", 4, std::nullopt, "Good", "Repair"},
                       {InventoryAction::total, "x", std::nullopt, 7, {}, "#all"}}};
  inv.log = {e};
  const Json j = inv.toJson();
  EXPECT_EQ(j.at("version"), 2);
  EXPECT_FALSE(j.contains("location"));
  EXPECT_FALSE(j.at("items").at(1).contains("quantities"));
  EXPECT_FALSE(j.at("items").at(1).contains("grade"));
  const Inventory back = Inventory::fromJson(json::parse(json::dump(j)).value());
  EXPECT_EQ(back, inv);
}

TEST(InventoryJson, OlderFormsAndLenientReading) {
  const Inventory v1 = Inventory::fromJson(doc(R"({
    "categories": [{"id": "c1", "name": "Good"}, {"name": "No id", "countsIn": "sideways"}],
    "items": [
      {"key": "a", "type": "drillPipe", "categoryId": "c1", "joints": 12.9},
      {"key": "b", "type": "drillPipe", "categoryId": "c1", "joints": 0},
      {"key": "c", "type": "drillPipe", "categoryId": "c1", "joints": 5, "quantities": {"c1": 3}},
      {"key": "d", "od": " 5.5 ", "weight": "heavy", "quantities": {"c1": "six", "c2": 4}},
      7, "not an item"
    ],
    "log": [{"comment": 42, "changes": [{"action": "categoryRemoved", "from": "Old"}, {"action": "exploded"}, {}]}]
  })"));
  ASSERT_EQ(v1.fields.size(), 2);
  EXPECT_EQ(v1.fields[1].id, "null");
  EXPECT_EQ(v1.fields[1].countsIn, CountsIn::location);
  ASSERT_EQ(v1.items.size(), 4);
  EXPECT_EQ(v1.items[0].quantity("c1"), 12);
  EXPECT_TRUE(v1.items[1].quantities.isEmpty());
  EXPECT_EQ(v1.items[2].quantity("c1"), 3);
  EXPECT_EQ(v1.items[3].type, InventoryType::other);  // no type in a file: other
  EXPECT_EQ(v1.items[3].od, 5.5);
  EXPECT_FALSE(v1.items[3].weight);
  EXPECT_EQ(v1.items[3].quantities.entries.size(), 1);
  EXPECT_EQ(InventoryItem::make().type, InventoryType::drillPipe);
  ASSERT_EQ(v1.log.size(), 1);
  EXPECT_EQ(v1.log[0].at, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
  EXPECT_EQ(v1.log[0].comment, "42");
  ASSERT_EQ(v1.log[0].changes.size(), 3);
  EXPECT_EQ(v1.log[0].changes[0].action, InventoryAction::fieldRemoved);
  EXPECT_EQ(v1.log[0].changes[1].action, InventoryAction::edited);
  EXPECT_EQ(v1.log[0].changes[2].action, InventoryAction::edited);

  // "fields" wins over "categories"; an item without a key gets a new one on each read.
  const Json both = doc(R"({"fields": [{"id": "f"}], "categories": [{"id": "c"}], "items": [{}]})");
  const Inventory x = Inventory::fromJson(both), y = Inventory::fromJson(both);
  EXPECT_EQ(x.fields[0].id, "f");
  EXPECT_NE(x.items[0].key, y.items[0].key);
}

// Counts beyond any rig's stock, or not finite, read as absent so that sums cannot wrap.
TEST(InventoryJson, CountsOutOfRangeReadAsAbsent) {
  const Inventory inv = Inventory::fromJson(doc(R"({"fields": [{"id": "g"}], "items": [
    {"totalAll": 1e300, "onLocation": -9223372036854775808, "quantities": {"g": 1e19, "h": 7}},
    {"totalAll": 999999999.7, "quantities": {"g": -3.9}}
  ], "log": [{"changes": [{"joints": 1e30, "before": 12.5}]}]})"));
  EXPECT_FALSE(inv.items[0].totalAll);
  EXPECT_FALSE(inv.items[0].onLocation);
  EXPECT_FALSE(inv.items[0].quantities.find("g"));
  EXPECT_EQ(inv.items[0].quantity("h"), 7);
  EXPECT_EQ(inv.items[1].totalAll, 999999999);
  EXPECT_EQ(inv.items[1].quantity("g"), -3);
  EXPECT_FALSE(inv.log[0].changes[0].joints);
  EXPECT_EQ(inv.log[0].changes[0].before, 12);
  EXPECT_EQ(inventoryCountOf(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(inventoryCountOf(std::nan("")), std::nullopt);
}

TEST(InventoryJson, WrongKindsFailTheDocument) {
  const char* bad[] = {
      R"({"fields": {}})",
      R"({"categories": "x"})",
      R"({"items": 3})",
      R"({"log": {}})",
      R"({"log": [{"changes": "none"}]})",
      R"({"items": [{"quantities": []}]})",
      R"({"items": [{"notes": "x"}]})",
      R"({"items": [{"key": 5}]})",
      R"({"items": [{"type": 1}]})",
      R"({"fields": [{"countsIn": true}]})",
      R"({"items": [{"categoryId": 4, "joints": 2}]})",
      R"({"log": [{"changes": [{"action": 1}]}]})",
      R"({"items": [{"totalAll": "12"}]})",
      R"({"items": [{"onLocation": []}]})",
      R"({"items": [{"joints": "3"}]})",
      R"({"log": [{"changes": [{"before": "3"}]}]})",
      R"([1, 2])",
  };
  for (const char* text : bad) EXPECT_THROW(Inventory::fromJson(doc(text)), InventoryFormatError) << text;
  // Null counts as absent, and the envelope keys are ignored.
  EXPECT_NO_THROW(
      Inventory::fromJson(doc(R"({"fields": null, "items": [{"totalAll": null}], "sheetKind": "inventory"})")));
}

TEST(InventoryJson, HasData) {
  Inventory inv;
  inv.location = "Yard 2";
  EXPECT_FALSE(inv.hasData());
  inv.title = "  ";
  EXPECT_FALSE(inv.hasData());
  inv.title = "Rig 7";
  EXPECT_TRUE(inv.hasData());
  EXPECT_TRUE(Inventory{.log = {InventoryLogEntry{}}}.hasData());
}

TEST(InventoryJson, EnumTextForms) {
  EXPECT_EQ(textForm(InventoryType::drillPipe), "InventoryType.drillPipe");
  EXPECT_EQ(textForm(CountsIn::location), "CountsIn.location");
  EXPECT_EQ(textForm(InventoryAction::added), "InventoryAction.added");
}

// ---- words

class InventoryWords : public ::testing::Test {
 protected:
  const AppLocalizations& en = AppStrings::english();
};

TEST_F(InventoryWords, ChangeSentences) {
  using A = InventoryAction;
  struct Case {
    InventoryChange change;
    QString text;
  };
  const Case cases[] = {
      {{A::added, "5\" DP", 30, {}, {}, {}}, "Added 5\" DP: 30 jts in all"},
      {{A::added, "5\" DP", {}, {}, {}, {}}, "Added 5\" DP: 0 jts in all"},
      {{A::edited, "5\" DP", {}, {}, {}, {}}, "Changed 5\" DP"},
      {{A::removed, "HWDP", 12, {}, {}, {}}, "Removed HWDP (12 jts)"},
      {{A::moved, "DP", 4, {}, "Good", "Damaged"}, "Moved 4 jts of DP from Good to Damaged"},
      {{A::total, "DP", {}, 10, {}, "#all"}, "DP: Total of all 10 \u2192 \u2013"},
      {{A::total, "DP", 9, {}, {}, "#location"}, "DP: On location \u2013 \u2192 9"},
      {{A::quantity, "DP", 6, 4, {}, "Used"}, "DP: Used 4 \u2192 6"},
      {{A::fieldAdded, {}, {}, {}, {}, "Inspection"}, "Added the field Inspection"},
      {{A::fieldRenamed, {}, {}, {}, "Used", "Worn"}, "Renamed the field Used to Worn"},
      {{A::fieldRemoved, {}, {}, {}, "Used", "Good"}, "Removed the field Used; its joints moved to Good"},
      {{A::fieldRemoved, {}, {}, {}, "Used", {}}, "Removed the field Used"},
      {{A::fieldCounting, "Repair", {}, {}, "all", "none"}, "Repair now counts: Not counted"},
      {{A::fieldCounting, "Repair", {}, {}, "all", "upside"}, "Repair now counts: On location"},
  };
  for (const Case& c : cases) EXPECT_EQ(inventoryChangeText(en, c.change), c.text);
}

TEST_F(InventoryWords, UsualFieldsAndNames) {
  const QList<InventoryField> f = usualInventoryFields(en);
  ASSERT_EQ(f.size(), 6);
  QStringList names;
  for (const InventoryField& x : f) names << x.name;
  EXPECT_EQ(names, (QStringList{"Good", "Damaged", "Used", "Sent to repair", "Borrowed", "Sent to another rig"}));
  EXPECT_EQ(f[3].countsIn, CountsIn::all);
  EXPECT_EQ(f[4].countsIn, CountsIn::none);
  EXPECT_NE(f[0].id, usualInventoryFields(en)[0].id);
  EXPECT_EQ(InventoryTypeLabels::label(InventoryType::hwdp, en), "HWDP");
  EXPECT_EQ(InventoryTypeLabels::label(InventoryType::pup, en), "Pup joint");
  EXPECT_EQ(CountsInLabels::label(CountsIn::all, en), "Off location");
}

}  // namespace
