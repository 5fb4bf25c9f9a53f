#include "core/export/export_job.h"
#include "core/export/report_docx.h"
#include "core/export/report_excel.h"
#include "core/export/report_pdf.h"
#include "core/utils/json.h"
#include "features/trip_sheet/export/trip_sheet_report.h"
#include "l10n/reports_texts.h"
#include "l10n/trip_sheets_texts.h"
#include "support/export_readback.h"
#include "support/report_fixture_text.h"
#include "trip_test_env.h"

#include <QRegularExpression>

using namespace triptest;

namespace {

constexpr auto kReportPooh = TripDirection::pooh;

const ReportSection& sectionTitled(const SheetReport& r, const QString& title) {
  for (const ReportSection& s : r.sections)
    if (s.title == title) return s;
  throw std::runtime_error("no section " + title.toStdString());
}
const ReportSection& record(const SheetReport& r) {
  return sectionTitled(r, reportsTexts(AppStrings::current()).exTripRecord());
}
QStringList texts(const ReportRow& row) {
  QStringList out;
  for (const ReportCell& c : row) out << c.text;
  return out;
}
QString formulaAt(const ReportRow& row, int col) { return row[static_cast<size_t>(col)].formula.value_or(QString()); }
const ReportField* field(const ReportSection& s, const QString& label) {
  for (const ReportField& f : *s.fields)
    if (f.label == label) return &f;
  return nullptr;
}

TripRowP overRow(TripRowP r, const QString& key, const QString& value) {
  return r->with([&](TripRow& x) { x.overrides = x.overrides.with(key, value); });
}

// A pull out of 100 ft stands at 0.01 bbl/ft, so that most figures are exact:
//   0 baseline at 1000 ft without a reading
//   1 the first reading (no interval yet)
//   2 linked to row 1, whose cumulative figures are "-"
//   3 through a BHA of unknown displacement: not known
//   4 linked to row 3, whose discrepancy is "-"
//   5 its measured volume typed over
//   6 a reading written with two decimals
//   7 planned, not read
TripDocumentP recordedTrip() {
  auto dp = comp("5in DP", TripComponentKind::drillPipe, 600, 100, 1, 0.01);
  auto bha = TripComponent::make([] {
    TripComponent c = TripComponent::ofKind("BHA", TripComponentKind::bha, 0, 100);
    c.length = 100;
    c.od = 6.5;
    c.steelKnown = false;
    c.closedEndKnown = false;
    return c;
  }());
  std::vector<TripRowP> rows{row(1000, kReportPooh),
                             row(900, kReportPooh, TripMode::dry, dp->id, 50.0),
                             row(800, kReportPooh, TripMode::dry, dp->id, 49.2),
                             row(700, kReportPooh, TripMode::dry, bha->id, 48.0),
                             row(600, kReportPooh, TripMode::dry, dp->id, 47.1),
                             overRow(row(500, kReportPooh, TripMode::dry, dp->id, 46.5), "meas", "0.5"),
                             row(400, kReportPooh, TripMode::dry, dp->id, 45.45),
                             row(300, kReportPooh, TripMode::dry, dp->id)};
  TripDocumentP d = doc({dp, bha}, rows);
  return d->with([](TripDocument& x) {
    x.wellName = "Well 9";
    x.rigName = "Rig 3";
    x.shoeDepth = 1500.4;
    x.comments = "=SUM(A1)";  // stays text in the workbook, as do the remarks and flow check below
    x.rows = x.rows.replaced(2, x.rows[2]->with([](TripRow& r) {
      r.remarks = "=1+1";
      r.flowCheck = "@SUM(1)";
    }));
  });
}

}  // namespace

TEST(TripReportTest, AnEmptySheetHasHeadersOnly) {
  const SheetReport r = TripSheetReports::fromDoc(*doc({}));
  EXPECT_EQ(r.sheetName, "Trip Sheet");
  EXPECT_EQ(r.kind, "trip_sheet");
  EXPECT_FALSE(r.chart);
  EXPECT_EQ(record(r).headers->size(), 20u);
  EXPECT_TRUE(record(r).rows->empty());
  const ReportSection& well = sectionTitled(r, "Well and trip");
  EXPECT_EQ(field(well, "Start bit depth"), nullptr);
  const ReportSection& sum = sectionTitled(r, "Summary");
  EXPECT_EQ(field(sum, "Total expected")->value, "0.00");
  EXPECT_EQ(field(sum, "Final status")->value, "Baseline");
  EXPECT_EQ(r.signOff, (std::vector<QString>{"Driller", "Toolpusher", "Company man"}));
}

