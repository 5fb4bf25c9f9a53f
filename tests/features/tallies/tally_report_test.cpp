#include "core/export/export_job.h"
#include "core/export/report_excel.h"
#include "core/export/report_pdf.h"
#include "core/l10n/app_strings.h"
#include "editor_env.h"
#include "features/tallies/exports/tally_report.h"
#include "features/tallies/grid/cell_text.h"
#include "features/tallies/models/tally_columns.h"
#include "l10n/app_localizations_fwd.h"
#include "support/export_readback.h"

#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <qcoro/qcorotask.h>

using namespace tallytest;

namespace {

class Report : public EditorTest {
 protected:
  const AppLocalizations& en() { return AppStrings::english(); }
  ReportSection table(const TallySheet& s, const TallyCarry& carry = {}) {
    const TallySettings& settings = store->settings();
    const TallyCalc calc = TallyMath::compute(s, carry, TallyReport::screenColumns(s, settings));
    return TallyReport::rowsTable(en(), s, calc, settings, TallyFormat(settings));
  }
  static QString formulaAt(const ReportSection& t, int row, int col) {
    return (*t.rows)[static_cast<size_t>(row)][static_cast<size_t>(col)].formula.value_or(QStringLiteral("-"));
  }
};

TEST_F(Report, FormulaTemplates) {
  // A casing part over 12.5 ft carried from below: effective length in C, running total in D.
  TallySheet casing = sheet(TallyKind::casing, {joint(40), joint(41)});
  casing.layout.columns = QStringList{"length", "effectiveLength", "runningTotal"};
  PipeSpec spec;
  spec.makeUpLoss = 0.375;
  casing.spec = spec;
  TallyCarry carried;
  carried.length = 12.5;
  ReportSection t = table(casing, carried);
  EXPECT_EQ((*t.headers)[2], "Effective (ft)");
  EXPECT_EQ(formulaAt(t, 0, 2), "B{r}-0.375");
  EXPECT_EQ(formulaAt(t, 0, 3), "12.5+C{r}");
  EXPECT_EQ(formulaAt(t, 1, 3), "N(D{p})+C{r}");
  EXPECT_EQ(formulaAt(t, 2, 1), "SUM(B{first}:B{p})");  // the total row
  EXPECT_EQ(formulaAt(t, 2, 3), "D{p}");

  // A drill-pipe tally 300 ft above a BHA, running total in E.
  TallySheet pipe = pipeTally(3);
  pipe.header.lengthBelow = 300;
  pipe.layout.columns = QStringList{"item", "stand", "length", "runningTotal", "depth"};
  t = table(pipe);
  EXPECT_EQ(formulaAt(t, 0, 5), "E{r}+300.0");
  EXPECT_EQ(formulaAt(t, 0, 4), "D{r}");  // no carry on a drill-pipe tally
  EXPECT_EQ((*t.rows)[3][0].text, "");    // the item column carries "Total"
  EXPECT_EQ((*t.rows)[3][1].text, "Total");
  const SheetReport r = TallyReport::_sheet(pipe, store->settings());
  EXPECT_TRUE(std::any_of(r.headline.begin(), r.headline.end(),
                          [](const ReportField& f) { return f.label == "Bottom depth"; }));
  EXPECT_EQ(r.kind, "pipe_tally");
  EXPECT_EQ(r.style, ReportStyle::standard);

  EXPECT_EQ(TallyReport::columnLetter(0), "A");
  EXPECT_EQ(TallyReport::columnLetter(26), "AA");
  EXPECT_EQ(TallyReport::columnLetter(27), "AB");
  EXPECT_EQ(TallyReport::columnLetter(701), "ZZ");
  EXPECT_EQ(TallyReport::columnLetter(702), "AAA");
}

// The report of a tally without sizes or weights prints "—" for the totals that add them, in
// the rows and the total row, as the grid does: the PDF and Word draw the cell's text, and the
// workbook takes it as a text, not a 0 nor a formula that sums to 0. A row's own displacement
// is empty without its sizes. What the parts below carry in is a figure.
TEST_F(Report, TotalsWithoutTheirFiguresAreADashInEveryFormat) {
  const QString dash = QStringLiteral("\u2014");
  TallySheet pipe = pipeTally(2);
  pipe.header.mudWeight = 10;
  pipe.layout.columns = QStringList{"item",     "length",        "metalDisp",      "metalDispTotal",
                                    "fullDisp", "fullDispTotal", "airWeightTotal", "buoyedWeightTotal"};
  const double bf = 1 - 10 / 65.5, length = 30 + 30.1;
  TallyCarry carry;
  carry.metalDisp = 1.5;
  carry.fullDisp = 4;
  carry.airWeight = 1000;
  struct Case {
    const char* column;
    const char* header;
    bool running;                   // a running total; else the row's own figure
    double perFt;                   // of a 5 in × 4.276 in, 19.5 lb/ft pipe
    std::optional<double> carried;  // the total over the carry alone
  };
  const Case cases[] = {
      {"metalDisp", "Metal displ. (bbl)", false, (25 - 4.276 * 4.276) / 1029.4, std::nullopt},
      {"metalDispTotal", "Metal displ. total (bbl)", true, (25 - 4.276 * 4.276) / 1029.4, 1.5},
      {"fullDisp", "Full displ. (bbl)", false, 25 / 1029.4, std::nullopt},
      {"fullDispTotal", "Full displ. total (bbl)", true, 25 / 1029.4, 4},
      {"airWeightTotal", "Air weight total (lb)", true, 19.5, 1000},
      {"buoyedWeightTotal", "Buoyed weight total (lb)", true, 19.5 * bf, 1000 * bf},
  };
  const TallyFormat f(store->settings());
  ReportSection bare = table(pipe), carried = table(pipe, carry);
  PipeSpec spec;
  spec.od = 5;
  spec.id = 4.276;
  spec.weight = 19.5;
  pipe.spec = spec;
  const ReportSection sized = table(pipe);
  ASSERT_EQ(bare.rows->size(), 3u);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.column);
    const auto at =
        static_cast<size_t>(std::find(bare.headers->begin(), bare.headers->end(), k.header) - bare.headers->begin());
    ASSERT_LT(at, bare.headers->size());
    const TallyColumn column = *tallyColumnByName(k.column);
    for (size_t r = 0; r < 3; ++r) {
      const ReportCell& cell = (*bare.rows)[r][at];
      const bool total = r == 2;
      const QString want = total || k.running ? dash : QString();
      EXPECT_EQ(cell.text, want) << r;
      EXPECT_EQ(ReportExcel::cellValue(cell, 5, 2), ExcelValue(want)) << r;
      const ReportCell& over = (*carried.rows)[r][at];
      EXPECT_EQ(over.text, k.carried && (total || k.running) ? numberIn(column, f, *k.carried) : want) << r;
    }
    const ReportCell& total = (*sized.rows)[2][at];
    EXPECT_EQ(total.text, numberIn(column, f, k.perFt * length));
    // The volumes are summed again in the workbook.
    EXPECT_EQ(total.formula.has_value(),
              column != TallyColumn::airWeightTotal && column != TallyColumn::buoyedWeightTotal);
  }
}

