#include "core/utils/json.h"
#include "features/volumes/models/volume_models.h"

#include <gtest/gtest.h>

namespace {

Json parse(const char* text) { return *json::parse(text); }

TEST(VolumeModels, DerivedValuesOfSections) {
  WellSectionModel s;
  s.md = "5000";
  s.length = "300";
  EXPECT_EQ(s.sectionLength(), 5000);
  s.md = "";
  EXPECT_EQ(s.sectionLength(), 300);
  s.md = "5000";
  s.startPointMd = "4500";
  EXPECT_EQ(s.sectionLength(), 500);

  WellSectionModel hole;
  hole.type = "Open Hole";
  hole.od = "8.5";
  hole.id = "7";
  EXPECT_NEAR(hole.capacityPerFt(), 0.0701865, 1e-7);
  EXPECT_EQ(hole.displacementPerFt(), 0);

  WellSectionModel liner;
  liner.type = "Casing Liner";
  liner.od = "7";
  liner.id = "6.184";
  EXPECT_NEAR(liner.capacityPerFt(), 0.0371497, 1e-7);
  EXPECT_NEAR(liner.displacementPerFt(), 0.0104509, 1e-7);

  liner.type = "casing";  // not a casing: the OD counts, no displacement
  EXPECT_FALSE(liner.isCasing());
  EXPECT_NEAR(liner.capacityPerFt(), 49 / 1029.4, 1e-12);
  EXPECT_EQ(liner.displacementPerFt(), 0);
  liner.customCapacity = 0.0;
  EXPECT_EQ(liner.capacityPerFt(), 0);
}

TEST(VolumeModels, UnitMarksReadOnlyInTheirOwnKind) {
  WellSectionModel hole;
  hole.type = "Open Hole";
  hole.od = "8 1/2\"";
  hole.md = "1524 m";
  EXPECT_NEAR(hole.capacityPerFt(), 0.0701865, 1e-7);
  EXPECT_NEAR(hole.sectionLength(), 5000, 1e-9);
  hole.od = "8.5 ft";  // a length mark on a diameter
  EXPECT_EQ(hole.capacityPerFt(), 0);
  hole.md = "5000 in";  // a diameter mark on a depth
  hole.length = "300";
  EXPECT_EQ(hole.sectionLength(), 300);

  StringComponentModel dp;
  dp.id = "4.276";
  dp.length = "1000 mm";
  EXPECT_EQ(dp.capacity(), 0);
  ExtraVolumeModel extra;
  extra.volume = "20 m";
  EXPECT_EQ(extra.volumeValue(), 0);
  extra.volume = "20 bbl";
  EXPECT_EQ(extra.volumeValue(), 20);
}

TEST(VolumeModels, PumpEffectiveSpmAndCopy) {
  auto p =
      MudPumpModel::fromJson(parse(R"({"spm":"55","scrReadings":[{"spm":"30"},{"spm":"40"}],"selectedScrIndex":1.9})"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->selectedScrIndex, 1);
  EXPECT_EQ(p->effectiveSpm(), 40);
  EXPECT_EQ(p->name, "MP 1");
  auto q = p->copyWith(std::nullopt, QString("0.1"));
  EXPECT_EQ(q.selectedScrIndex, 1);
  EXPECT_EQ(q.output, "0.1");
  q.selectedScrIndex = 2;
  EXPECT_EQ(q.effectiveSpm(), 55);
  EXPECT_EQ(p->describe(), "MudPump(MP 1, Out:, SPM:55, Rem:, SCRs:2, Sel:1)");
}

TEST(VolumeModels, IndexFromFileIsCheckedBeforeTheCast) {
  for (const char* doc : {R"({"selectedScrIndex":1e300})", R"({"selectedScrIndex":-1e300})"}) {
    auto p = MudPumpModel::fromJson(parse(doc));
    ASSERT_TRUE(p) << doc;
    EXPECT_EQ(p->effectiveSpm(), 0);
  }
}

TEST(VolumeModels, SheetReadingRules) {
  auto d = VolumeSheetData::fromJson(parse(R"({
    "name": null, "wellName": "W-1",
    "wellSections": [{"type":"Open Hole","od":"8.5"}, {"od": 9}, 7],
    "mudPumps": [{"name":"A","scrReadings": 3}, {"name":"B"}],
    "calculatedVolumes": [{"name": null, "type": "Surface lines"}]
  })"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->name, "Untitled");
  EXPECT_EQ(d->wellName, "W-1");
  EXPECT_FALSE(d->rigName);
  ASSERT_EQ(d->wellSections.size(), 1);  // the numeric "od" and the non-map item are skipped
  ASSERT_EQ(d->mudPumps.size(), 1);
  EXPECT_EQ(d->mudPumps[0].name, "B");
  ASSERT_EQ(d->extraVolumes.size(), 1);
  EXPECT_EQ(d->extraVolumes[0].name, "Volume");
  EXPECT_EQ(d->extraVolumes[0].remarks, "Surface lines");
  EXPECT_EQ(d->summary(), "1 sections, 0 components, 1 pumps");

  auto both = VolumeSheetData::fromJson(parse(R"({"extraVolumes":[],"calculatedVolumes":[{"name":"x"}]})"));
  EXPECT_TRUE(both->extraVolumes.isEmpty());
  EXPECT_FALSE(VolumeSheetData::fromJson(parse(R"({"wellName": 5})")));
  EXPECT_FALSE(VolumeSheetData::fromJson(parse(R"({"createdAt": 5})")));
}

TEST(VolumeModels, SheetRoundTripKeepsKeysOrderAndMicroseconds) {
  auto d = VolumeSheetData::fromJson(parse(R"({"id":"42","name":"Sheet","createdAt":"2026-03-01T10:20:30.123456",
    "modifiedAt":"2026-03-02T08:00:00.500",
    "wellSections":[{"type":"Casing","od":"9.625","id":"8.681","md":"8000","customCapacity":0.0732}],
    "stringComponents":[{"od":"5","id":"4.276","length":"9000","adjustedWeight":21}],
    "mudPumps":[{"name":"MP 1","output":"0.1","scrReadings":[{"spm":"30","pressure":"600"}],"selectedScrIndex":0}],
    "extraVolumes":[{"name":"Lines","volume":"20","remarks":""}]})"));
  ASSERT_TRUE(d);
  const Json out = d->toJson();
  std::vector<std::string> keys;
  for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "name", "wellName", "rigName", "country", "date", "remarks", "createdAt",
                                      "modifiedAt", "wellSections", "stringComponents", "mudPumps", "extraVolumes"}));
  EXPECT_EQ(out["createdAt"], "2026-03-01T10:20:30.123456");
  EXPECT_EQ(out["modifiedAt"], "2026-03-02T08:00:00.500");
  EXPECT_TRUE(out["wellName"].is_null());
  auto back = VolumeSheetData::fromJson(out);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->toJson(), out);
  EXPECT_EQ(back->wellSections, d->wellSections);
  EXPECT_EQ(back->stringComponents, d->stringComponents);
  EXPECT_EQ(back->createdAt, d->createdAt);
  EXPECT_EQ(back->wellSections[0].customCapacity, 0.0732);
  EXPECT_EQ(back->stringComponents[0].adjustedWeight, 21.0);
}

