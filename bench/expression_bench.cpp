// The expression evaluator beside muparser on the calculator's kind of formula.
#include "core/utils/expression.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

namespace {
const char* kFormula = "((v0 + v1) * v2 - (v1 * v3)) / (v4 - v0 - v1)";

void ParseAndEvaluate(benchmark::State& state) {
  const QString text = QString::fromLatin1(kFormula);
  const double values[] = {1, 2, 3, 4, 10};
  for (auto _ : state) {
    auto e = Expression::parse(text);
    benchmark::DoNotOptimize(e->evaluate(values));
  }
  if (Expression::parse(text)->evaluate(values) != ((1 + 2) * 3 - (2 * 4)) / (10.0 - 1 - 2))
    state.SkipWithError("the evaluator computed another value");
}
BENCHMARK(ParseAndEvaluate);

void EvaluateAgain(benchmark::State& state) {
  auto e = Expression::parse(QString::fromLatin1(kFormula));
  double values[] = {1, 2, 3, 4, 10};
  for (auto _ : state) {
    values[0] += 1e-9;
    benchmark::DoNotOptimize(e->evaluate(values));
  }
}
BENCHMARK(EvaluateAgain);

// muparser as its users use it: one parser kept, the expression set again and evaluated,
// the peer of ParseAndEvaluate (building a parser costs far more than a parse).
void MuparserParseAndEvaluate(benchmark::State& state) {
  double v[] = {1, 2, 3, 4, 10};
  mu::Parser p;
  for (int i = 0; i < 5; ++i) p.DefineVar("v" + std::to_string(i), &v[i]);
  const std::string formulas[] = {kFormula, std::string(kFormula) + " "};
  int k = 0;
  for (auto _ : state) {
    p.SetExpr(formulas[k ^= 1]);  // a text differing from the last, so it is parsed again
    benchmark::DoNotOptimize(p.Eval());
  }
  if (p.Eval() != ((1 + 2) * 3 - (2 * 4)) / (10.0 - 1 - 2)) state.SkipWithError("muparser computed another value");
}
BENCHMARK(MuparserParseAndEvaluate);

void MuparserEvaluateAgain(benchmark::State& state) {
  double v[] = {1, 2, 3, 4, 10};
  mu::Parser p;
  for (int i = 0; i < 5; ++i) p.DefineVar("v" + std::to_string(i), &v[i]);
  p.SetExpr(kFormula);
  p.Eval();
  for (auto _ : state) {
    v[0] += 1e-9;
    benchmark::DoNotOptimize(p.Eval());
  }
}
BENCHMARK(MuparserEvaluateAgain);
}  // namespace
