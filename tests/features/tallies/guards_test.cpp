// Guards of what a user keeps from the tallies, against what today's build makes: a tally, a
// combined string, an inventory and the tally settings read and written back byte for byte,
// and the reports of the first three read back from their PDF in English and Arabic.
#include "core/utils/json.h"
#include "editor_env.h"
#include "features/tallies/exports/tally_report.h"
#include "features/tallies/inventory/inventory_report.h"
#include "features/tallies/models/string_build.h"
#include "features/tallies/string_builder/string_report.h"
#include "support/report_fixture_text.h"

using namespace tallytest;

namespace {

// Row keys are random UUIDs in the app; the guards give theirs by hand so the files stay put.
TallySheet casingTally() {
  TallySheet s = pipeTally(4, TallyKind::casing);
  s.header.title = QStringLiteral("Production casing");
  s.header.well = QStringLiteral("A-12");
  s.header.lengthBelow = 42.5;
  PipeSpec spec;
  spec.label = QStringLiteral("9 5/8 47# L80");
  spec.od = 9.625;
  spec.id = 8.681;
  spec.weight = 47;
  spec.makeUpLoss = 0.42;
  s.spec = spec;
  s.items[1].remarks = QStringLiteral("tong marks");
  s.items[2].status = ItemStatus::rejected;
  for (int i = 0; i < s.items.size(); ++i) s.items[i].key = QStringLiteral("row-%1").arg(i + 1);
  return s;
}

StringBuild drillString() {
  TallySheet bha = sheet(TallyKind::bha, {row(ItemType::bit, 1.2), row(ItemType::joint, 88.8)});
  bha.header.title = QStringLiteral("BHA 7");
  TallySheet dp = pipeTally(6);
  dp.header.title = QStringLiteral("5in DP");
  int n = 0;
  for (TallySheet* s : {&bha, &dp})
    for (StringItem& r : s->items) r.key = QStringLiteral("row-%1").arg(++n);
  StringBuild b;
  b.runType = RunType::drillString;
  b.header.well = QStringLiteral("A-12");
  b.header.targetDepth = 260;
  b.segments = {BuildSegment::make(bha), BuildSegment::make(dp)};
  b.segments[0].key = QStringLiteral("part-1");
  b.segments[1].key = QStringLiteral("part-2");
  b.segments[0].sourceName = QStringLiteral("BHA 7");
  return b;
}

Inventory yardInventory() {
  Inventory inv;
  inv.title = QStringLiteral("Rig 7");
  inv.location = QStringLiteral("Yard 2");
  inv.fields = {InventoryField::make("Good", CountsIn::location, QString("g")),
                InventoryField::make("Repair", CountsIn::all, QString("r"))};
  InventoryItem a = InventoryItem::make();
  a.key = QStringLiteral("item-1");
  a.od = 5;
  a.weight = 19.5;
  a.grade = "G105";
  a.length = 3000;
  a = a.withQuantity("g", 80).withNote("r", "pin damage");
  InventoryItem h = InventoryItem::make(InventoryType::hwdp);
  h.key = QStringLiteral("item-2");
  h.description = "HWDP 5in";
  h = h.withQuantity("r", 3);
  inv.items = {a, h};
  inv.log = {InventoryLogEntry{QDateTime(QDate(2026, 2, 20), QTime(17, 45)),
                               "after trip",
                               {{InventoryAction::moved, "HWDP 5in", 2, {}, "Good", "Repair"}}}};
  return inv;
}

class TallyGuards : public EditorTest {};

TEST_F(TallyGuards, StoredFilesWriteBackByteForByte) {
  report_fixture::FixedTime at;
  TallySettings settings = store->settings();
  settings.decimals = 3;
  const struct {
    const char* file;
    Json made;
    report_fixture::ReadAndWrite readAndWrite;
  } kinds[] = {
      {"tally-casing.json", casingTally().toJson(),
       [](const Json& j) -> std::optional<Json> { return TallySheet::fromJson(j).toJson(); }},
      {"tally-string.json", drillString().toJson(),
       [](const Json& j) -> std::optional<Json> { return StringBuild::fromJson(j).toJson(); }},
      {"tally-inventory.json", yardInventory().toJson(),
       [](const Json& j) -> std::optional<Json> { return Inventory::fromJson(j).toJson(); }},
      {"tally-settings.json", settings.toJson(),
       [](const Json& j) -> std::optional<Json> { return TallySettings::fromJson(j).toJson(); }},
  };
  for (const auto& k : kinds)
    EXPECT_EQ(report_fixture::differenceOfStoredKind(QString::fromLatin1(k.file), k.made, k.readAndWrite), QString())
        << k.file;
}

TEST_F(TallyGuards, ReportTextsAreUnchanged) {
  if (!report_fixture::canReadPdf()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  for (const char* code : {"en", "ar"}) {
    report_fixture::LanguageInForce language(QString::fromLatin1(code));
    const struct {
      const char* name;
      SheetReport report;
    } reports[] = {{"tally", TallyReport::_sheet(casingTally(), store->settings())},
                   {"string", StringReport::_report(drillString(), store->settings())},
                   {"inventory", InventoryReport::of(yardInventory())}};
    for (const auto& r : reports) {
      const QString name = QString::fromLatin1(r.name) + QLatin1Char('-') + QString::fromLatin1(code);
      const auto text = report_fixture::pdfTextOf(r.report, ReportLayout::multiPage);
      ASSERT_TRUE(text) << name.toStdString();
      EXPECT_EQ(report_fixture::differenceFromReportText(name, *text), QString()) << name.toStdString();
    }
  }
}

}  // namespace
