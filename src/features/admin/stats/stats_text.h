#pragma once

#include "core/utils/json_fwd.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace admin {

// The en dash shown for a share or a per-answer figure whose base is 0.
QString noBase();

// 2,400 ms → "2.4 s"; 0 → "0.0 s".
QString seconds(double ms);
// part of whole as a rounded share ("33%"); the en dash when whole is 0 or less.
QString percent(double part, double whole);
// A number as it stands: "12" for a whole number, "2.5" for a fraction.
QString plain(double v);

// The key of a daily document: the UTC date of `t` as YYYY-MM-DD.
QString dayKey(const QDateTime& t);
// The first day key of a period of `days` days ending today (UTC): now − (days − 1) × 24 h.
QString periodStartKey(const QDateTime& now, int days);

// One day's document of a daily collection: its key and its data.
using DayDocument = std::pair<QString, Json>;

// The documents added together: numbers under one key are summed, maps are summed key by
// key to any depth, everything else is passed over; keys keep the order in which they
// first appear. A key that holds a map on one day and a number on another keeps the map:
// the number is left out and `leftOut` gets a line naming the day and the key, so one odd
// day never hides the figures of the rest of the period.
Json sumDocs(const std::vector<DayDocument>& documents, QStringList* leftOut = nullptr);

}  // namespace admin
