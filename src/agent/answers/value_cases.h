#pragma once

// Candidate values for a pipe dimension the model sent without a source (a drill-pipe ID,
// a collar capacity), from the user's own data-sheet rows first, then the app's; and the
// readable lines on assumed, estimated and still-needed values of a turn.

#include "agent/bridge/tubular_lookup.h"
#include "core/utils/json_fwd.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class AppLocalizations;

struct ValueCase {
  double value = 0;  // in the field's stored unit
  QString from;      // "your own data sheet" or "the app's data sheet"
  QString label;     // the row: size, nominal weight, grade, type
  QString kind;      // "own" or "same"
  bool isOwn() const { return kind == u"own"; }
  Json toJson() const;
};

class ValueCases {
 public:
  ValueCases(QList<TubularRow> ownRows, QList<TubularRow> appRows)
      : own_(std::move(ownRows)), app_(std::move(appRows)) {}
  // The cases of a field given its sourced numeric siblings; the user's own when there are any.
  QList<ValueCase> forField(const QString& field, const QHash<QString, double>& siblings) const;

 private:
  QList<TubularRow> own_, app_;
};

class ValueLines {
 public:
  // The turn's map updated with one screen tool's result.
  static Json gather(Json turn, const Json& result);
  static QStringList of(const Json& turn, const AppLocalizations& strings);
  // Whether the final answer leaves out one of the assumed lines.
  static bool assumedNotNamed(const Json& turn, const QString& answer, const AppLocalizations& strings);
  // "dp_id_in" -> "DP ID (in)".
  static QString fieldLabel(const QString& name);
};
