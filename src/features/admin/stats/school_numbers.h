#pragma once

#include "core/utils/json_fwd.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace admin {

// One live lesson or built-in task case of the school's usage table.
struct SchoolNumberRow {
  QString name;
  double used = 0;
  double wrong = 0;
  bool lesson = false;
  double right() const { return used > wrong ? used - wrong : 0; }
  bool notHelping() const;
};

// How often each live lesson and each built-in task case was used and went wrong.
struct SchoolNumbers {
  std::vector<SchoolNumberRow> rows;  // the lessons, most used first, then the cases

  // Used at least 20 times and wrong half the time or more.
  static bool notHelping(double used, double wrong);
  // From the built-in case identifiers, the period's summed counters and the live lessons
  // (their fields with "id").
  static SchoolNumbers from(const QStringList& caseIds, const std::vector<std::pair<QString, double>>& counts,
                            const std::vector<Json>& lessons);
};

// The case's readable description: its signals, pattern, screen, mode and steps, diagnosis.
QString caseDescription(const Json& schoolCase);
QString developerBrief(const Json& schoolCase);
// A typed spend limit: a finite amount of zero or more, else none ("-5", "1e999", letters).
std::optional<double> readLimit(const QString& text);
// A limit as it stands in the field: "5", "2.5", "0" when there is none.
QString limitText(double usd);

}  // namespace admin
