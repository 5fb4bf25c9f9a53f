// The kill-sheet reports through the real writers, read back by other programs.
#include "core/export/export_job.h"
#include "core/export/report_docx.h"
#include "core/export/report_excel.h"
#include "core/export/report_pdf.h"
#include "core/l10n/app_strings.h"
#include "features/kill_sheet/export/kill_sheet_reports.h"
#include "features/kill_sheet/export/report_blocks.h"
#include "kill_sheets_fixture.h"
#include "kill_test_env.h"
#include "support/export_readback.h"
#include "support/report_fixture_text.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

QByteArray pdfOf(const SheetReport& r) {
  return ReportPdf::build(cleanReport(r), ReportBranding{}, ReportColors::color, ReportLayout::onePage);
}

// With KESTROVE_EXPORT_SHOTS set to a folder, the pages are kept there for a person to look at.
void keep(const QByteArray& pdf, const QString& name) {
  const QString dir = qEnvironmentVariable("KESTROVE_EXPORT_SHOTS");
  if (!dir.isEmpty()) readback::pdfPageImages(pdf, dir, name, 70);
}

// The text with runs of blanks as one, so table cells read as words.
QString flat(const QString& text) { return QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), " "); }

TEST(KillReportExport, AdvancedPdfAndWorkbookHoldTheFigures) {
  if (!readback::hasTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  AutoSaved<AdvancedSurfaceSheetController> c;
  killsheets::fillAdvanced(c);
  c.setSicp("");  // one check to print
  const auto k = c.calc();
  ASSERT_EQ(k.getStepDownSchedule100().size(), 30);
  const SheetReport r = KillSheetReports::advancedOf(c.state(), AppStrings::english());
  const QByteArray pdf = pdfOf(r);
  keep(pdf, QStringLiteral("kill-advanced"));
  const QString text = flat(readback::pdfText(pdf).value_or(QString()));
  ASSERT_FALSE(text.isEmpty());
  for (const char* want : {"Kill results", "Step-down schedule", "Missing: SICP.", "Prepared by", "Well A-7"})
    EXPECT_TRUE(text.contains(QLatin1String(want))) << want;
  const QString icp = killreport::n(0, k.initialCirculatingPressure());
  const QString fcp = killreport::n(0, k.finalCirculatingPressure());
  EXPECT_TRUE(text.contains(icp)) << icp.toStdString();
  // The 11 printed rows: 0, 10 %, ..., 100 % of the strokes to bit.
  const double toBit = k.totalDrillStringStrokes();
  for (int i = 0; i <= 10; ++i) {
    const QString strokes = killreport::n(0, toBit * i / 10.0);
    EXPECT_TRUE(text.contains(QStringLiteral(" ") + strokes + QStringLiteral(" "))) << strokes.toStdString();
  }
  // A row of the 100-stroke schedule that thinning drops does not print.
  const QString dropped = killreport::n(0, k.getStepDownSchedule100()[7].pressure);
  EXPECT_FALSE(text.contains(QStringLiteral(" 700 ") + dropped + QStringLiteral(" "))) << dropped.toStdString();

  if (!readback::hasLibreOffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const QByteArray xlsx = ReportExcel::build(cleanReport(r), ReportColors::color, ReportLayout::onePage);
  const auto csv = readback::convert(xlsx, QStringLiteral("xlsx"), QStringLiteral("csv"));
  ASSERT_TRUE(csv);
  const QString sheet = QString::fromUtf8(*csv);
  for (const QString& want :
       {QStringLiteral("Kill results"), icp, fcp, killreport::n(0, toBit), QStringLiteral("Missing: SICP."),
        // Cells that read as numbers become numbers: 11.00 comes back as 11.
        QStringLiteral("Kill mud weight,") + QString::number(k.killMudWeight()) + ","})
    EXPECT_TRUE(sheet.contains(want)) << want.toStdString() << "\n" << sheet.toStdString();
}

TEST(KillReportExport, LiteAndSurfacePdfAndWordRead) {
  if (!readback::hasTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  AutoSaved<LiteKillSheetController> l;
  killsheets::fillLite(l);
  const SheetReport lite = KillSheetReports::liteOf(l.state(), AppStrings::english());
  const SheetReport surface = KillSheetReports::surfaceOf(killsheets::classic(), 0, AppStrings::english());
  const QString liteText = flat(readback::pdfText(pdfOf(lite)).value_or(QString()));
  const QByteArray surfacePdf = pdfOf(surface);
  keep(surfacePdf, QStringLiteral("kill-surface"));
  const QString surfaceText = flat(readback::pdfText(surfacePdf).value_or(QString()));
  for (const char* want : {"Kill Sheet", "Lite 3", "Pump 1", "Volumes, strokes and time"})
    EXPECT_TRUE(liteText.contains(QLatin1String(want))) << want;
  for (const char* want : {"Surface Kill Sheet", "Classic 9", "Key calculations", "Volume breakdown"})
    EXPECT_TRUE(surfaceText.contains(QLatin1String(want))) << want;

  if (!readback::hasLibreOffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const QByteArray docx =
      ReportDocx::build(cleanReport(surface), ReportColors::color, std::nullopt, ReportLayout::onePage, std::nullopt);
  const auto words = readback::convert(docx, QStringLiteral("docx"), QStringLiteral("txt"));
  ASSERT_TRUE(words);
  const QString doc = flat(QString::fromUtf8(*words));
  const SurfaceCalculations calc(killsheets::classic(), 0);
  for (const QString& want : {QStringLiteral("Surface Kill Sheet"), QStringLiteral("Well sections"),
                              killreport::n(0, calc.icp()), killreport::n(0, calc.fcp())})
    EXPECT_TRUE(doc.contains(want)) << want.toStdString();
}

// The workbook shows each figure with the decimals the PDF gives it, the cell keeping its
// whole value: the collars' capacity reads 0.00768 bbl/ft, not 0.01 (30 % off), the pipe's
// 0.01776, the casing 9.625 x 8.681 and the pump's output 0.1; volumes keep their 2 decimals.
TEST(KillReportExport, TheWorkbookShowsEachFigureAsThePdfDoes) {
  if (!readback::hasTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  AutoSaved<LiteKillSheetController> l;
  killsheets::fillLite(l);
  const SheetReport r = KillSheetReports::liteOf(l.state(), AppStrings::english());
  const QString pdf = flat(readback::pdfText(pdfOf(r)).value_or(QString()));
  const char* rows[] = {"Drill Pipe,5,4.276,9400,0.01776", "Drill Collar,6.5,2.8125,600,0.00768",
                        "Casing,9.625,8.681,6000,6000", "Pump 1,0.1,30,450", "Surface to bit,171.57,"};
  for (const char* row : rows) {
    const QString words = QString::fromLatin1(row).replace(QLatin1Char(','), QLatin1Char(' '));
    EXPECT_TRUE(pdf.contains(words)) << row;
  }
  if (!readback::hasLibreOffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const QByteArray xlsx = ReportExcel::build(cleanReport(r), ReportColors::color, ReportLayout::onePage);
  const auto csv = readback::convert(xlsx, QStringLiteral("xlsx"), QStringLiteral("csv"));
  ASSERT_TRUE(csv);
  const QString sheet = QString::fromUtf8(*csv);
  for (const char* row : rows) EXPECT_TRUE(sheet.contains(QLatin1String(row))) << row << "\n" << sheet.toStdString();
  EXPECT_FALSE(sheet.contains(QLatin1String(",0.01,"))) << sheet.toStdString();
  // The cells hold the figures themselves, under formats of their decimals.
  const QString cells = QString::fromUtf8(*readback::part(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
  EXPECT_TRUE(cells.contains(QLatin1String("<v>0.00768</v>"))) << cells.left(2000).toStdString();
  const QString styles = QString::fromUtf8(*readback::part(xlsx, QStringLiteral("xl/styles.xml")));
  for (const char* format : {"0.00000", "0.000", "0.0000", "0.0"})
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"%1\"").arg(QLatin1String(format)))) << format;
}

// In Arabic the sheet's date reads as the banner's stamp above it, year first: a date laid out
// right to left came out as 01-03-2026 under a header dated 2026-03-07.
TEST(KillReportExport, TheArabicDateLineReadsAsTheBanner) {
  if (!readback::hasTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  AutoSaved<LiteKillSheetController> l;
  killsheets::fillLite(l);
  report_fixture::LanguageInForce arabic(QStringLiteral("ar"));
  const QString text =
      readback::pdfText(pdfOf(KillSheetReports::liteOf(l.state(), AppStrings::current()))).value_or(QString());
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(text.contains(QLatin1String("2026-03-01"))) << text.left(600).toStdString();
  EXPECT_FALSE(text.contains(QLatin1String("01-03-2026")));
}

}  // namespace
