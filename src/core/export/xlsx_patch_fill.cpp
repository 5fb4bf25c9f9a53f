#include "core/export/xlsx_patch_book.h"

namespace xlsx {

void fillDown(XlsxBook&, const QString&, const QString&, const Json&, QStringList&) {
  throw XlsxRefused(QStringLiteral("fill_down cannot be done in place"));
}
void insertValues(XlsxBook&, const QString&, const QString&, const Json&, QStringList&, QStringList&, bool) {
  throw XlsxRefused(QStringLiteral("insert_values cannot be done in place"));
}
QString renameSheet(XlsxBook&, const QString&, const Json&, QStringList&) {
  throw XlsxRefused(QStringLiteral("rename_sheet cannot be done in place"));
}

}  // namespace xlsx