TEST_F(Report, ExcelFormulasOfStoredOnes) {
  TallySheet s = pipeTally(4);
  s.items[1].status = ItemStatus::spare;
  const QHash<QString, QString> letters{{"number", "A"}, {"length", "B"}, {"c:x", "C"}};
  QHash<QString, int> positions;
  int k = 0;
  for (const StringItem& r : s.items)
    if (r.inString()) positions.insert(r.key, k++);
  const auto f = [&](const QString& stored, int row) {
    return TallyReport::excelFormula(stored, row, letters, s.items, positions);
  };
  const QString third = QStringLiteral("{length@") + s.items[2].key + QLatin1Char('}');
  EXPECT_EQ(f("=" + third + "*2", 0), QString("B{first+1}*2"));
  EXPECT_EQ(f("{length@-1}+1", 2), std::nullopt);  // the row above is a spare
  EXPECT_EQ(f("{length@-1}+1", 0), std::nullopt);  // nothing above the first row
  EXPECT_EQ(f("{length@+1}", 2), QString("B{first+2}"));
  EXPECT_EQ(f("{length@+1.5}", 0), std::nullopt);
  EXPECT_EQ(f("{depth@+0}", 0), std::nullopt);  // a column without a letter
  EXPECT_EQ(f("ROUND(" + third + ",2)", 0), QString("ROUND(B{first+1},2)"));
  // Only the app's own formulas: unknown functions and text that does not parse stay out.
  EXPECT_EQ(f("WEBSERVICE(\"http://x\")", 0), std::nullopt);
  EXPECT_EQ(f("HYPERLINK(" + third + ")", 0), std::nullopt);
  EXPECT_EQ(f("1+", 0), std::nullopt);
  EXPECT_EQ(f("'[book.xlsx]Sheet1'!A1", 0), std::nullopt);
}

