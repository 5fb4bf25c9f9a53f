#include "core/export/number_format.h"
#include "core/export/xlsx_reader.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray formatFixture(const QString& name) {
  QFile f(QStringLiteral(KESTROVE_FIXTURES_DIR "/office/") + name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The first field of each record of a CSV text (quotes doubled inside quoted fields).
QStringList firstFields(const QString& csv) {
  QStringList out;
  QString field;
  bool quoted = false, first = true;
  for (qsizetype i = 0; i < csv.size(); ++i) {
    const QChar c = csv[i];
    if (quoted) {
      if (c == u'"' && i + 1 < csv.size() && csv[i + 1] == u'"') {
        if (first) field += c;
        ++i;
      } else if (c == u'"') {
        quoted = false;
      } else if (first) {
        field += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',') {
      first = false;
    } else if (c == u'\n') {
      out << field;
      field.clear();
      first = true;
    } else if (c != u'\r' && first) {
      field += c;
    }
  }
  if (!field.isEmpty() || !first) out << field;
  return out;
}

}  // namespace

// number_formats.xlsx holds a crew's formats and the edges of their rounding (scaling commas
// after decimals, written-out denominators, timestamps a moment before midnight, elapsed
// time); number_formats.csv is LibreOffice's text of each cell (make_office_fixtures.py).
TEST(NumberFormat, EveryFixtureCellAsLibreOfficeShowsIt) {
  const XlsxBook book = XlsxReader::read(formatFixture("number_formats.xlsx"));
  const QStringList want = firstFields(QString::fromUtf8(formatFixture("number_formats.csv")));
  ASSERT_FALSE(book.sheets.empty());
  const XlsxSheet& sheet = book.sheets[0];
  ASSERT_EQ(sheet.rowCount, want.size());
  for (int r = 0; r < sheet.rowCount; ++r) {
    const XlsxCell* cell = sheet.cell(r, 0);
    ASSERT_TRUE(cell) << r;
    const QString code = book.styleOf(*cell)->numberFormat;
    // The reader keeps a date's serial as written.
    const double value = cell->kind == XlsxCell::Kind::Other ? cell->cached.toDouble() : cell->number;
    EXPECT_EQ(numfmt::number(value, code, book.date1904).text.toStdString(), want[r].toStdString())
        << code.toStdString() << " of " << value;
  }
}

// Each expected text is what LibreOffice 7.4 (English, United States) shows for the value
// under the code: its "as shown" CSV export of a workbook holding these cells.
TEST(NumberFormat, ShowsValuesAsASpreadsheetDoes) {
  struct Case {
    double value;
    QString code;
    QString shown;
  };
  // clang-format off
  const std::vector<Case> cases{
      {0.125, "0%", "13%"},                        {0.4567, "0.0%", "45.7%"},
      {1250.25, "#,##0.0", "1,250.3"},             {1250.25, "#,##0.00", "1,250.25"},
      {-1250.25, "#,##0.00;[Red](#,##0.00)", "(1,250.25)"},
      {1234.5, "\"$\"#,##0.00", "$1,234.50"},      {1234.5, "[$€-2] #,##0.00", "€ 1,234.50"},
      {1234.5, "#,##0.00 [$USD]", "1,234.50 USD"}, {0.5729166666666666, "hh:mm:ss", "13:45:00"},
      {45352.2708333333, "yyyy-mm-dd hh:mm", "2024-03-01 06:30"},
      {45352.2708333333, "dd/mm/yyyy", "01/03/2024"},
      {45352, "mmm d, yyyy", "Mar 1, 2024"},      {45352, "dddd, mmmm d", "Friday, March 1"},
      {1.0 / 3, "# ?/?", " 1/3"},                  {2.75, "# ?\?/?\?", "2  3/4 "},
      {0.333, "?/?", "1/3"},                       {12345.678, "0.00E+00", "1.23E+04"},
      {12345.678, "##0.0E+0", "12.3E+3"},          {1.5, "[h]:mm:ss", "36:00:00"},
      {45352, "m/d/yyyy", "3/1/2024"},             {45352.5, "m/d/yyyy h:mm", "3/1/2024 12:00"},
      {0.75, "h:mm AM/PM", "6:00 PM"},             {0.75, "h:mm:ss AM/PM", "6:00:00 PM"},
      {45352, "d-mmm-yy", "1-Mar-24"},             {45352, "d-mmm", "1-Mar"},
      {45352, "mmm-yy", "Mar-24"},                 {1234.5678, "General", "1234.5678"},
      {0.1 + 0.2, "General", "0.3"},               {123456789012, "General", "123456789012"},
      {1e-7, "General", "0.0000001"},              {-3, "0;-0;\"zero\"", "-3"},
      {0, "0;-0;\"zero\"", "zero"},                {7, "00000", "00007"},
      {3.14159, "0.0##", "3.142"},                 {1250, "#,##0,\"k\"", "1k"},
      {0.05, "0.00%", "5.00%"},                    {42, "0\" ft\"", "42 ft"},
      {-42, "0;(0)", "(42)"},                      {1234.5, "#,##0_);(#,##0)", "1,235 "},
      {45352.999999, "yyyy-mm-dd hh:mm:ss", "2024-03-02 00:00:00"},
      {0.5, "h:mm AM/PM", "12:00 PM"},             {45352, "[$-409]mmmm yyyy", "March 2024"},
      {2.5, "0.000", "2.500"},                     {3, "General", "3"},
      {-0.5, "0%", "-50%"},                        {12, "@", "12"},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(numfmt::number(c.value, c.code).text.toStdString(), c.shown.toStdString())
        << c.code.toStdString() << " of " << c.value;
}

TEST(NumberFormat, ColoursDatesAndTextSections) {
  EXPECT_EQ(numfmt::number(-5, "0;[Red]-0").color, QString("FF0000"));
  EXPECT_TRUE(numfmt::number(5, "0;[Red]-0").color.isEmpty());
  // The 1904 date system counts from 1904-01-01.
  EXPECT_EQ(numfmt::number(0, "yyyy-mm-dd", true).text, QString("1904-01-01"));
  EXPECT_EQ(numfmt::text("ok", "0;-0;0;\"[\"@\"]\"").text, QString("[ok]"));
  EXPECT_EQ(numfmt::text("ok", "0.00").text, QString("ok"));
  EXPECT_TRUE(numfmt::isDateTime("dd/mm/yyyy hh:mm"));
  EXPECT_TRUE(numfmt::isDateTime("[h]:mm"));
  EXPECT_FALSE(numfmt::isDateTime("#,##0.00 \"days\""));
  EXPECT_FALSE(numfmt::isDateTime("[Red]0.00"));
  EXPECT_EQ(numfmt::builtIn(14), QString("m/d/yyyy"));
  EXPECT_TRUE(numfmt::builtIn(163).isEmpty());
}
