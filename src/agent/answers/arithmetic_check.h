#pragma once

// Written working in a reply ("12.5 × 0.052 × 10,000 = 6,500", "= 200, then + 50 = 250")
// recomputed: each step whose stated result is off by more than its rounding allows.

#include <QList>
#include <QString>
#include <optional>

struct ArithmeticSlip {
  QString step;
  double stated = 0;
  double computed = 0;
  bool operator==(const ArithmeticSlip&) const = default;
};

class ArithmeticCheck {
 public:
  // One pass over the text: a long run of numbers and operators without "=" is read once,
  // not again from each of its numbers.
  static QList<ArithmeticSlip> of(const QString& reply);
  // Multiplication and division first, each group left to right; none for a division by
  // zero or a text that is not numbers between operators.
  static std::optional<double> evaluate(const QString& expression);
  static double apply(QChar op, double a, double b);
  // Off by more than half the stated result's last decimal and by more than 0.2 %.
  static bool wrong(const QString& stated, double computed);
};
