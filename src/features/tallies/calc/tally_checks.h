#pragma once

// Findings about missing or implausible tally data: rows without a length, joint
// lengths outside the allowed range, ID not below OD, an OD far above its neighbours,
// repeated serials, threads that do not mate, typed values over computed ones, and a
// string short of or past the target depth.

#include "features/tallies/calc/tally_math.h"
#include "features/tallies/models/tally_settings.h"

#include <QList>
#include <QString>
#include <optional>

enum class CheckKind {
  missingLength,
  lengthOutOfRange,
  repeatedSerial,
  idNotBelowOd,
  odOutlier,
  connectionMismatch,
  sameEnds,
  pastTarget,
  shortOfTarget,
  typedOver
};

QString nameOf(CheckKind k);

struct TallyCheck {
  CheckKind kind = CheckKind::missingLength;
  std::optional<int> row;
  std::optional<int> otherRow;
  QString text;
  QString otherText;
  std::optional<double> number;

  // The id a dismissal stores: kind, ":", the row's key, ":", the other row's key.
  QString idIn(const QList<StringItem>& rows) const;
  bool operator==(const TallyCheck&) const = default;
};

class TallyChecks {
 public:
  static QList<TallyCheck> of(const TallySheet& sheet, const TallyCalc& calc, const TallySettings& settings);
  static QList<TallyCheck> connections(const QList<StringItem>& rows);
  // Lower case without inch words after a digit, quotes, blanks, hyphens and underscores:
  // 4-1/2" IF and 4 1/2 in IF both give 41/2if.
  static QString threadKey(const QString& thread);
  static QList<TallyCheck> odOutliers(const TallySheet& sheet);
  static QList<TallyCheck> repeatedSerials(const QList<StringItem>& rows);
};
