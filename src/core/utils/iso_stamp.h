#pragma once

#include <QDateTime>
#include <QString>

// A date-time as the sheet files hold it: ISO-8601 with milliseconds and, when not
// zero, microseconds. QDateTime keeps milliseconds only, so the extra digits ride along.
struct IsoStamp {
  QDateTime at;    // local time, or UTC when read with a zone
  int micros = 0;  // 0..999, below the millisecond

  static IsoStamp now();
  // A text that does not read as an ISO date gives std::nullopt-like invalid stamp (at invalid).
  static IsoStamp parse(const QString& text);
  bool isValid() const { return at.isValid(); }
  QString toIso() const;
  bool operator==(const IsoStamp&) const = default;
};