TEST(TripReportTest, TheBaselineLineAndTheWordsOfTheRecord) {
  TripDocumentP d = doc({}, {row(1234, kReportPooh, TripMode::dry, std::nullopt, 40.0)});
  d = d->with([](TripDocument& x) {
    x.rows = x.rows.replaced(0, x.rows[0]->with([](TripRow& r) {
      r.flowCheck = "static";
      r.remarks = "ok";
    }));
  });
  const SheetReport r = TripSheetReports::fromDoc(*d, QStringLiteral("Night trip"));
  EXPECT_EQ(r.sheetName, "Night trip");
  ASSERT_EQ(record(r).rows->size(), 1u);
  EXPECT_EQ(texts((*record(r).rows)[0]),
            (QStringList{"0", "",  "POOH", "",  "",  "1234", "",  "40.0",     "",       "0",
                         "0", "0", "0",    "0", "0", "0",    "0", "Baseline", "static", "ok"}));
  EXPECT_EQ(TripSheetReports::unitsName(TripUnit::stand, 1), "1 std");
  EXPECT_EQ(TripSheetReports::unitsName(TripUnit::joint, 3), "3 jts");
  EXPECT_EQ(TripSheetReports::unitsName(TripUnit::tool, 2), "2 tools");
  EXPECT_EQ(TripSheetReports::unitsName(TripUnit::stand, std::nullopt), "");
  EXPECT_EQ(TripSheetReports::statusName(TripStatus::losses), QString::fromUtf8("LOSSES – check"));
  EXPECT_EQ(TripSheetReports::statusName(TripStatus::notKnown), "-");
}

