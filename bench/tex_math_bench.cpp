// Math layout against TeX: the reply corpus (1,500 formulas by default) parsed and laid out as
// the app's formula view does it (the Markdown parse options, a display layout, the view's
// own text shaper), one formula after another, with the fonts and shared tables already
// built. bench/tex_peer/run.py runs pdflatex on the same formulas and divides.
//
//   tex_math_bench [--formulas=FILE] [Google Benchmark options]
//       times parse + layout (and each alone) of the formulas, medians of five repetitions;
//       every formula must parse without an error, or the run fails.
//   tex_math_bench --write-formulas=FILE [--count-formulas=N]
//       writes the corpus, one formula a line, for the peer.
//   tex_math_bench --count=all|parse|layout [--formulas=FILE]
//       the child run of an instruction count: a warm-up on other formulas of the same kinds,
//       then the work once, inside texMathCountedWork (valgrind --tool=callgrind
//       --collect-atstart=no --toggle-collect=texMathCountedWork).
#include <benchmark/benchmark.h>

#include "tesk_latex/formula_corpus.h"
#include "tesk_latex/layout/engine.h"
#include "tesk_latex/parse.h"
#include "tesk_latex_view/math_cache.h"
#include "tesk_latex_view/math_widget.h"
#include "tesk_latex_view/paragraph_shaper.h"
#include "tesk_latex_view/text_fonts.h"

#include <QApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace tesk::latex;
using namespace tesk::latex::view;

namespace {

std::vector<QString> g_formulas;

LayoutOptions displayLayout() {
  LayoutOptions o;
  o.displayMode = true;
  return o;
}

std::shared_ptr<const ParseResult> parseOne(const QString& tex) {
  // The options a formula view holds for its life, made once.
  static const ParseOptions options = Math::markdownParseOptions();
  return std::make_shared<const ParseResult>(parseLatex(tex, options));
}

std::shared_ptr<const MathLayout> layOutOne(const std::shared_ptr<const ParseResult>& r) {
  static const std::shared_ptr<ParagraphTextShaper> shaper = MathCache::shaperFor(MathTextFonts::defaults());
  return prepareFormula(r, displayLayout(), shaper)->layoutAt();
}

// The formulas with an error, as a message; empty when every one parsed cleanly.
std::string errorsOf(const std::vector<QString>& formulas) {
  for (const QString& f : formulas) {
    const auto r = parseOne(f);
    for (const Diagnostic& d : r->diagnostics())
      if (d.severity == Severity::error)
        return "formula \"" + f.toStdString() + "\": " + d.code.toStdString() + " " + d.message.toStdString();
    if (layOutOne(r)->cut) return "formula \"" + f.toStdString() + "\" ran past the item budget";
  }
  return {};
}

void BM_ParseAndLayOut(benchmark::State& state) {
  for (auto _ : state)
    for (const QString& f : g_formulas) benchmark::DoNotOptimize(layOutOne(parseOne(f)));
  state.counters["formulas"] = double(g_formulas.size());
  state.SetLabel(std::to_string(g_formulas.size()) + " formulas");
}
BENCHMARK(BM_ParseAndLayOut)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state) {
  for (auto _ : state)
    for (const QString& f : g_formulas) benchmark::DoNotOptimize(parseOne(f));
  state.SetLabel(std::to_string(g_formulas.size()) + " formulas");
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_LayOut(benchmark::State& state) {
  std::vector<std::shared_ptr<const ParseResult>> parsed;
  for (const QString& f : g_formulas) parsed.push_back(parseOne(f));
  for (auto _ : state)
    for (const auto& r : parsed) benchmark::DoNotOptimize(layOutOne(r));
  state.SetLabel(std::to_string(g_formulas.size()) + " formulas");
}
BENCHMARK(BM_LayOut)->Unit(benchmark::kMillisecond);

// The counted work: kind 0 parse and layout, 1 parse alone, 2 layout alone (of parses made
// before). Not inlined, so that callgrind counts exactly its calls.
extern "C" __attribute__((noinline)) void texMathCountedWork(
    int kind, const std::vector<QString>* formulas, const std::vector<std::shared_ptr<const ParseResult>>* parsed) {
  if (kind == 2) {
    for (const auto& r : *parsed) benchmark::DoNotOptimize(layOutOne(r));
    return;
  }
  for (const QString& f : *formulas) {
    auto r = parseOne(f);
    if (kind == 0) benchmark::DoNotOptimize(layOutOne(r));
    else benchmark::DoNotOptimize(r);
  }
}

int runCounted(const std::string& what) {
  const int kind = what == "all" ? 0 : what == "parse" ? 1 : what == "layout" ? 2 : -1;
  if (kind < 0) {
    std::fprintf(stderr, "--count takes all, parse or layout\n");
    return 2;
  }
  // Warm: the fonts decoded, the shared tables built, the shaper's cache holding the words
  // these kinds of formulas use, from formulas of another seed.
  for (const QString& f : test::formulaCorpus(300, 7)) benchmark::DoNotOptimize(layOutOne(parseOne(f)));
  std::vector<std::shared_ptr<const ParseResult>> parsed;
  if (kind == 2)
    for (const QString& f : g_formulas) parsed.push_back(parseOne(f));
  texMathCountedWork(kind, &g_formulas, &parsed);
  std::printf("formulas: %zu\n", g_formulas.size());
  return 0;
}

bool readFormulas(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  g_formulas.clear();
  for (const QByteArray& line : f.readAll().split('\n'))
    if (!line.trimmed().isEmpty()) g_formulas.push_back(QString::fromUtf8(line));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  std::string count, write;
  QString from;
  int n = 1500;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--count=", 0) == 0) count = a.substr(8);
    else if (a.rfind("--write-formulas=", 0) == 0) write = a.substr(17);
    else if (a.rfind("--formulas=", 0) == 0) from = QString::fromStdString(a.substr(11));
    else if (a.rfind("--count-formulas=", 0) == 0) n = std::atoi(a.c_str() + 17);
    else args.push_back(argv[i]);
  }
  g_formulas = test::formulaCorpus(n);
  if (!from.isEmpty() && !readFormulas(from)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(from));
    return 2;
  }
  if (!write.empty()) {
    QFile out(QString::fromStdString(write));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 2;
    for (const QString& f : g_formulas) out.write(f.toUtf8() + '\n');
    return 0;
  }
  if (!count.empty()) return runCounted(count);
  if (const std::string e = errorsOf(g_formulas); !e.empty()) {
    std::fprintf(stderr, "CHECK FAILED: %s\n", e.c_str());
    return 1;
  }
  // Five repetitions unless the command line says otherwise.
  bool repetitions = false;
  for (char* a : args) repetitions = repetitions || std::string(a).rfind("--benchmark_repetitions", 0) == 0;
  static char reps[] = "--benchmark_repetitions=5";
  if (!repetitions) args.push_back(reps);
  int c = int(args.size());
  benchmark::Initialize(&c, args.data());
  if (benchmark::ReportUnrecognizedArguments(c, args.data())) return 2;
  layOutOne(parseOne(QStringLiteral("\\frac{1}{2}")));  // the fonts decoded before any timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