TEST_F(Report, ListsNotesFillsAndChecks) {
  TallySheet s = pipeTally(6);
  s.items[1].status = ItemStatus::spare;
  s.items[2].status = ItemStatus::laidDown;
  s.items[3].status = ItemStatus::rejected;
  s.items[4].length.reset();
  s.items[0].serial = "000123";
  s.items[0].remarks = "1,234";
  s.notes = {DepthNote{20, "TOL"}};
  s.header.preparedBy = " A. Driller ";
  const SheetReport r = TallyReport::_sheet(s, store->settings());
  QStringList titles;
  for (const ReportSection& sec : r.sections) titles << sec.title;
  EXPECT_EQ(titles,
            (QStringList{"Job", "Joints", "Spares", "Laid down", "Spares and rejects (not run)", "Depth notes"}));
  const ReportSection& rows = r.sections[1];
  ASSERT_EQ(rows.rows->size(), 4u);                  // three rows in the string and the total
  EXPECT_EQ((*rows.rows)[0][0].fill, 0xFFFFE9A8LL);  // the depth note falls in the first joint
  const auto serial = std::find(rows.headers->begin(), rows.headers->end(), QString("Serial")) - rows.headers->begin();
  EXPECT_EQ((*rows.rows)[0][static_cast<size_t>(serial)].text, "000123");
  EXPECT_TRUE((*rows.rows)[0][static_cast<size_t>(serial)].keepText);
  // The rejected row keeps its number in the tally list, so the row without a length is 3.
  EXPECT_EQ(r.checks, std::vector<QString>{"Row 3: no length"});
  EXPECT_EQ(r.signOff, (std::vector<QString>{"Prepared by: A. Driller", "Checked by"}));
  const ReportSection& notes = r.sections.back();
  EXPECT_EQ((*notes.headers)[0], "Total + BHA (ft)");
  EXPECT_EQ((*notes.rows)[0][0].text, "20.00");
  EXPECT_TRUE(r.excelTableFirst && r.excelWholeSheet);
}

TEST_F(Report, BhaReportWithItsDrawing) {
  TallySheet bha =
      sheet(TallyKind::bha, {row(ItemType::bit, 1.2), row(ItemType::motor, 28), row(ItemType::drillCollar, 31)});
  bha.items[1].od = 6.75;
  const SheetReport r = QCoro::waitFor(TallyReport::sheet(bha, store->settings()));
  EXPECT_EQ(r.kind, "bha");
  EXPECT_EQ(r.style, ReportStyle::engineeringPage);
  EXPECT_TRUE(
      std::none_of(r.headline.begin(), r.headline.end(), [](const ReportField& f) { return f.label == "Joints"; }));
  EXPECT_TRUE(std::any_of(r.headline.begin(), r.headline.end(),
                          [](const ReportField& f) { return f.label == "Tools" && f.value == "3"; }));
  EXPECT_EQ(r.sections[1].title, "Tools");
  ASSERT_TRUE(r.schematicPng);
  EXPECT_EQ(QImage::fromData(*r.schematicPng).size(), QSize(600, 1520));
  const SheetReport empty = QCoro::waitFor(TallyReport::sheet(sheet(TallyKind::bha), store->settings()));
  EXPECT_FALSE(empty.schematicPng);
  EXPECT_EQ(empty.sections[1].rows->size(), 0u);
}

// ---- the files, read back by other programs

