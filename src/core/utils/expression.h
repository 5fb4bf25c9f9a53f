#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The app's arithmetic-expression evaluator, for the drilling-formula calculator and the
// calculators of custom tabs.
//
// Grammar, spaces ignored:
//   expression := term (("+" | "-") term)*
//   term       := unary (("*" | "/") unary)*
//   unary      := ("-" | "+") unary | power
//   power      := primary ("^" unary)?          so ^ groups from the right, and -2^2 = -4
//   primary    := number | name | name "(" expression ")" | "(" expression ")"
//   number     := digits ["." digits] | "." digits, with an optional exponent (e/E, sign, digits)
//   name       := (letter | "_") (letter | digit | "_")*   ASCII letters
// A name before "(" is a function (only sqrt), any other name a variable, so keys such as
// max, sum or pi are plain variables. Two operands side by side ("2 3", "d^2 (in)"), "=="
// and anything else outside the grammar are parse errors; a variable without a value is
// an evaluation error. Errors are values, never exceptions. x / 0 gives an infinity or
// NaN, which callers judge. Texts longer than kMaxLength characters, and brackets or signs
// nested deeper than kMaxDepth, are refused.
//
// Parse once, evaluate often: the parsed form is a flat program over numbered slots, one per
// distinct variable in order of first appearance.
class Expression {
 public:
  static constexpr int kMaxLength = 20000;
  static constexpr int kMaxDepth = 200;

  struct Error {
    QString message;   // English, for logs
    int position = 0;  // UTF-16 offset into the text
  };

  // The parsed expression, or nothing with `error` filled.
  static std::optional<Expression> parse(QStringView text, Error* error = nullptr);

  // The distinct variable names, in order of first appearance: the slots of evaluate().
  const QStringList& variables() const { return variables_; }

  // Evaluates with one value per variable slot (values.size() must equal variables().size(),
  // else nothing).
  std::optional<double> evaluate(std::span<const double> values) const;
  // Evaluates with names bound in `scope`; nothing, with `error` filled, when a variable
  // has no value.
  std::optional<double> evaluate(const QHash<QString, double>& scope, Error* error = nullptr) const;

 private:
  enum class Op : std::uint8_t { constant, variable, negate, add, subtract, multiply, divide, power, sqrt };
  struct Step {
    Op op;
    std::uint32_t arg = 0;  // constant index or variable slot
  };
  friend class ExpressionParser;

  std::vector<Step> program_;
  std::vector<double> constants_;
  QStringList variables_;
  int stackNeeded_ = 0;
};
