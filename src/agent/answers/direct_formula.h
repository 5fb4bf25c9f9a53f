#pragma once

// A question the app answers without a model: a plain unit conversion ("convert 5000 psi
// to bar") or one of five catalogue formulas with all its numbers given ("kill mud weight
// sidpp 500 psi tvd 10000 ft mud weight 10 ppg"). It names the tool call that answers it;
// anything that refers back to the chat, asks why or how, or gives more numbers than the
// formula takes goes to the model.

#include "core/utils/json_fwd.h"

#include <QString>
#include <optional>
#include <utility>

class DirectFormula {
 public:
  // ("convert_units", {"value", "from_unit", "to_unit"}) or ("calculate_formula",
  // {"formula_name", "inputs"}), the inputs in the catalogue's base units; none when the
  // question is not one of these read in full.
  static std::optional<std::pair<QString, Json>> match(const QString& question);
  // The trimmed table, a blank line and the trimmed closing question.
  static QString answer(const QString& closingQuestion, const QString& table);
};