// Each cell carries a formula only where the workbook can work out the sheet's own figure.
TEST(TripReportTest, FormulasOnlyWhereEveryCellTheyReadIsAnExactFigure) {
  const SheetReport r = TripSheetReports::fromDoc(*recordedTrip());
  const auto& rows = *record(r).rows;
  ASSERT_EQ(rows.size(), 8u);
  enum { J = 9, L = 11, M = 12, N = 13, O = 14, P = 15, Q = 16, R = 17 };
  // Row 1 follows a baseline without reading: no interval, no formulas.
  for (int c = 0; c < 20; ++c) EXPECT_EQ(formulaAt(rows[1], c), "") << c;
  // Row 2: row 1 has no cumulative measured or discrepancy figure ("-"), so O and Q stay values.
  EXPECT_EQ(formulaAt(rows[2], J), "ABS(F{p}-F{r})");
  EXPECT_EQ(formulaAt(rows[2], L), "J{r}*K{r}");
  EXPECT_EQ(formulaAt(rows[2], M), "M{p}+L{r}");
  EXPECT_EQ(formulaAt(rows[2], N), "IF(C{r}=\"POOH\",H{p}+I{r}-H{r},H{r}-H{p}+I{r})");
  EXPECT_EQ(formulaAt(rows[2], O), "");
  EXPECT_EQ(formulaAt(rows[2], P), "IF(C{r}=\"POOH\",N{r}-L{r},L{r}-N{r})");
  EXPECT_EQ(formulaAt(rows[2], Q), "");
  EXPECT_EQ(texts(rows[2]).mid(13, 5), (QStringList{"0.80", "0.80", "-0.20", "-0.20", "OK"}));
  EXPECT_EQ(formulaAt(rows[2], R),
            QString::fromUtf8("IF(Q{r}>2.00,\"LOSSES – check\",IF(Q{r}<-2.00,\"GAIN/SWAB – flow check\",\"OK\"))"));
  // Row 3 is not known: no interval discrepancy, so not linked.
  EXPECT_EQ(texts(rows[3])[10], QString::fromUtf8("—"));
  EXPECT_EQ(texts(rows[3])[R], "-");
  for (int c = 0; c < 20; ++c) EXPECT_EQ(formulaAt(rows[3], c), "") << c;
  // Row 4 after the not-known interval: Q of row 3 is "-", M carries "+?".
  EXPECT_EQ(formulaAt(rows[4], Q), "");
  EXPECT_EQ(formulaAt(rows[4], M), "");
  EXPECT_EQ(texts(rows[4])[M], "3.00 +?");
  EXPECT_EQ(formulaAt(rows[4], O), "O{p}+N{r}");
  EXPECT_EQ(texts(rows[4])[Q], "-0.30");
  // Row 5: the measured volume is typed over, so its own cell is a value; the rest links on.
  EXPECT_EQ(formulaAt(rows[5], N), "");
  EXPECT_EQ(texts(rows[5])[N], "0.50");
  EXPECT_EQ(formulaAt(rows[5], P), "IF(C{r}=\"POOH\",N{r}-L{r},L{r}-N{r})");
  EXPECT_EQ(formulaAt(rows[5], Q), "Q{p}+P{r}");
  // Row 6: the reading 45.45 shows as 45.5, so the measured volume cannot be worked out from it.
  EXPECT_EQ(texts(rows[6])[7], "45.5");
  EXPECT_EQ(formulaAt(rows[6], N), "");
  EXPECT_EQ(texts(rows[6])[N], "1.05");
  // Row 7 is planned.
  for (int c = 0; c < 20; ++c) EXPECT_EQ(formulaAt(rows[7], c), "") << c;

  // The rest of the report.
  EXPECT_EQ(r.sheetName, "Trip Sheet Well 9");
  const ReportSection& well = sectionTitled(r, "Well and trip");
  EXPECT_EQ(field(well, "Shoe depth")->value, "1500");
  EXPECT_EQ(field(well, "Shoe depth")->unit, "ft MD");
  EXPECT_EQ(field(well, "Start bit depth")->value, "1000");
  const ReportSection& sum = sectionTitled(r, "Summary");
  EXPECT_EQ(field(sum, "Total expected")->value, "6.00 +? (a part has no displacement figure)");
  ASSERT_TRUE(r.chart);
  EXPECT_EQ(r.chart->points.size(), 4u);  // rows 2, 4, 5 and 6 have a cumulative discrepancy
  const ReportSection& string = sectionTitled(r, "String (top to bottom)");
  EXPECT_EQ(texts((*string.rows)[1]),
            (QStringList{"BHA", "6.500", QString::fromUtf8("—"), "100.00", "Stand", "100.0", QString::fromUtf8("—"),
                         QString::fromUtf8("—"), QString::fromUtf8("—")}));
}

TEST(TripReportTest, MetricUsersGetConvertedFiguresAndNoFormulasThatWouldDrift) {
  UnitsScope metric("metric_bar");
  const SheetReport r = TripSheetReports::fromDoc(*recordedTrip());
  const auto& rows = *record(r).rows;
  EXPECT_TRUE(record(r).headers->at(5).endsWith("(m)"));
  EXPECT_EQ(texts(rows[2])[5], "244");  // 800 ft, whole metres as the feet were whole
  // Figures in metres and litres no longer hold the sheet's exact numbers.
  for (const ReportRow& line : rows)
    for (int c = 0; c < 20; ++c) EXPECT_EQ(formulaAt(line, c), "") << c;
  // Every figure follows the sheet's units: the shoe depth (a measured depth) and the chart too.
  const ReportSection& well = sectionTitled(r, "Well and trip");
  EXPECT_EQ(field(well, "Shoe depth")->value, "457");  // 1500 ft
  EXPECT_EQ(field(well, "Shoe depth")->unit, "m MD");
  const ReportSection& sum = sectionTitled(r, "Summary");
  EXPECT_TRUE(field(sum, "Total expected")->value.endsWith(" +? (a part has no displacement figure)"));
  EXPECT_EQ(field(sum, "Total expected")->unit, "L");
  ASSERT_TRUE(r.chart);
  EXPECT_TRUE(r.chart->xLabel.endsWith("(m)")) << r.chart->xLabel.toStdString();
  EXPECT_TRUE(r.chart->yLabel.endsWith("(L)")) << r.chart->yLabel.toStdString();
  UnitsScope api("api");
  const SheetReport feet = TripSheetReports::fromDoc(*recordedTrip());
  ASSERT_TRUE(feet.chart && feet.chart->points.size() == r.chart->points.size());
  for (size_t i = 0; i < r.chart->points.size(); ++i) {
    EXPECT_NEAR(r.chart->points[i].first, feet.chart->points[i].first * 0.3048, 1e-9);
    EXPECT_NEAR(r.chart->points[i].second, feet.chart->points[i].second * 158.987294928, 1e-6);
  }
}

