#pragma once

#include "core/utils/json_fwd.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// Values by variable name, in the order they were given (initial values of the calculator,
// inputs the assistant mapped).
using FormulaValues = std::vector<std::pair<QString, double>>;

// One row of the fixed drilling formula catalogue. Titles and expressions are an interface:
// custom tabs and the assistant's checks find rows by exact title and recompute with them.
struct DrillingFormula {
  QString source;      // the document the row was taken from; no screen shows it
  QString title;       // "Hydrostatic Pressure (psi)": ends with the result's unit in brackets
  QString expression;  // as printed, inputs written out by name
  QString description;
  QString example;  // kNoExample when the sheet gives none

  static inline const QString kNoExample = QStringLiteral("No example provided in the source text.");
  bool hasExample() const { return example != kNoExample; }

  // The distinct input names of the expression, in order of first occurrence.
  QStringList variables() const;
  // The result for values by variable name (a missing name counts as 0), or none when the
  // expression cannot be evaluated. A division by zero gives an infinity or NaN, which is
  // returned as it is: callers show such a value as no result.
  std::optional<double> calculate(const QHash<QString, double>& values) const;
  std::optional<double> calculate(const FormulaValues& values) const;

  bool operator==(const DrillingFormula&) const = default;
};

// The 111 rows, in catalogue order.
const std::vector<DrillingFormula>& drillingFormulaTable();
// The first row whose title equals `title` exactly, or nullptr.
const DrillingFormula* drillingFormulaByTitle(const QString& title);
// The best catalogue row for a free-text name (score at least 0.5), or nullptr.
const DrillingFormula* findDrillingFormula(const QString& query);
// Free-form inputs (any JSON values) matched to the row's variables; each variable takes at
// most one input, and "D" is kept the larger of "D" and "d".
FormulaValues mapFormulaInputs(const DrillingFormula& formula, const Json& inputs);

namespace drillingformula {
// The variables of an expression text.
QStringList variablesOf(const QString& expression);
// What the evaluator is given for a row: the text with placeholders v0, v1, ... and the
// variable each placeholder stands for.
struct Prepared {
  QString text;
  QStringList bindings;  // bindings[i] is the variable bound to "v" + i
};
Prepared prepare(const DrillingFormula& formula, double gradientFactor);
// The score findDrillingFormula gives a row's title for a query (0 when no word is shared).
double titleScore(const QString& query, const QString& title);
QSet<QString> words(const QString& text);
QSet<QString> variableWords(const QString& variable);
}  // namespace drillingformula
