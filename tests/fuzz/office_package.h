#pragma once

// An office package from fuzz input: bytes that begin as a ZIP archive are the package
// itself; any other bytes are named parts, "name NUL content NUL name NUL content ...",
// zipped in that order, so that mutations reach the XML instead of the archive's checksums.

#include "core/export/office_tools.h"
#include "fuzz_support.h"

#include <stdexcept>

namespace fuzz {

inline QByteArray package(QByteArrayView b) {
  if (b.startsWith("PK")) return b.toByteArray();
  const QList<QByteArray> fields = split(b, '\0', 64);
  PackageParts parts;
  for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
    if (!fields[i].isEmpty()) parts.emplace_back(QString::fromUtf8(fields[i]), fields[i + 1]);
  try {
    return zipParts(parts);
  } catch (const std::runtime_error&) {
    return QByteArray();
  }
}

}  // namespace fuzz
