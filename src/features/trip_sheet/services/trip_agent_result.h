#pragma once

// What the assistant is told about a trip sheet: the set-up, the string with its
// displacements, the totals and status, the string's problems with the fixes to offer,
// the next row to read and the rows as the grid shows them, in English for the model.

#include "core/utils/json_fwd.h"
#include "features/trip_sheet/models/trip_models.h"

#include <QString>
#include <QStringList>
#include <optional>

class TripAgentResult {
 public:
  static Json of(const TripDocument& d, const QStringList& errors = {});
  // The rows as a Markdown table: the first 21 while nothing is read, else the 20 up to
  // the first row not read.
  static QString table(const TripDocument& d);
  // Why a started sheet has no rows to plan, or none.
  static std::optional<Json> noRowsError(const TripDocument& d);
  static QStringList problemsOf(const TripComponent& c);
  static std::optional<QString> fixOf(const TripComponent& c);
  // Empty for none, a whole number without decimals, else one decimal.
  static QString depth(std::optional<double> feet);
};
