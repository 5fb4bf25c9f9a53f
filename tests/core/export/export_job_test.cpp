#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QImage>

#include "core/export/export_job.h"
#include "core/export/office_tools.h"
#include "core/files/file_delivery.h"
#include "export_env.h"
#include "support/report_fixture.h"

namespace fx = report_fixture;

namespace {

// Runs a task to its end, advancing the fake clock as it waits.
template <typename T>
T run(ExportEnv& env, QCoro::Task<T> task) {
  std::optional<T> result;
  std::exception_ptr error;
  bool done = false;
  auto waiter = [&]() -> QCoro::Task<void> {
    try {
      auto t = std::move(task);
      result = co_await t;
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
  };
  auto w = waiter();
  for (int i = 0; i < 100 && !done; ++i) {
    env.clock.advance(std::chrono::milliseconds(16));
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(done);
  if (error) std::rethrow_exception(error);
  return *result;
}

ReportBuilder builderOf(SheetReport r) {
  return [r]() -> QCoro::Task<SheetReport> { co_return r; };
}

}  // namespace

TEST(ReportModelTest, NamesTextsAndLanguage) {
  SheetReport r;
  r.kind = QStringLiteral("trip_sheet");
  const std::pair<const char*, const char*> names[] = {{"Kill sheet – Well A/1", "Kill_sheet_Well_A_1"},
                                                       {"__a__b__", "a_b"},
                                                       {" ?! ", "trip_sheet"},
                                                       {"بئر ١٢", "بئر_١٢"},
                                                       {"井 A", "井_A"}};
  for (const auto& [in, out] : names) {
    r.sheetName = QString::fromUtf8(in);
    EXPECT_EQ(r.fileBaseName(), QString::fromUtf8(out)) << in;
  }
  EXPECT_EQ((ReportField{QStringLiteral("MW"), QStringLiteral("12.5"), {}, false}.display()), QStringLiteral("12.5"));
  EXPECT_EQ((ReportField{QStringLiteral("MW"), QStringLiteral("12.5"), QStringLiteral("ppg"), false}.display()),
            QStringLiteral("12.5 ppg"));
  EXPECT_EQ(ExportWords::codeOf(QStringLiteral("pt-BR")), QStringLiteral("pt"));
  EXPECT_EQ(ExportWords::codeOf(QStringLiteral("en_US")), QStringLiteral("en"));
  const QByteArray red = fx::png(30, 20);
  QImage grey;
  ASSERT_TRUE(grey.loadFromData(grayscalePng(red)));
  EXPECT_EQ(grey.size(), QSize(30, 20));
  EXPECT_EQ(qRed(grey.pixel(3, 3)), qGreen(grey.pixel(3, 3)));
  EXPECT_TRUE(isRtl(QStringLiteral("abc \u05d0")));
  EXPECT_TRUE(isRtl(QString(QChar(0xFEFC))));
  EXPECT_FALSE(isRtl(QString()));
  EXPECT_EQ(xmlText(QStringLiteral("a\x01<b>&\"'\x0b")), QStringLiteral("a&lt;b&gt;&amp;&quot;'"));
}

TEST(ExportJobTest, CleaningRemovesForbiddenCharactersAndCutsLongTexts) {
  ExportEnv env;
  SheetReport r = fx::edge();
  r.sections[0].fields->at(0).label = QStringLiteral(
      "a\x0b"
      "b");
  r.sections[1].rows->at(0)[2].text = QString(32000, QLatin1Char('y'));
  const SheetReport c = cleanReport(r);
  EXPECT_EQ(c.sections[0].fields->at(0).label, QStringLiteral("ab"));
  EXPECT_EQ(c.sections[0].fields->at(0).value, QString(32000, QLatin1Char('x')) + QChar(0x2026));
  EXPECT_EQ(c.sections[1].rows->at(0)[2].text.size(), 32000);
  for (QChar ch : c.headerFields[0].label) EXPECT_FALSE(ch.unicode() < 0x20 || ch.unicode() == 0xFFFE);
  EXPECT_EQ(c.sections[1].rows->at(0)[1].formula, r.sections[1].rows->at(0)[1].formula);
  EXPECT_EQ(c.schematicPng, r.schematicPng);
  // A cut never splits a surrogate pair.
  QString emoji;
  for (int i = 0; i < 17000; ++i) emoji += QString::fromUcs4(U"\U0001F600");
  EXPECT_FALSE(cleanText(QStringLiteral("x") + emoji).at(31999).isHighSurrogate());
}

TEST(ExportJobTest, FileChecks) {
  EXPECT_EQ(fileProblem(QByteArray(40, 'x'), ReportFormat::pdf), QStringLiteral("The file is empty (40 bytes)."));
  QByteArray noEnd = "%PDF-1.4" + QByteArray(100, ' ');
  EXPECT_EQ(fileProblem(noEnd, ReportFormat::pdf), QStringLiteral("The PDF has no end."));
  EXPECT_EQ(fileProblem(QByteArray(64, ' '), ReportFormat::pdf), QStringLiteral("The PDF has no header."));
  QByteArray ok = "%PDF-1.4" + QByteArray(51, ' ') + "%%EOF";
  EXPECT_EQ(ok.size(), 64);
  EXPECT_EQ(fileProblem(ok, ReportFormat::pdf), std::nullopt);
  EXPECT_EQ(fileProblem(QByteArray(80, 'x'), ReportFormat::word), QStringLiteral("Not a zip package."));
  QByteArray bad = "PK" + QByteArray(80, 'x');
  EXPECT_TRUE(fileProblem(bad, ReportFormat::word)->startsWith(QStringLiteral("The package does not unzip: ")));

  auto pkg = [](PackageParts parts) { return zipParts(parts); };
  const QByteArray types = "<?xml version=\"1.0\"?><Types/>";
  EXPECT_EQ(fileProblem(pkg({{QStringLiteral("[Content_Types].xml"), types}}), ReportFormat::word),
            QStringLiteral("The package has no word/document.xml."));
  EXPECT_EQ(fileProblem(pkg({{QStringLiteral("[Content_Types].xml"), types},
                             {QStringLiteral("word/document.xml"), "<a><b></a>"}}),
                        ReportFormat::word),
            QStringLiteral("word/document.xml is not well-formed."));
  EXPECT_EQ(fileProblem(pkg({{QStringLiteral("[Content_Types].xml"), types},
                             {QStringLiteral("xl/workbook.xml"), "<a>\xff</a>"}}),
                        ReportFormat::excel),
            QStringLiteral("xl/workbook.xml is not UTF-8."));
  EXPECT_EQ(fileProblem(pkg({{QStringLiteral("[Content_Types].xml"), types},
                             {QStringLiteral("xl/workbook.xml"), "<a>\x01</a>"}}),
                        ReportFormat::excel),
            QStringLiteral("xl/workbook.xml holds characters XML forbids."));
  EXPECT_TRUE(tagsBalance(QStringLiteral("<?xml version=\"1.0\"?><a x=\"1\"><b/><!-- <c> --><![CDATA[<d>]]></a>")));
  EXPECT_FALSE(tagsBalance(QStringLiteral("<a><b></a></b>")));
  EXPECT_FALSE(tagsBalance(QStringLiteral("<a>")));
}

TEST(ExportJobTest, StagesNamingAndFailures) {
  ExportEnv env;
  std::vector<std::pair<QString, QString>> records;
  const auto saved = ExportJob::record;
  ExportJob::record = [&](const ExportFailure& f, const QString& kind) { records.emplace_back(f.toString(), kind); };

  SheetReport trip = fx::tally(5);
  trip.sheetName = QStringLiteral("?!");
  trip.kind = QStringLiteral("trip_sheet");
  for (ReportFormat format : {ReportFormat::pdf, ReportFormat::word, ReportFormat::excel}) {
    std::vector<ExportStage> stages;
    ExportJob job{builderOf(trip), format, ReportLayout::multiPage, ReportColors::color, {}};
    const OutFile file = run(env, job.make([&](ExportStage s) { stages.push_back(s); }));
    EXPECT_EQ(stages, (std::vector<ExportStage>{ExportStage::report, ExportStage::render, ExportStage::check}));
    EXPECT_EQ(file.name, QStringLiteral("trip_sheet.") + extensionOf(format));
    EXPECT_EQ(file.mimeType, mimeTypeOf(format));
    EXPECT_EQ(fileProblem(file.bytes, format), std::nullopt);
  }
  EXPECT_TRUE(records.empty());

  ExportJob failing{[]() -> QCoro::Task<SheetReport> {
                      throw std::runtime_error("cannot calculate");
                      co_return SheetReport{};
                    },
                    ReportFormat::pdf,
                    ReportLayout::onePage,
                    ReportColors::color,
                    {}};
  try {
    run(env, failing.make({}));
    ADD_FAILURE() << "no failure";
  } catch (const ExportFailure& f) {
    EXPECT_EQ(f.stage(), ExportStage::report);
    EXPECT_EQ(f.toString(), QStringLiteral("Export failed at report (pdf, onePage): cannot calculate"));
  }
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].second, QString());

  // A recorder that throws never hides the failure.
  ExportJob::record = [](const ExportFailure&, const QString&) { throw std::runtime_error("recorder down"); };
  EXPECT_THROW(run(env, failing.make({})), ExportFailure);
  ExportJob::record = saved;
}
