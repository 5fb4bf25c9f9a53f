// With KESTROVE_FIGURES_DUMP naming a folder, writes what the app shows of every office
// fixture (tests/fixtures/office) there, for compare_figures.py to count against
// LibreOffice's own rendering: skipped otherwise.
//   <fixture>.cells.tsv  sheet, row, column (1-based) and the cell's text as shown
//   <fixture>.grid.tsv   the layout grid's rows, cells joined by tabs
//   <fixture>.written.cells.tsv  the cells of the Excel file written from a one-sheet grid
//   crew_calc.edited.cells.tsv  the same after the patch makes Calc!B3 6
//   crew_lookup.edited.cells.tsv  the same after the patch makes Data!G1 45
//   crew_costs.out.csv   the CSV written from its grid

#include "core/export/layout_grid.h"
#include "core/export/layout_render.h"
#include "core/export/layout_sources.h"
#include "core/export/number_format.h"
#include "core/export/xlsx_patch.h"
#include "core/export/xlsx_reader.h"
#include "core/utils/json.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString shownForDump(const XlsxBook& book, const XlsxCell& cell) {
  const XlsxStyle* style = book.styleOf(cell);
  const QString code = style ? style->numberFormat : QStringLiteral("General");
  switch (cell.kind) {
    case XlsxCell::Kind::Empty: return {};
    case XlsxCell::Kind::Text: return cell.text;
    case XlsxCell::Kind::Formula:
      if (!cell.hasCached) return QString::fromUtf16(u"\u2014");
      if (cell.type == "b") return cell.cached.trimmed() == "1" ? "TRUE" : "FALSE";
      if (cell.type == "e" || cell.cachedIsText) return cell.cached;
      return numfmt::number(cell.cached.toDouble(), code, book.date1904).text;
    case XlsxCell::Kind::Other:
      if (cell.type == "b") return cell.text.toUpper();
      return numfmt::number(cell.cached.toDouble(), code, book.date1904).text;
    default: return numfmt::number(cell.number, code, book.date1904).text;
  }
}

QByteArray cellsTsv(const XlsxBook& book) {
  QByteArray out;
  for (const XlsxSheet& sheet : book.sheets)
    for (const auto& [pos, cell] : sheet.cells) {
      const QString text = shownForDump(book, cell);
      if (text.isEmpty()) continue;
      out += (sheet.name + "\t" + QString::number(pos.first + 1) + "\t" + QString::number(pos.second + 1) + "\t" +
              QString(text).replace('\n', "\\n") + "\n")
                 .toUtf8();
    }
  return out;
}

QByteArray gridTsv(const LayoutGrid& g) {
  QByteArray out;
  for (const QStringList& row : g.toRows()) {
    QStringList cells;
    for (const QString& c : row) cells << QString(c).replace('\n', "\\n");
    out += cells.join('\t').toUtf8() + "\n";
  }
  return out;
}

}  // namespace

TEST(OfficeFiguresDump, WritesWhatEachFixtureShows) {
  const QString folder = qEnvironmentVariable("KESTROVE_FIGURES_DUMP");
  if (folder.isEmpty()) GTEST_SKIP() << "KESTROVE_FIGURES_DUMP is not set";
  const QDir fixtures(QStringLiteral(KESTROVE_FIXTURES_DIR "/office"));
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(folder + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  for (const QString& name : fixtures.entryList(QDir::Files)) {
    QFile f(fixtures.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QString base = name.section('.', 0, 0), ext = name.section('.', -1);
    try {
      if (ext == "xlsx") {
        const XlsxBook book = XlsxReader::read(bytes);
        write(base + ".cells.tsv", cellsTsv(book));
        const LayoutGrid grid = LayoutGrid::fromHtml(xlsxToLayoutHtml(bytes));
        write(base + ".grid.tsv", gridTsv(grid));
        // The Excel file written from the grid of a one-sheet book, read back.
        if (book.sheets.size() == 1) {
          XlsxBook written = XlsxReader::read(buildLayoutXlsx(grid));
          if (!written.sheets.empty()) written.sheets[0].name = book.sheets[0].name;
          write(base + ".written.cells.tsv", cellsTsv(written));
        }
      } else if (ext == "csv" && !name.contains(".after.") && name != "number_formats.csv" &&
                 name != "dates_1904.csv" && name != "crew_costs.csv") {
        write(base + ".grid.tsv", gridTsv(LayoutGrid::fromHtml(readCsvLayout(bytes, 1 << 20).html)));
      } else if (ext == "docx") {
        write(base + ".grid.tsv", gridTsv(LayoutGrid::fromHtml(docxToLayoutHtml(bytes))));
      } else if (ext == "pptx") {
        write(base + ".grid.tsv", gridTsv(LayoutGrid::fromHtml(pptxToLayoutHtml(bytes))));
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << name.toStdString() << ": " << e.what();
    }
  }
  QFile calc(fixtures.filePath("crew_calc.xlsx"));
  if (calc.open(QIODevice::ReadOnly)) {
    const auto r =
        XlsxPatch::apply(calc.readAll(), Json::parse(R"([{"op":"set_cell","sheet":"Calc","cell":"B3","value":6}])"));
    write("crew_calc.edited.cells.tsv", cellsTsv(XlsxReader::read(r.output)));
  }
  QFile lookup(fixtures.filePath("crew_lookup.xlsx"));
  if (lookup.open(QIODevice::ReadOnly)) {
    const auto r =
        XlsxPatch::apply(lookup.readAll(), Json::parse(R"([{"op":"set_cell","sheet":"Data","cell":"G1","value":45}])"));
    write("crew_lookup.edited.cells.tsv", cellsTsv(XlsxReader::read(r.output)));
  }
  QFile costs(fixtures.filePath("crew_costs.xlsx"));
  if (costs.open(QIODevice::ReadOnly))
    write("crew_costs.out.csv", buildLayoutCsv(LayoutGrid::fromHtml(xlsxToLayoutHtml(costs.readAll()))));
}
