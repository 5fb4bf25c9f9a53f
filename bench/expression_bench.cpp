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

void MuparserNewAndEvaluate(benchmark::State& state) {
  double v[] = {1, 2, 3, 4, 10};
  for (auto _ : state) {
    mu::Parser p;
    for (int i = 0; i < 5; ++i) p.DefineVar("v" + std::to_string(i), &v[i]);
    p.SetExpr(kFormula);
    benchmark::DoNotOptimize(p.Eval());
  }
}
BENCHMARK(MuparserNewAndEvaluate);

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
