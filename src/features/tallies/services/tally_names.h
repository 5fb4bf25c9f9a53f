#pragma once

// Readable names for tallies and combined strings that the assistant saves: the title and
// well when given, else a short description ("9-5/8 in casing", "BHA: Bit to Jar"), a
// fixed prefix on demonstration sheets, a length limit, and a free numbered variant when
// the name is taken.

#include "features/tallies/models/string_build.h"
#include "features/tallies/models/tally_sheet.h"

#include <QString>
#include <QStringList>

class TallyNames {
 public:
  static QString forSheet(const TallySheet& sheet, const QString& request);
  static QString forString(const StringBuild& build, const QStringList& partNames, const QString& request);
  // The wished name, or "name (2)", "name (3)" ... whichever is first not taken (any case).
  static QString free(const QString& wished, const QStringList& taken);
  static QString prefixFor(const QString& request);

  static QString describe(const TallySheet& sheet);
  static QString toolName(ItemType type, const QString& name);
  static QString size(double inches);
  static QString clean(const QString& text);
  // At most 70 UTF-16 units: a longer text keeps its first 69 (one fewer when the cut
  // would split a surrogate pair) and "…".
  static QString fit(const QString& text);
  static QString withPrefix(const QString& prefix, const QString& text);

  static inline const QString kDemoPrefix = QStringLiteral("Demo \u00B7 ");
};
