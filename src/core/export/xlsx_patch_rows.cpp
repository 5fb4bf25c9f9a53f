#include "core/export/xlsx_patch_book.h"

namespace xlsx {

void insertRows(XlsxBook&, const QString&, const QString&, const Json& op, QStringList&, QStringList&, bool) {
  throw XlsxRefused(QStringLiteral("insert_rows cannot be done in place"));
}
void deleteRows(XlsxBook&, const QString&, const QString&, const Json& op, QStringList&) {
  throw XlsxRefused(QStringLiteral("delete_rows cannot be done in place"));
}

}  // namespace xlsx
