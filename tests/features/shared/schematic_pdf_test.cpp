// The schematic on a PDF page, read back with poppler's tools: drawn by the painter as
// vectors (no picture, searchable labels, casing colours in the box), and as the report
// picture in the PDF writer's schematic block.

#include "core/export/report_pdf.h"
#include "core/theme/color_scheme.h"
#include "fakes/screen_shots.h"
#include "fakes/units_fixture.h"
#include "features/shared/export/schematic_picture.h"
#include "features/shared/painters/schematic_style.h"
#include "support/export_readback.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QList<SchematicCasing> kCasings{{"3000", "13 3/8", QString("12.415"), "Surface casing", {}},
                                      {"9000", "9 5/8", QString("8.681"), "Production casing", {}}};
const QList<SchematicHole> kHoles{{"11000", "8 1/2"}};
const QList<SchematicDrillString> kString{{"10500", "5", "Drill pipe", QString("4.276")},
                                          {"450", "6.5", "Drill collar", {}}};

// A4 in points; the drawing goes into a 300 x 760 pt box at (40, 40).
QByteArray pdfWithDrawing() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(72);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter p(&writer);
  paintSchematicPicture(p, QRectF(40, 40, 300, 760), kCasings, kString, kHoles, DrillStringOrder::surfaceFirst);
  p.end();
  return bytes;
}

class SchematicPdf : public UnitsFixture {};

TEST_F(SchematicPdf, PainterDrawsVectorsOnAPdfPage) {
  if (!readback::hasTool("pdfimages") || !readback::hasTool("pdftotext") || !readback::hasTool("pdftoppm"))
    GTEST_SKIP() << "poppler-utils is not installed";
  const QByteArray pdf = pdfWithDrawing();
  const auto images = readback::runOn("pdfimages", {"-list"}, pdf, "pdf");
  ASSERT_TRUE(images);
  EXPECT_EQ(images->trimmed().split('\n').size(), 2) << images->toStdString();  // the heading lines alone

  const auto text = readback::pdfText(pdf);
  ASSERT_TRUE(text);
  for (const char* want : {"Surface", "Drill collar", "TD 11,000 ft", "@ 10,950 ft", "Last shoe", "MD ft"})
    EXPECT_TRUE(text->simplified().contains(want)) << want << "\n" << text->simplified().toStdString();

  QTemporaryDir dir;
  const QStringList pages = readback::pdfPageImages(pdf, dir.path(), "page", 144);
  // For a person to look at (KESTROVE_SHOTS): the page and the report picture.
  if (shots::enabled()) {
    QDir().mkpath(qEnvironmentVariable("KESTROVE_SHOTS"));
    QFile::copy(pages.value(0), QDir(qEnvironmentVariable("KESTROVE_SHOTS")).filePath("schematic-pdf-page.png"));
    QFile png(QDir(qEnvironmentVariable("KESTROVE_SHOTS")).filePath("schematic-report.png"));
    if (png.open(QIODevice::WriteOnly))
      png.write(*renderSchematicPng(kCasings, kString, kHoles, DrillStringOrder::surfaceFirst));
  }
  ASSERT_EQ(pages.size(), 1);
  const QImage page(pages.front());
  const auto style = SchematicStyle::of(WellSchematicMode::engineering, false);
  // The casing's colour (walls and the legend swatch) appears inside the drawing's box
  // and nowhere outside it.
  int inside = 0, outside = 0;
  const double k = 144.0 / 72;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      if (std::abs(c.red() - style.casing.red()) > 3 || std::abs(c.green() - style.casing.green()) > 3 ||
          std::abs(c.blue() - style.casing.blue()) > 3)
        continue;
      const bool inBox = x >= 40 * k && x < 340 * k && y >= 40 * k && y < 800 * k;
      ++(inBox ? inside : outside);
    }
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
}

TEST_F(SchematicPdf, ReportPictureFillsThePdfSchematicBlock) {
  if (!readback::hasTool("pdfimages")) GTEST_SKIP() << "poppler-utils is not installed";
  SheetReport report;
  report.sheetName = "Hole volume";
  report.kind = "holeVolume";
  report.sections.push_back(ReportSection::fieldSection("Well", {ReportField{"Depth", "11000", "ft"}}));
  report = report.withSchematic(renderSchematicPng(kCasings, kString, kHoles, DrillStringOrder::surfaceFirst));
  ASSERT_TRUE(report.schematicPng);
  for (ReportColors colors : {ReportColors::color, ReportColors::blackAndWhite}) {
    const QByteArray pdf = ReportPdf::build(report, {}, colors, ReportLayout::multiPage);
    const auto images = readback::runOn("pdfimages", {"-list"}, pdf, "pdf");
    ASSERT_TRUE(images);
    EXPECT_TRUE(images->contains(QRegularExpression(R"(\s900\s+2280\s)"))) << images->toStdString();
    // Black and white keeps the picture, in grey.
    QTemporaryDir dir;
    QFile file(dir.filePath("in.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    QProcess extract;
    extract.start("pdfimages", {"-png", file.fileName(), dir.filePath("img")});
    ASSERT_TRUE(extract.waitForFinished(60000));
    const QImage picture(dir.filePath("img-000.png"));
    ASSERT_EQ(picture.size(), QSize(900, 2280));
    bool coloured = false;
    for (int y = 0; y < picture.height() && !coloured; y += 7)
      for (int x = 0; x < picture.width() && !coloured; x += 7) {
        const QColor c = picture.pixelColor(x, y);
        coloured = std::max({std::abs(c.red() - c.green()), std::abs(c.green() - c.blue())}) > 24;
      }
    EXPECT_EQ(coloured, colors == ReportColors::color);
  }
}

}  // namespace
