#include "core/export/private_workbook.h"

#include <QDir>
#include <QFile>

PrivateWorkbook::PrivateWorkbook() {
  if (!dir.isValid()) return;
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  path = QFile::encodeName(QDir(dir.path()).filePath(QStringLiteral("book.xlsx")));
  const QByteArray tmp = QFile::encodeName(dir.path());
  lxw_workbook_options opts{};
  opts.tmpdir = const_cast<char*>(tmp.constData());
  wb = workbook_new_opt(path.constData(), &opts);
}

PrivateWorkbook::~PrivateWorkbook() {
  if (wb) workbook_close(wb);
}

lxw_error PrivateWorkbook::close() {
  const lxw_error e = workbook_close(wb);
  wb = nullptr;
  return e;
}