class ExportedTally : public Report {
 protected:
  TallySheet big() {
    TallySheet s = pipeTally(3000);
    s.kind = TallyKind::casing;
    s.standSize = 1;
    s.header.title = "Production casing";
    s.header.well = "W-12";
    s.header.lengthBelow = 120.5;
    PipeSpec spec;
    spec.label = "9 5/8 47# L80";
    spec.od = 9.625;
    spec.id = 8.681;
    spec.weight = 47;
    spec.makeUpLoss = 0.42;
    s.spec = spec;
    s.layout.columns = QStringList{"item", "length", "effectiveLength", "runningTotal", "depth", "serial", "remarks"};
    s.items[0].serial = "000123";
    s.items[0].remarks = "1,234";
    s.items[1].remarks = "=1+1";
    return s;
  }
};

TEST_F(ExportedTally, PdfCarriesTheHeadlineFigures) {
  if (!readback::hasTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const TallySheet s = big();
  const SheetReport r = QCoro::waitFor(TallyReport::sheet(s, store->settings()));
  const QByteArray pdf = ReportPdf::build(cleanReport(r), {}, ReportColors::color, ReportLayout::multiPage);
  const QString text = readback::pdfText(pdf).value_or(QString());
  const TallyCalc calc = TallyMath::compute(s);
  const TallyFormat f(store->settings());
  for (const QString& want : {QString("Production casing"), f.length(calc.stringLength),
                              f.length(calc.lengthBelow + calc.stringLength), QString("3000"), QString("000123")})
    EXPECT_TRUE(text.contains(want)) << want.toStdString();
}

TEST_F(ExportedTally, LibreOfficeWorksTheWorkbookOutAgain) {
  if (!readback::hasLibreOffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const TallySheet s = big();
  const SheetReport r = QCoro::waitFor(TallyReport::sheet(s, store->settings()));
  // One sheet: the rows table stands in it as a block the CSV keeps whole.
  const QByteArray xlsx = ReportExcel::build(cleanReport(r), ReportColors::color, ReportLayout::onePage);
  const auto csv = readback::convert(xlsx, QStringLiteral("xlsx"), QStringLiteral("csv"));
  ASSERT_TRUE(csv);
  QStringList lines = QString::fromUtf8(*csv).split(QLatin1Char('\n'));
  const TallySettings& settings = store->settings();
  const TallyCalc calc = TallyMath::compute(s, {}, TallyReport::screenColumns(s, settings));
  // The header line of the rows table: "#", Item, Length, Effective, Total, Depth, Serial, Remarks.
  int head = -1;
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].startsWith(QStringLiteral("#,")) && lines[i].contains(QStringLiteral("Effective"))) head = i;
  ASSERT_GE(head, 0);
  auto cells = [](const QString& line) {
    // LibreOffice quotes fields with commas; none of the checked ones have any.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (QChar ch : line) {
      if (ch == QLatin1Char('"')) quoted = !quoted;
      else if (ch == QLatin1Char(',') && !quoted) {
        out << cur;
        cur.clear();
      } else cur += ch;
    }
    out << cur.trimmed();
    return out;
  };
  int checked = 0;
  for (int k = 0; k < 3000; ++k) {
    const QStringList c = cells(lines[head + 1 + k]);
    ASSERT_GE(c.size(), 8) << lines[head + 1 + k].toStdString();
    const RowCalc& rc = calc.rows[k];
    EXPECT_NEAR(c[3].toDouble(), *rc.effectiveLength, 0.005) << k;
    EXPECT_NEAR(c[4].toDouble(), *rc.runningTotal, 0.005) << k;
    EXPECT_NEAR(c[5].toDouble(), *rc.depth, 0.005) << k;
    ++checked;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(checked, 3000);
  const QStringList first = cells(lines[head + 1]);
  EXPECT_EQ(first[6], "000123");
  EXPECT_EQ(first[7], "1,234");
  EXPECT_EQ(cells(lines[head + 2])[7], "=1+1");
  const QStringList total = cells(lines[head + 1 + 3000]);
  double lengths = 0;
  for (const StringItem& it : s.items) lengths += *it.length;
  EXPECT_NEAR(total[2].toDouble(), lengths, 0.005);
  EXPECT_NEAR(total[3].toDouble(), calc.effectiveTotal(), 0.005);
  EXPECT_NEAR(total[4].toDouble(), calc.stringLength, 0.005);
  EXPECT_NEAR(total[5].toDouble(), calc.lengthBelow + calc.stringLength, 0.005);
}

}  // namespace
