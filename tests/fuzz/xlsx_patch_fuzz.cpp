// The workbook patch: a list of edits (JSON) applied to a workbook given as a package or as
// named parts. The call gives a package and failed lines, or throws the error of a bad
// operation or an unreadable package; a package it gives opens for the next edit.

#include "core/export/xlsx_patch.h"
#include "core/utils/json.h"
#include "fuzz_support.h"
#include "office_package.h"

#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256 * 1024) return 0;
  fuzz::ensureApp();
  const QList<QByteArray> head = fuzz::split(fuzz::bytes(data, size), '\0', 2);
  auto operations = json::parse(std::string_view(head[0].constData(), size_t(head[0].size())));
  if (!operations || !operations->is_array()) operations = json::parse(R"([{"op":"set_cell","cell":"A1","value":1}])");
  const QByteArray package = fuzz::package(head.size() > 1 ? QByteArrayView(head[1]) : QByteArrayView());
  QByteArray output;
  try {
    output = XlsxPatch::apply(package, *operations).output;
  } catch (const std::exception&) {
    return 0;
  }
  try {
    XlsxPatch::apply(output, *json::parse(R"([{"op":"set_cell","cell":"B2","value":"=A1+1"}])"));
  } catch (const std::exception& e) {
    fuzz::fail("a patched workbook does not open for the next edit");
  }
  return 0;
}