TEST(VolumeModels, ParseOilfieldNumNeverFails) {
  EXPECT_EQ(parseOilfieldNum(QString()), 0);
  EXPECT_EQ(parseOilfieldNum(QString("junk")), 0);
  EXPECT_EQ(parseOilfieldNum(QString("12.25")), 12.25);
  EXPECT_EQ(parseOilfieldNum(QString("nan")), 0);
  EXPECT_EQ(parseOilfieldNum(QString("inf")), 0);
  EXPECT_EQ(parseOilfieldNum(std::optional<QString>{}), 0);
}

}  // namespace

namespace {

TEST(IsoStampText, LocalAndZonedForms) {
  EXPECT_EQ(IsoStamp::parse("2026-01-02T03:04:05.006007").toIso(), "2026-01-02T03:04:05.006007");
  EXPECT_EQ(IsoStamp::parse("2026-01-02T03:04:05").toIso(), "2026-01-02T03:04:05.000");
  EXPECT_EQ(IsoStamp::parse("2026-01-02T03:04:05.250Z").toIso(), "2026-01-02T03:04:05.250Z");
  EXPECT_EQ(IsoStamp::parse("2026-01-02T03:04:05+02:00").toIso(), "2026-01-02T01:04:05.000Z");
  EXPECT_FALSE(IsoStamp::parse("yesterday").isValid());
  EXPECT_FALSE(IsoStamp::parse("2026-13-40").isValid());
}

}  // namespace
