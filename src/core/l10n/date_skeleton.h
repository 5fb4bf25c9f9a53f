#pragma once

#include <QDateTime>
#include <QString>

// A local date-time written with the locale's own pattern for a date skeleton ("Hm",
// "MMMMEEEEd", "yMMMMd"), as ICU's pattern generator picks it. `localeTag` is a language
// tag such as "en" or "ar"; an unknown one falls back to ICU's root locale.
QString formatDateSkeleton(const QDateTime& time, const QString& skeleton, const QString& localeTag);
