/*
 * Checks the formula evaluator in two stages: parse turns a text into an expression or an error,
 * and evaluate then works it out from named values or from values by position. Tables fix the
 * grammar and what is refused, and further tests cover the limits on nesting and length. Two
 * randomized tests follow, one for robustness and one that compares results with muparser.
 */
#include "core/utils/expression.h"

#include <gtest/gtest.h>
#include <muParser.h>

#include <QHash>
#include <cmath>
#include <random>
#include <string>

namespace {

// Parses and evaluates in one go. An empty result can mean either a refused text or a failed
// evaluation, so tests that care which one call the two stages themselves.
std::optional<double> eval(const QString& text, const QHash<QString, double>& scope = {}) {
  auto e = Expression::parse(text);
  if (!e) return std::nullopt;
  return e->evaluate(scope);
}

}  // namespace

TEST(Expression, ReadsTheCalculatorsFormulas) {
  struct Case {
    const char* text;
    QHash<QString, double> scope;
    double want;
  };
  // The short rows fix precedence and grouping. A power binds tighter than a sign before it, so
  // -2^2 is -4; powers group from the right, so 2^3^2 is 2^9 = 512; minus and division group from
  // the left, so 8 / 2 / 2 is 2.
  const Case cases[] = {
      // The kill mud density row as it reaches the evaluator.
      {"(v1 / (v2 * 0.052)) + v0", {{"v0", 10}, {"v1", 500}, {"v2", 10000}}, 10.0 + 500.0 / (10000 * 0.052)},
      {"945 * (target_mw - current_mw) / (22.5 - target_mw)", {{"target_mw", 12.5}, {"current_mw", 10}}, 236.25},
      {"-2^2", {}, -4},
      {"2^3^2", {}, 512},
      {"2^-1", {}, 0.5},
      {"--3", {}, 3},
      {"+3 - -2", {}, 5},
      {"sqrt(16) * 2", {}, 8},
      {"(D^ 2 - d^ 2) / 1029.4", {{"D", 8.5}, {"d", 5}}, (8.5 * 8.5 - 25) / 1029.4},
      {"max + sum * pi", {{"max", 1}, {"sum", 2}, {"pi", 3}}, 7},  // names of common functions are plain keys
      {"1.5e2 + .5", {}, 150.5},
      {"1 - 2 - 3", {}, -4},
      {"8 / 2 / 2", {}, 2},
      {" 2 * ( 3 + 4 ) ", {}, 14},
  };
  for (const Case& c : cases) {
    const auto got = eval(c.text, c.scope);
    ASSERT_TRUE(got.has_value()) << c.text;
    // The tolerance is relative for results above 1 and absolute below, so that expected values
    // near zero do not demand an impossible precision.
    EXPECT_NEAR(*got, c.want, 1e-12 * std::max(1.0, std::abs(c.want))) << c.text;
  }
  // The same formula against a written-out number, 10 + 500 / 520, so the check does not rest on
  // the arithmetic in the table.
  EXPECT_NEAR(*eval("(v1 / (v2 * 0.052)) + v0", {{"v0", 10}, {"v1", 500}, {"v2", 10000}}), 10.961538461538462, 1e-12);
}

TEST(Expression, RefusesWhatIsNotAFormulaWithAnErrorValue) {
  const char* refused[] = {
      "",           "   ", "v0 == v1", "2 3",    "Diameter^ 2 (in)", "1,5",   "(1 + 2",
      "1 + 2)",     "1 +", "* 2",      "max(1)", "sqrt 4",           "a b",   ".",
      "1..2",       "2 ^", "()",       "x = 1",  "1 +* 2",           "é + 1", "1 % 2",
      "sqrt(1, 2)",
  };
  for (const char* text : refused) {
    // A fresh error for each text, so a message left by the previous one cannot satisfy the check.
    Expression::Error error;
    EXPECT_FALSE(Expression::parse(QString::fromUtf8(text), &error)) << text;
    EXPECT_FALSE(error.message.isEmpty()) << text;
  }
  Expression::Error error;
  auto e = Expression::parse(QStringLiteral("a * b"));
  ASSERT_TRUE(e);
  // A missing value is no parse error. It shows only on evaluation, and the message names the
  // variable.
  EXPECT_FALSE(e->evaluate({{"a", 2}}, &error));
  EXPECT_EQ(error.message, QStringLiteral("\"b\" has no value"));
}

TEST(Expression, DivisionByZeroIsForTheCallerToJudge) {
  // Infinity and NaN come back as values, not as an empty result, so a caller has to test for
  // them.
  EXPECT_TRUE(std::isinf(*eval("x / 0", {{"x", 3}})));
  EXPECT_TRUE(std::isnan(*eval("0 / 0")));
  EXPECT_TRUE(std::isinf(*eval("1e400")));
  EXPECT_EQ(*eval("1e-400"), 0.0);
}