// A metric crew's figures come from the sheet's numbers, not from their rounded texts: the
// reading 45.45 bbl is 7226 L; through its shown "45.5" the report printed 7234 L.
TEST(TripReportTest, AMetricFigureIsConvertedFromTheSheetsNumber) {
  UnitsScope metric("metric_bar");
  const SheetReport r = TripSheetReports::fromDoc(*recordedTrip());
  const auto& rows = *record(r).rows;
  EXPECT_EQ(texts(rows[6])[7], "7226");
  EXPECT_EQ(texts(rows[2])[5], "244");
}

TEST(TripReportTest, ASpanishWorkbookComparesWithTheSpanishWords) {
  LanguageScope spanish(QStringLiteral("es"));
  const AppLocalizations& s = AppStrings::current();
  ASSERT_NE(tripSheetsTexts(s).tripJobPooh(), "POOH") << "the Spanish catalogue did not load";
  const SheetReport r = TripSheetReports::fromDoc(*recordedTrip());
  const auto& rows = *record(r).rows;
  EXPECT_EQ(texts(rows[2])[2], tripSheetsTexts(s).tripJobPooh());
  EXPECT_TRUE(formulaAt(rows[2], 13).startsWith("IF(C{r}=\"" + tripSheetsTexts(s).tripJobPooh() + "\","));
  EXPECT_TRUE(formulaAt(rows[2], 17).contains("\"" + tripSheetsTexts(s).tripStatusOk() + "\""));
}

TEST(TripReportTest, ASheetWithItsOwnColumnsExportsAsLaidOut) {
  TripDocumentP d = recordedTrip()->with([](TripDocument& x) {
    x.columns = {TripColumn{"k1", "Gain", "=1"}};
    x.entryMore = true;
  });
  const SheetReport r = TripSheetReports::fromDoc(*d);
  const ReportSection& rec = record(r);
  EXPECT_EQ(rec.role, SectionRole::table);
  EXPECT_EQ(rec.headers->front(), "#");
  EXPECT_EQ(rec.headers->back(), "Gain");
  EXPECT_EQ(rec.rows->size(), 7u);  // the rows after the baseline
  for (const ReportRow& line : *rec.rows)
    for (const ReportCell& c : line) EXPECT_FALSE(c.formula);
  EXPECT_EQ((*rec.rows)[0][0].text, "1");
}

