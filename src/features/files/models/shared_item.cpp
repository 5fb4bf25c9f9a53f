#include "features/files/models/shared_item.h"

#include <QFile>
#include <stdexcept>

QByteArray SharedItem::bytes() const {
  if (path) {
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly))
      throw std::runtime_error(QStringLiteral("Could not read %1: %2").arg(*path, f.errorString()).toStdString());
    return f.readAll();
  }
  return text.value_or(QString()).toUtf8();
}
