#pragma once

// Spreadsheet number formats applied to a stored value the way a spreadsheet shows it in an
// English (United States) locale: sections for positive, negative, zero and text values,
// percent, thousands separators and scaling, currency and quoted literals, scientific
// notation, fractions, dates, times and elapsed times. The stored value itself is never
// changed; only its text is made.

#include <QString>

namespace numfmt {

struct Shown {
  QString text;
  QString color;  // RRGGBB of a colour section ("[Red]"), else empty
};

// The text of a number under the format code ("General" or empty for the general format).
// Dates count days from 1899-12-30, or from 1904-01-01 when date1904 is set.
Shown number(double value, const QString& code, bool date1904 = false);
// The text of a text value under the code: its text section, "@" standing for the value.
Shown text(const QString& value, const QString& code);
// Whether the code shows a number as a date or a time.
bool isDateTime(const QString& code);
// Whether the code shows a number as a calendar date (a year, month or day), not only as a
// time of day or an elapsed time.
bool showsDate(const QString& code);
// The code of a built-in number format as a spreadsheet in that locale shows it; empty for
// an id that names none.
QString builtIn(int id);

}  // namespace numfmt