// The files themselves: the PDF's text, the workbook worked out again by LibreOffice, the
// Word file opened by it.
TEST(TripReportTest, TheExportedFilesHoldTheRecord) {
  if (!readback::hasTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const SheetReport r = cleanReport(TripSheetReports::fromDoc(*recordedTrip()));
  const QByteArray pdf = ReportPdf::build(r, ReportBranding{}, ReportColors::color, ReportLayout::multiPage);
  const QString text = readback::pdfText(pdf).value_or(QString());
  for (const char* want : {"Trip record", "Well 9", "49.2", "-0.30", "45.5", "Cumulative discrepancy"})
    EXPECT_TRUE(text.contains(QLatin1String(want))) << want;

  if (!readback::hasLibreOffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const QByteArray xlsx = ReportExcel::build(r, ReportColors::color, ReportLayout::onePage);
  const QString raw = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false");
  const auto csv = readback::convert(xlsx, QStringLiteral("xlsx"), raw, true);
  ASSERT_TRUE(csv);
  const QStringList lines = QString::fromUtf8(*csv).split(QLatin1Char('\n'));
  int head = -1;
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].startsWith(QStringLiteral("#,Time,"))) head = i;
  ASSERT_GE(head, 0) << csv->toStdString();
  const auto& rows = *record(r).rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    const QStringList cells = lines.value(head + 1 + static_cast<int>(i)).split(QLatin1Char(','));
    ASSERT_GE(cells.size(), 18) << lines.value(head + 1 + static_cast<int>(i)).toStdString();
    for (int c = 5; c < 18; ++c) {
      const QString want = rows[i][static_cast<size_t>(c)].text;
      const QString got = QString(cells[c]).remove(QLatin1Char('"'));
      bool wantNumber = false, gotNumber = false;
      const double w = want.toDouble(&wantNumber), g = got.toDouble(&gotNumber);
      if (wantNumber) {
        ASSERT_TRUE(gotNumber) << "line " << i << " column " << c << ": " << got.toStdString();
        const int decimals = want.contains('.') ? want.size() - want.indexOf('.') - 1 : 0;
        EXPECT_NEAR(g, w, 0.5 * std::pow(10.0, -decimals) + 1e-9) << "line " << i << " column " << c;
      } else {
        EXPECT_EQ(got, want) << "line " << i << " column " << c;
      }
    }
  }
  EXPECT_FALSE(csv->contains("#VALUE")) << csv->toStdString();
  for (const char* text : {"=SUM(A1)", "=1+1", "@SUM(1)"}) EXPECT_TRUE(csv->contains(text)) << text;

  // The check above means something only if LibreOffice worked the formulas out: a cached
  // value that disagrees with its formula comes back corrected.
  SheetReport wrong = r;
  for (ReportSection& s : wrong.sections)
    if (s.title == QStringLiteral("Trip record")) (*s.rows)[2][9].text = QStringLiteral("7777");
  const auto fixed = readback::convert(ReportExcel::build(wrong, ReportColors::color, ReportLayout::onePage),
                                       QStringLiteral("xlsx"), raw, true);
  ASSERT_TRUE(fixed);
  EXPECT_FALSE(fixed->contains("7777"));

  const QByteArray docx =
      ReportDocx::build(r, ReportColors::color, std::nullopt, ReportLayout::multiPage, std::nullopt);
  const auto docPdf = readback::convert(docx, QStringLiteral("docx"), QStringLiteral("pdf"));
  ASSERT_TRUE(docPdf);
  EXPECT_TRUE(readback::pdfText(*docPdf).value_or(QString()).contains(QStringLiteral("49.2")));
}

// The recorded trip's report as today's build reads back from its PDF, in English and Arabic.
TEST(TripReportTest, TheReportTextIsUnchanged) {
  if (!report_fixture::canReadPdf()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  for (const char* code : {"en", "ar"}) {
    report_fixture::LanguageInForce language(QString::fromLatin1(code));
    const QString name = QStringLiteral("trip-") + QString::fromLatin1(code);
    const auto text = report_fixture::pdfTextOf(TripSheetReports::fromDoc(*recordedTrip()), ReportLayout::multiPage);
    ASSERT_TRUE(text) << code;
    EXPECT_EQ(report_fixture::differenceFromReportText(name, *text), QString()) << code;
  }
}

// The same report for a crew working in metric units.
TEST(TripReportTest, TheMetricReportTextIsUnchanged) {
  if (!report_fixture::canReadPdf()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  UnitsScope metric("metric_bar");
  for (const char* code : {"en", "ar"}) {
    report_fixture::LanguageInForce language(QString::fromLatin1(code));
    const QString name = QStringLiteral("trip-metric-") + QString::fromLatin1(code);
    const auto text = report_fixture::pdfTextOf(TripSheetReports::fromDoc(*recordedTrip()), ReportLayout::multiPage);
    ASSERT_TRUE(text) << code;
    EXPECT_EQ(report_fixture::differenceFromReportText(name, *text), QString()) << code;
  }
}

// The recorded trip as the trip store writes it, and that file read and written back.
TEST(TripReportTest, TheStoredTripWritesBackByteForByte) {
  report_fixture::FixedTime at;
  const auto readAndWrite = [](const Json& j) -> std::optional<Json> {
    try {
      const TripDocumentP d = TripDocument::fromJson(j);
      if (!d) return std::nullopt;
      return d->toJson();
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  EXPECT_EQ(report_fixture::differenceOfStoredKind(
                QStringLiteral("trip.json"), report_fixture::withSteadyIds(recordedTrip()->toJson()), readAndWrite),
            QString());
}
