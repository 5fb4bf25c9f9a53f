// Saved maps of any shape reach the facts, the kind rule, the loaders, the old-sheet
// names and the report builders: nothing throws and nothing prints as "nan" or "inf".
#include "core/utils/json.h"
#include "features/kill_sheet/export/kill_sheet_reports.h"
#include "features/kill_sheet/services/kill_sheet_facts.h"
#include "features/kill_sheet/services/kill_sheet_storage_service.h"
#include "features/kill_sheet/services/kill_sheet_workspaces.h"
#include "kill_sheets_fixture.h"
#include "kill_test_env.h"
#include "core/l10n/app_strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

class MapMaker {
 public:
  explicit MapMaker(unsigned seed) : rng_(seed) {}

  Json sheet() {
    // Most maps have the documents' kinds with values of any content; the rest, any kinds.
    wild_ = pick(10) < 3;
    Json m = Json::object();
    // clang-format off
    static const char* texts[] = {"wellName", "rigName", "date", "remarks", "country", "currentMudWeight",
                                  "wellTvdInput", "wellMdInput", "shoeTvdInput", "shoeMdInput", "lotPressure",
                                  "shoeTestMw", "formationFractureGradientInput", "sidpp", "sicp", "pitGain",
                                  "shutInTime", "totalTvd", "totalMd", "shoeMd", "shoeTvd", "lotMudWeight",
                                  "fractureGradient", "timeOfShutIn", "sheetKind", "sheetName", "id", "modifiedAt"};
    // clang-format on
    for (const char* k : texts)
      if (pick(3) != 0) m[k] = field(1);
    static const char* lists[] = {"casings",      "holes",        "drillStrings",     "mudPumps",           "annulars",
                                  "extraVolumes", "wellSections", "stringComponents", "selectedPumpIndices"};
    for (const char* k : lists)
      if (pick(3) == 0) m[k] = list(2);
    if (pick(4) == 0) m["activeMudPumpIndex"] = pick(3) == 0 ? any(1) : Json(static_cast<int>(pick(5)) - 1);
    if (pick(4) == 0) m["type"] = pick(2) ? Json("surface") : any(1);
    return m;
  }

 private:
  unsigned pick(unsigned n) { return rng_() % n; }

  Json text() {
    static const char* pool[] = {
        "",       "10",        "-0",         "1e308",          "-1e308",       "1e-320",     "abc",
        "13 3/8", "1,000",     "0",          "5 in",           " 520 ",        "9500.5",     "0.052",
        "Casing", "Open Hole", "Drill Pipe", "DC / Open Hole", "Casing Liner", "2026-03-01", "6000",
        "8.5"};
    if (pick(5) == 0) return std::to_string(static_cast<int>(pick(20000)) - 1000);
    return pool[pick(sizeof pool / sizeof *pool)];
  }

  Json any(int depth) {
    switch (pick(depth > 0 ? 9 : 7)) {
      case 0: return nullptr;
      case 1: return static_cast<long long>(rng_()) - (1LL << 31);
      case 2: return std::ldexp(static_cast<double>(rng_()), static_cast<int>(pick(2040)) - 1020);
      case 3: return pick(2) == 0;
      case 4: return -0.0;
      case 5: return 1e308;
      case 6: return text();
      case 7: return list(depth - 1);
      default: return record(depth - 1);
    }
  }

  // Mostly a text, as the documents hold them; now and then any other kind.
  Json field(int depth) { return wild_ && depth > 0 && pick(8) == 0 ? any(depth) : text(); }

  Json record(int depth) {
    static const char* keys[] = {"itemType",   "type",        "shoeSize", "shoeTvd", "shoeMd",   "topMd",
                                 "id",         "fluidCap",    "holeSize", "wellTvd", "wellMd",   "od",
                                 "length",     "tvd",         "md",       "output",  "spm",      "pressure",
                                 "scrStrokes", "scrPressure", "name",     "pipeOd",  "capacity", "volume"};
    Json r = Json::object();
    for (const char* k : keys)
      if (pick(3) == 0) r[k] = field(depth);
    if (pick(6) == 0) r["scrReadings"] = Json::array({Json{{"spm", text()}, {"pressure", text()}}});
    if (pick(6) == 0) r["selectedScrIndex"] = static_cast<int>(pick(3)) - 1;
    if (wild_ && pick(9) == 0) r["isGenerated"] = any(0);
    return r;
  }

  Json list(int depth) {
    Json a = Json::array();
    if (depth < 0) return a;
    const unsigned n = pick(500) == 0 ? 300 + pick(300) : pick(5);  // now and then a long list
    for (unsigned i = 0; i < n; ++i) a.push_back(wild_ && pick(10) == 0 ? any(depth) : record(depth));
    return a;
  }

  std::mt19937 rng_;
  bool wild_ = false;
};

bool unprintable(const QString& t) {
  return t.contains(QLatin1String("nan"), Qt::CaseInsensitive) || t.contains(QLatin1String("inf"), Qt::CaseInsensitive);
}

void expectPrintable(const SheetReport& r) {
  auto fields = [](const std::vector<ReportField>& f) {
    for (const auto& x : f) EXPECT_FALSE(unprintable(x.value) || unprintable(x.unit)) << x.value.toStdString();
  };
  fields(r.headerFields);
  fields(r.headline);
  fields(r.notes);
  for (const auto& s : r.sections) {
    if (s.fields) fields(*s.fields);
    if (s.rows) {
      for (const auto& row : *s.rows)
        for (const auto& cell : row)
          EXPECT_FALSE(unprintable(cell.text)) << s.title.toStdString() << ": " << cell.text.toStdString();
    }
  }
  for (const auto& c : r.checks) EXPECT_FALSE(unprintable(c)) << c.toStdString();
  ASSERT_TRUE(r.chart);
  EXPECT_FALSE(unprintable(r.chart->note)) << r.chart->note.toStdString();
  for (const auto& [x, y] : r.chart->points) EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

TEST(RandomMaps, TenThousandSavedMapsThroughEveryReader) {
  KillSheetReports::setSchematicRenderer(
      [](const auto&, const auto&, const auto&, DrillStringOrder) { return std::optional<QByteArray>(); });
  AutoSaved<AdvancedSurfaceSheetController> adv;
  AutoSaved<LiteKillSheetController> lite;
  const AppLocalizations& s = AppStrings::english();
  MapMaker make(2026);
  int built = 0;
  for (int i = 0; i < 10000; ++i) {
    const Json m = make.sheet();
    ASSERT_NO_THROW({
      for (const SheetFact& f : killSheetFacts(m)) EXPECT_FALSE(unprintable(f.value)) << f.value.toStdString();
      (void)KillSheetStorageService::kindOf(m);
      (void)KillSheetWorkspace::legacyName(QStringLiteral("surface"), m);
      if (adv.loadFromJson(m, QStringLiteral("x"))) {
        expectPrintable(KillSheetReports::advancedOf(adv.state(), s));
        ++built;
      }
      if (lite.loadFromJson(m)) {
        expectPrintable(KillSheetReports::liteOf(lite.state(), s));
        ++built;
      }
      if (const auto d = KillSheetData::fromJson(m)) {
        expectPrintable(KillSheetReports::surfaceOf(*d, static_cast<int>(i % 3) * 10, s));
        ++built;
      }
    }) << json::dump(m).left(400).toStdString();
    if (HasFailure()) break;
  }
  KillSheetReports::setSchematicRenderer(nullptr);
  EXPECT_GT(built, 3000);  // the builders saw a good share of the maps
}

}  // namespace
