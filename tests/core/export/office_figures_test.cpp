// The figures of converted office files against LibreOffice's: the fixtures of
// tests/fixtures/office made by make_office_fixtures.py, whose .csv files are LibreOffice's
// own text of every cell ("as shown").

#include "core/export/layout_grid.h"
#include "core/export/layout_render.h"
#include "core/export/layout_sources.h"
#include "core/export/number_format.h"
#include "core/export/xlsx_reader.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray figuresFixture(const QString& name) {
  QFile f(QStringLiteral(KESTROVE_FIXTURES_DIR "/office/") + name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The records of a CSV text, fields unquoted (quotes doubled inside quoted fields).
std::vector<QStringList> csvRecords(const QString& csv) {
  std::vector<QStringList> out;
  QStringList record;
  QString field;
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < csv.size(); ++i) {
    const QChar c = csv[i];
    any = true;
    if (quoted) {
      if (c == u'"' && i + 1 < csv.size() && csv[i + 1] == u'"') {
        field += c;
        ++i;
      } else if (c == u'"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',') {
      record << field;
      field.clear();
    } else if (c == u'\n') {
      record << field;
      out.push_back(record);
      record.clear();
      field.clear();
      any = false;
    } else if (c != u'\r') {
      field += c;
    }
  }
  if (any) {
    record << field;
    out.push_back(record);
  }
  return out;
}

// A cell's text as a spreadsheet shows it (the reader keeps a date's serial as written).
QString shownText(const XlsxBook& book, const XlsxCell& cell) {
  const XlsxStyle* style = book.styleOf(cell);
  const QString code = style ? style->numberFormat : QStringLiteral("General");
  if (cell.kind == XlsxCell::Kind::Text) return cell.text;
  const double value = cell.kind == XlsxCell::Kind::Other ? cell.cached.toDouble() : cell.number;
  return numfmt::number(value, code, book.date1904).text;
}

}  // namespace

TEST(OfficeFigures, DatesOfThe1904SystemStayTheSameDatesInTheWorkbookMadeFromThem) {
  // LibreOffice shows the Mac workbook's dates; the Excel file made from its grid must show
  // the same dates, not ones 1,462 days early, and the durations must not move.
  const QByteArray source = figuresFixture("dates_1904.xlsx");
  ASSERT_TRUE(XlsxReader::read(source).date1904);
  const std::vector<QStringList> want = csvRecords(QString::fromUtf8(figuresFixture("dates_1904.csv")));
  const LayoutGrid grid = LayoutGrid::fromHtml(xlsxToLayoutHtml(source));
  const XlsxBook back = XlsxReader::read(buildLayoutXlsx(grid));
  ASSERT_EQ(back.sheets.size(), 1u);
  ASSERT_EQ(back.sheets[0].rowCount, static_cast<int>(want.size()));
  for (int r = 0; r < back.sheets[0].rowCount; ++r)
    for (int c = 0; c < want[static_cast<size_t>(r)].size(); ++c) {
      const XlsxCell* cell = back.sheets[0].cell(r, c);
      ASSERT_TRUE(cell) << r << "," << c;
      EXPECT_EQ(shownText(back, *cell).toStdString(), want[static_cast<size_t>(r)][c].toStdString()) << r << "," << c;
    }
}

TEST(OfficeFigures, CsvOfAWorkbookHoldsItsFiguresAsLibreOfficeWritesThem) {
  // crew_costs.csv is LibreOffice's own CSV of the sheet: every figure as it shows it,
  // negative ones too (-1,234.50, -2.7%, -6:00), which it reads back as numbers. Only a text
  // that a spreadsheet would run as a formula is kept as text, with an apostrophe in front.
  const LayoutGrid grid = LayoutGrid::fromHtml(xlsxToLayoutHtml(figuresFixture("crew_costs.xlsx")));
  const QByteArray csv = buildLayoutCsv(grid);
  ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
  const std::vector<QStringList> got = csvRecords(QString::fromUtf8(csv.mid(3)));
  const std::vector<QStringList> want = csvRecords(QString::fromUtf8(figuresFixture("crew_costs.csv")));
  ASSERT_EQ(got.size(), want.size());
  const int note = 4;
  for (size_t r = 0; r < want.size(); ++r) {
    ASSERT_EQ(got[r].size(), want[r].size()) << r;
    for (int c = 0; c < want[r].size(); ++c) {
      const QString expected = r > 0 && c == note ? QStringLiteral("'") + want[r][c] : want[r][c];
      EXPECT_EQ(got[r][c].toStdString(), expected.toStdString()) << r << "," << c;
    }
  }
}
