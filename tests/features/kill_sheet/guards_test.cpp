// Guards of what a user keeps from the kill sheets, against what today's build makes: the
// three reports read back from their PDF in English and Arabic, and the three kinds of
// stored sheet read and written back byte for byte.
#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "features/kill_sheet/export/kill_sheet_reports.h"
#include "kill_sheets_fixture.h"
#include "kill_test_env.h"
#include "l10n/app_localizations_fwd.h"
#include "support/report_fixture_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using report_fixture::LanguageInForce;

// The three reports of the filled sheets read back from their PDF in English and Arabic,
// against the stored texts named by the report, the language and `suffix`. With `units` the
// crew works in that unit system, chosen once the sheets are filled.
void expectReportTextsUnchanged(const char* suffix, const char* units = nullptr) {
  AutoSaved<AdvancedSurfaceSheetController> advanced;
  killsheets::fillAdvanced(advanced);
  AutoSaved<LiteKillSheetController> lite;
  killsheets::fillLite(lite);
  std::optional<report_fixture::UnitsInForce> inForce;
  if (units) inForce.emplace(units);
  for (const char* code : {"en", "ar"}) {
    LanguageInForce language(QString::fromLatin1(code));
    const AppLocalizations& words = AppStrings::current();
    const struct {
      const char* name;
      SheetReport report;
    } reports[] = {{"kill-advanced", KillSheetReports::advancedOf(advanced.state(), words)},
                   {"kill-lite", KillSheetReports::liteOf(lite.state(), words)},
                   {"kill-surface", KillSheetReports::surfaceOf(killsheets::classic(), 0, words)}};
    for (const auto& r : reports) {
      const QString name =
          QString::fromLatin1(r.name) + QString::fromLatin1(suffix) + QLatin1Char('-') + QString::fromLatin1(code);
      const auto text = report_fixture::pdfTextOf(r.report, ReportLayout::onePage);
      ASSERT_TRUE(text) << name.toStdString();
      EXPECT_EQ(report_fixture::differenceFromReportText(name, *text), QString()) << name.toStdString();
    }
  }
}

TEST(KillSheetGuards, ReportTextsAreUnchanged) {
  if (!report_fixture::canReadPdf()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  expectReportTextsUnchanged("");
}

// The same reports for a crew working in metric units: every figure converted once, from the
// sheet's own number.
TEST(KillSheetGuards, MetricReportTextsAreUnchanged) {
  if (!report_fixture::canReadPdf()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  expectReportTextsUnchanged("-metric", "metric_bar");
}

// Each stored sheet as the tests fill it, and through the reader and the writer its workspace
// opens and saves with.
TEST(KillSheetGuards, StoredSheetsWriteBackByteForByte) {
  report_fixture::FixedTime at;
  AutoSaved<AdvancedSurfaceSheetController> advanced;
  killsheets::fillAdvanced(advanced);
  AutoSaved<LiteKillSheetController> lite;
  killsheets::fillLite(lite);
  const struct {
    const char* file;
    Json made;
    report_fixture::ReadAndWrite readAndWrite;
  } kinds[] = {
      {"kill-advanced.json", advanced.toJson(),
       [](const Json& map) -> std::optional<Json> {
         AutoSaved<AdvancedSurfaceSheetController> c;
         if (!c.loadFromJson(map, QStringLiteral("Well A-7"))) return std::nullopt;
         return c.toJson();
       }},
      {"kill-lite.json", lite.toJson(),
       [](const Json& map) -> std::optional<Json> {
         AutoSaved<LiteKillSheetController> c;
         if (!c.loadFromJson(map)) return std::nullopt;
         return c.toJson();
       }},
      {"kill-surface.json", killsheets::classic().toJson(),
       [](const Json& map) -> std::optional<Json> {
         const std::optional<KillSheetData> d = KillSheetData::fromJson(map);
         if (!d) return std::nullopt;
         return d->toJson();
       }},
  };
  for (const auto& k : kinds)
    EXPECT_EQ(report_fixture::differenceOfStoredKind(QString::fromLatin1(k.file), k.made, k.readAndWrite), QString())
        << k.file;
}

}  // namespace
