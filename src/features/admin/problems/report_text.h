#pragma once

#include "core/utils/json_fwd.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <utility>
#include <vector>

namespace admin {

// One assistant report (its document data with "_id" added) as plain text to paste.
QString reportAsText(const Json& report);
// Reports in list order, an empty line, ten hyphens and an empty line between them.
QString reportsAsText(const std::vector<Json>& reports);
// "Mar 2, 2026", or "Mar 2 – Mar 5, 2026".
QString rangeLabel(const std::pair<QDate, QDate>& range);
// Local midnight of the day after the range's last day (calendar days, not 24 hours).
QDateTime endOfRange(const std::pair<QDate, QDate>& range);
// "<toolSteps> steps · <attempts> attempts · <seconds> s".
QString turnLine(const Json& report);

}  // namespace admin
