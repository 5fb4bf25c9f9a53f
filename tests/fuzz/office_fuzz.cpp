// The office readers: workbooks, Word files and decks (as packages, or as named parts zipped
// here), CSV and layout HTML, each turned into the layout grid. A reader answers or throws
// a std::exception; nothing crashes, hangs or grows past the bounds.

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
      default: XlsxReader::read(fuzz::package(rest)); return 0;
    }
    LayoutGrid::fromHtml(html);
  } catch (const std::exception&) {
  }
  return 0;
}
