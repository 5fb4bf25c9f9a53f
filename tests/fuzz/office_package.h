#pragma once

// An office package from fuzz input: bytes that begin as a ZIP archive are the package
// itself; any other bytes are named parts, "name NUL content NUL name NUL content ...",
// zipped in that order, so that mutations reach the XML instead of the archive's checksums.
//
// A part's content may repeat pieces of itself, so that a few hundred bytes describe a
// package of megabytes (a sheet of 200,000 cells, a workbook listing one sheet forty times):
// "\x01" count "\x02" text "\x03" stands for the text written count times (count in decimal
// digits), and inside the text "\x04" stands for the number of the copy, from 1. Repeats do
// not nest; what a package unpacks to is bounded by kMaxDescribed.

#include "core/export/office_tools.h"
#include "fuzz_support.h"

#include <stdexcept>

namespace fuzz {

// What one described package may unpack to: past the inputs the raw forms can carry, within
// what a fuzzing run can read thousands of times.
inline constexpr qsizetype kMaxDescribed = 24 * 1024 * 1024;

// The content with its repeats written out, within `room` bytes (a repeat that would pass it
// is cut to the copies that fit).
inline QByteArray described(const QByteArray& content, qsizetype& room) {
  QByteArray out;
  qsizetype at = 0;
  while (at < content.size()) {
    const qsizetype open = content.indexOf('\x01', at);
    const qsizetype count = open < 0 ? -1 : content.indexOf('\x02', open);
    const qsizetype close = count < 0 ? -1 : content.indexOf('\x03', count);
    if (close < 0) {
      const QByteArray rest = content.mid(at).left(std::max<qsizetype>(0, room));
      room -= rest.size();
      out += rest;
      break;
    }
    const QByteArray head = content.mid(at, open - at).left(std::max<qsizetype>(0, room));
    room -= head.size();
    out += head;
    bool ok = false;
    const qint64 times = content.mid(open + 1, count - open - 1).left(9).toLongLong(&ok);
    const QByteArray text = content.mid(count + 1, close - count - 1);
    for (qint64 i = 1; ok && i <= times && room > 0; ++i) {
      QByteArray copy = text;
      copy.replace('\x04', QByteArray::number(i));
      if (copy.size() > room) break;
      room -= copy.size();
      out += copy;
    }
    at = close + 1;
  }
  return out;
}

inline QByteArray package(QByteArrayView b) {
  if (b.startsWith("PK")) return b.toByteArray();
  const QList<QByteArray> fields = split(b, '\0', 64);
  PackageParts parts;
  qsizetype room = kMaxDescribed;
  for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
    if (!fields[i].isEmpty()) parts.emplace_back(QString::fromUtf8(fields[i]), described(fields[i + 1], room));
  try {
    return zipParts(parts);
  } catch (const std::runtime_error&) {
    return QByteArray();
  }
}

}  // namespace fuzz
