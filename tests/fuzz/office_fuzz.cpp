// The office readers: workbooks, Word files and decks (as packages, or as named parts zipped
// here, which may describe parts of megabytes in a few bytes), CSV and layout HTML, each
// turned into the layout grid. A reader answers or throws a std::exception; nothing crashes,
// hangs or grows past the bounds, and a workbook keeps no more cells than its book bound.

#include "core/export/layout_grid.h"
#include "core/export/layout_sources.h"
#include "core/export/xlsx_reader.h"
#include "fuzz_support.h"
#include "office_package.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 256 * 1024) return 0;
  fuzz::ensureApp();
  const QByteArrayView rest = fuzz::bytes(data + 1, size - 1);
  try {
    QString html;
    switch (data[0] % 6) {
      case 0: html = xlsxToLayoutHtml(fuzz::package(rest)); break;
      case 1: html = docxToLayoutHtml(fuzz::package(rest)); break;
      case 2: html = pptxToLayoutHtml(fuzz::package(rest)); break;
      case 3: html = csvToLayoutHtml(fuzz::text(rest)); break;
      case 4: html = fuzz::text(rest); break;
      default: {
        qint64 kept = 0;
        for (const XlsxSheet& sheet : XlsxReader::read(fuzz::package(rest)).sheets)
          kept += static_cast<qint64>(sheet.cells.size());
        fuzz::check(kept <= XlsxSheetBounds::kMaxBookCells, "a workbook keeps more cells than its book bound");
        return 0;
      }
    }
    LayoutGrid::fromHtml(html);
  } catch (const std::exception&) {
  }
  return 0;
}
