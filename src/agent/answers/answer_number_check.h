#pragma once

// Three well-control figures an answer may state, worked out again with the app's own
// catalogue formulas from the numbers in the question and the answer: the kill mud weight,
// the hydrostatic pressure and a tubular's capacity. The answer is held against what the
// Formulas screen would give; each disagreement becomes a warning line under it.

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class AppLocalizations;

struct NumberMismatch {
  QString what;  // "KMW", "Hydrostatic pressure", "Capacity"
  double stated = 0;
  double computed = 0;
  QString unit;
  QString formulaTitle;
};

struct NumberCheckResult {
  int checked = 0;  // figures that could be worked out again
  QList<NumberMismatch> mismatches;
};

// Inputs come from the question and the answer, stated values from the answer alone. A
// check with an input missing, given twice with different values, or not above zero is
// skipped; so is one whose catalogue formula is not registered or gives no finite result.
NumberCheckResult checkAnswerNumbers(const QString& answer, const QString& question);

class EstimateCheck {
 public:
  // The answer with the warning lines after a blank line when figures disagree, and
  // whether they did. An answer of the server route stays as it is (its notes came when it
  // arrived); the flag still tells.
  static std::pair<QString, bool> of(bool serverRoute, const QString& answer, const QString& question,
                                     const AppLocalizations& strings);
  // One "<warn>" line per mismatch.
  static QStringList notes(const QList<NumberMismatch>& mismatches, const AppLocalizations& strings);
};