TEST(Expression, ParsesOnceAndEvaluatesBySlot) {
  auto e = Expression::parse(QStringLiteral("((v0 + v1) * v2 - (v1 * v3)) / (v4 - v0 - v1)"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->variables(), QStringList({"v0", "v1", "v2", "v3", "v4"}));
  // Values are matched by position: values[i] belongs to variables()[i]. A variable used several
  // times, such as v1, has one slot. Here the result is (9 - 8) / 7.
  const double values[] = {1, 2, 3, 4, 10};
  EXPECT_NEAR(*e->evaluate(values), ((1.0 + 2) * 3 - (2 * 4)) / (10 - 1 - 2.0), 1e-15);
  // Two values for five variables must give an empty result and not a read past the end of the
  // array.
  const double tooFew[] = {1, 2};
  EXPECT_FALSE(e->evaluate(tooFew));
}

TEST(Expression, LongRunsEvaluateAndDeepNestingIsRefused) {
  // A long flat sum is not nested, so the depth bound must not refuse it.
  QString sum = QStringLiteral("1");
  for (int i = 0; i < 4000; ++i) sum += QStringLiteral(" + 1");
  ASSERT_TRUE(eval(sum));
  EXPECT_EQ(*eval(sum), 4001.0);
  // Nesting within the bound parses; beyond it is an error, found in time linear in the text.
  EXPECT_EQ(*eval(QString(Expression::kMaxDepth - 1, '(') + "7" + QString(Expression::kMaxDepth - 1, ')')), 7.0);
  EXPECT_FALSE(
      Expression::parse(QString(Expression::kMaxDepth + 1, '(') + "7" + QString(Expression::kMaxDepth + 1, ')')));
  EXPECT_FALSE(Expression::parse(QString(100000, '(') + "7" + QString(100000, ')')));
  EXPECT_FALSE(Expression::parse(QString(100000, '-') + "7"));
  // Length has a bound of its own: this text is a plain run of digits with no nesting at all.
  EXPECT_FALSE(Expression::parse(QString(Expression::kMaxLength + 1, '1')));
}

TEST(Expression, NeverThrowsOrCrashesOnRandomText) {
  // A fixed seed, so a failing text comes up again on the next run.
  std::mt19937 random(7);
  const QString pieces[] = {"(", ")",  "+", "-",   "*", "/",  "^", "sqrt(", "x", "y1",
                            "2", ".5", "e", "1e9", " ", "==", ",", "é",     "\0"};
  for (int round = 0; round < 20000; ++round) {
    QString text;
    const int n = std::uniform_int_distribution<int>(0, 30)(random);
    for (int i = 0; i < n; ++i) {
      // About one piece in four is an arbitrary character; the rest are fragments of the grammar,
      // so that many texts get past the first character.
      if (random() % 4 == 0) text += QChar(static_cast<char16_t>(random() % 0x3000));
      else text += pieces[random() % std::size(pieces)];
    }
    auto e = Expression::parse(text);
    if (e) (void)e->evaluate({{"x", 1.5}, {"y1", -2}});
  }
}

// muparser as a reference on the grammar both accept: binary operators, brackets, numbers,
// variables and sqrt, no unary signs (muparser binds them differently) and no chained powers.
TEST(Expression, AgreesWithMuparserOnTheirCommonGrammar) {
  std::mt19937 random(2026);
  // Builds a random formula. Beyond depth 4 only the first three cases can be picked, and these do
  // not recurse, so the text stays finite. The base of a power is always bracketed, which rules
  // out chained powers.
  std::function<std::string(int)> make = [&](int depth) -> std::string {
    const int pick = depth > 4 ? static_cast<int>(random() % 3) : static_cast<int>(random() % 7);
    switch (pick) {
      case 0: return std::to_string(static_cast<int>(random() % 50) + 1) + "." + std::to_string(random() % 100);
      case 1: return std::string(1, "abc"[random() % 3]);
      case 2: return "(" + std::string(1, "abc"[random() % 3]) + ")";
      case 3: return "(" + make(depth + 1) + " + " + make(depth + 1) + ")";
      case 4: return make(depth + 1) + " * " + make(depth + 1);
      // The divisor is not bracketed and may itself be a product, as in (a - b) / a * c, so both
      // sides must agree on grouping from the left.
      case 5: return "(" + make(depth + 1) + " - " + make(depth + 1) + ") / " + make(depth + 1);
      default: return random() % 2 ? "sqrt(" + make(depth + 1) + ")" : "(" + make(depth + 1) + ")^2";
    }
  };
  // The parser keeps the addresses given to DefineVar, so these must outlive it.
  double a = 1.25, b = 3.5, c = 7.75;
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = make(0);
    mu::Parser reference;
    reference.DefineVar("a", &a);
    reference.DefineVar("b", &b);
    reference.DefineVar("c", &c);
    reference.SetExpr(text);
    double want = 0;
    try {
      want = reference.Eval();
    } catch (const mu::Parser::exception_type&) {
      continue;
    }
    const auto got = eval(QString::fromStdString(text), {{"a", a}, {"b", b}, {"c", c}});
    ASSERT_TRUE(got.has_value()) << text;
    // A division by zero or the root of a negative number gives no finite result, and a tolerance
    // means nothing there.
    if (!std::isfinite(want) || !std::isfinite(*got)) continue;
    EXPECT_NEAR(*got, want, 1e-12 * std::max(1.0, std::abs(want))) << text;
    ++compared;
  }
  // Skipped rounds must stay the exception; otherwise the test could pass with hardly anything
  // compared.
  EXPECT_GT(compared, 2500);
}
