// The TeX library: lexing, normalisation, macro expansion, span mapping and the parser.
// No peer program runs here (no TeX engine is installed), so figures stand alone:
// the first parse of the process (the shared tables are built then), an empty formula,
// the reply corpus of about 1,800 formulas with its multi-line ones (one parse each), an
// align of 1,000 to 10,000 rows, the column-preamble bomb, every limit case, the
// pathological shapes at 10 KB, 100 KB and 1 MB with their fitted complexity; lexing 100 KB
// of formulas, NFC of 100 KB of decomposed Latin/Vietnamese and of ASCII, nanoseconds per
// token produced by expansion, and originalSpan of every token of a large formula at two
// sizes (the per-span cost must not grow with the size). The package commands: the corpus
// carries SI quantities and physics formulas too; a hit of the lexing cache of package
// texts, the extension layer looked up per parse (built once per options key), the
// package commands' bombs, and SI and physics formulas parsed on their own. The second
// set of packages: the corpus carries reactions (\ce, \pu), derivatives (\odv, \pdv,
// \diff), intervals and colour definitions as well; \ce of a reaction from 10 KB to 1 MB
// (parsed, and converted on its own) with its fitted complexity, and the first build of
// the fallback layer.
//
// Every benchmark runs five repetitions and the figures are their medians; the program prints
// one table at the end instead of a line per run. Before a hostile shape is timed its parse
// is checked (the tree holds what the input asks for, or a limit stopped it and says so),
// and the summary gives the time per KB at each size (of each shape, and of \ce parsed and
// converted) beside the instructions per KB. Whether a shape grows linearly is judged by the
// instructions alone, counted by callgrind in a child run of this program (one parse of that
// input, after a first parse that builds the shared tables): the count is the same on a
// loaded machine, where the time of the larger sizes, whose memory does not stay in the
// caches, moves far more than the small ones'. A shape is linear when no larger size costs
// more than 1.5 times the 10 KB figure per KB; originalSpan's cost per span may not grow by
// more than 1.2 times from 12.8 KB to 102 KB. A failed check, a shape that grows faster, or
// no valgrind to count with ends the program with status 1 (--no-instructions leaves the
// counts out and checks nothing). --benchmark_filter and the other Google Benchmark options
// still apply.
#include <benchmark/benchmark.h>

#include "tesk_latex/formula_corpus.h"
#include "tesk_latex/package_corpus.h"
#include "tesk_latex/parse.h"

#include "tesk_latex/lexer/lexer.h"
#include "tesk_latex/macros/builtins.h"
#include "tesk_latex/macros/expander.h"
#include "tesk_latex/macros/extensions/args.h"
#include "tesk_latex/macros/extensions/extensions.h"
#include "tesk_latex/macros/extensions/mhchem.h"
#include "tesk_latex/source/source_text.h"
#include "tesk_latex/source/unicode.h"

#include <QString>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace tesk::latex;

namespace {

// The best (lowest) of the repetitions, beside their median.
double bestOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Registered first: the fallback layer's first build (the package table, the physics and
// derivative maps and the fallback's own entries), once.
void BM_FallbackFirstUse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fallbackMacros().names.size());
  state.counters["names"] = double(fallbackMacros().names.size());
}
BENCHMARK(BM_FallbackFirstUse)->Iterations(1)->Unit(benchmark::kMillisecond);

// Registered next so that it is the process's first parse: what building the shared
// tables (symbols, built-in macros, command table, known names) costs, once.
void BM_ParseFirstUse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(QStringLiteral("x")));
}
BENCHMARK(BM_ParseFirstUse)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

void BM_ParseEmpty(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(QString()));
}
BENCHMARK(BM_ParseEmpty)->Unit(benchmark::kMicrosecond);

ParseOptions physicsOn() {
  ParseOptions o;
  o.extensions.insert(LatexExtension::physics);
  return o;
}

// One parse per formula of the reply corpus with its multi-line formulas, its SI quantities
// (the app's options) and its physics formulas (physics on); the limits are per parse.
void BM_ParseCorpus(benchmark::State& state) {
  std::vector<QString> corpus = test::formulaCorpus();
  const std::vector<QString> environments = test::environmentCorpus();
  corpus.insert(corpus.end(), environments.begin(), environments.end());
  const std::vector<QString> quantities = test::siCorpus();
  corpus.insert(corpus.end(), quantities.begin(), quantities.end());
  const std::vector<QString> reactions = test::chemistryCorpus();
  corpus.insert(corpus.end(), reactions.begin(), reactions.end());
  const std::vector<QString> packages = test::packageCorpus();
  corpus.insert(corpus.end(), packages.begin(), packages.end());
  const std::vector<QString> physics = test::physicsCorpus();
  const ParseOptions app, phys = physicsOn();
  qint64 bytes = 0, tokens = 0;
  for (const std::vector<QString>* set : {static_cast<const std::vector<QString>*>(&corpus), &physics})
    for (const QString& f : *set) {
      bytes += f.size();
      tokens += qint64(tokenize(f).size());
    }
  for (auto _ : state) {
    for (const QString& f : corpus) benchmark::DoNotOptimize(parseLatex(f, app));
    for (const QString& f : physics) benchmark::DoNotOptimize(parseLatex(f, phys));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["formulas"] = double(corpus.size() + physics.size());
  state.counters["KB"] = double(bytes) / 1024;
  state.counters["ns_per_token"] =
      benchmark::Counter(double(tokens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);

// The package formulas alone: 0 the SI quantities, 1 the physics formulas, 2 reactions,
// 3 derivatives, intervals and colours.
void BM_ParsePackages(benchmark::State& state) {
  const int which = int(state.range(0));
  const bool phys = which == 1;
  const std::vector<QString> corpus = which == 0   ? test::siCorpus()
                                      : which == 1 ? test::physicsCorpus()
                                      : which == 2 ? test::chemistryCorpus()
                                                   : test::packageCorpus();
  const ParseOptions options = phys ? physicsOn() : ParseOptions();
  const char* const labels[] = {"SI quantities", "physics formulas", "reactions", "derivatives, intervals, colours"};
  state.SetLabel(labels[which]);
  qint64 bytes = 0;
  for (const QString& f : corpus) bytes += f.size();
  for (auto _ : state)
    for (const QString& f : corpus) benchmark::DoNotOptimize(parseLatex(f, options));
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["per_formula_us"] = benchmark::Counter(
      double(corpus.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParsePackages)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A reaction of about n bytes: equations joined by "+" with groups, charges, states and
// labelled arrows.
QString reaction(int size) {
  const QString unit = QStringLiteral("2[Fe(CN)6]^3- + H2O2 ->[OH-][\\Delta] 2Fe^2+ + O2 ^ + CaCO3(s) v + ");
  return unit.repeated(std::max(1, size / int(unit.size())));
}

// \ce of one reaction, parsed whole (the parse ends in the node limit past about 100 KB,
// after the conversion).
void BM_ParseCe(benchmark::State& state) {
  const QString input = QStringLiteral("\\ce{") + reaction(int(state.range(0))) + QStringLiteral("H2O}");
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(input));
  state.counters["KB"] = double(input.size()) / 1024;
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseCe)
    ->Arg(10 << 10)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Complexity(benchmark::oN)
    ->ComputeStatistics("min", bestOf)
    ->Unit(benchmark::kMillisecond);

// The conversion of \ce alone, from 10 KB to 1 MB.
void BM_CeToTex(benchmark::State& state) {
  const QString input = reaction(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(pkg::ceeToTex(input));
  const QString out = pkg::ceeToTex(input);
  state.counters["out_KB"] = double(out.size()) / 1024;
  state.counters["out_tokens"] = double(tokenize(out).size());
  state.SetBytesProcessed(state.iterations() * input.size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CeToTex)
    ->Arg(10 << 10)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Complexity(benchmark::oN)
    ->ComputeStatistics("min", bestOf)
    ->Unit(benchmark::kMillisecond);

// A hit of the per-thread cache of lexed package texts.
void BM_LexedHit(benchmark::State& state) {
  const QString text = QStringLiteral("\\mathopen{}\\mathclose{\\left");
  pkg::lexed(text);
  for (auto _ : state) benchmark::DoNotOptimize(pkg::lexed(text));
}
BENCHMARK(BM_LexedHit)->Unit(benchmark::kNanosecond);

// The extension layer a parse asks for: the same fixed map for the same key every time.
void BM_ExtensionLayer(benchmark::State& state) {
  const ParseOptions options;
  const MacroMap* first = extensionMacros(options).get();
  int other = 0;
  for (auto _ : state) {
    const MacroMapPtr m = extensionMacros(options);
    other += m.get() != first;
    benchmark::DoNotOptimize(m);
  }
  state.counters["maps_built_again"] = other;
}
BENCHMARK(BM_ExtensionLayer)->Unit(benchmark::kNanosecond);

// Hostile package input: option lists, self-naming units, long numbers, huge widths,
// generated arrays (each must stay within 50 ms).
void BM_PackageBomb(benchmark::State& state) {
  const test::PackageBomb& b = test::packageBombs()[size_t(state.range(0))];
  state.SetLabel(b.name);
  const ParseOptions options = b.physics ? physicsOn() : ParseOptions();
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(b.input, options));
}
BENCHMARK(BM_PackageBomb)->DenseRange(0, int(test::packageBombs().size()) - 1)->Unit(benchmark::kMillisecond);

struct LimitCase {
  const char* name;
  QString input;
};

const std::vector<LimitCase>& limitCases() {
  static const std::vector<LimitCase> c = {
      {"129 nested braces", QString(129, QLatin1Char('{')) + QLatin1Char('x')},
      {"129 \\left(", QStringLiteral("\\left(").repeated(129) + QLatin1Char('x')},
      {"129 \\sqrt{", QStringLiteral("\\sqrt{").repeated(129) + QLatin1Char('x')},
      {"30,000 \\bf", QStringLiteral("\\bf ").repeated(30000) + QLatin1Char('x')},
      {"100,001 atoms", QString(100001, QLatin1Char('x'))},
      {"\\def\\a{\\a\\a}\\a", QStringLiteral("\\def\\a{\\a\\a}\\a")},
      {"doubling macro", QStringLiteral("\\def\\a#1{\\a{#1#1}}\\a{x}")},
      {"\\count\\count...", QStringLiteral("\\count").repeated(30000) + QStringLiteral("0=1")},
      {"30,000 ^2", QLatin1Char('x') + QStringLiteral("^2").repeated(30000)},
      {"10,000 misspellings",
       [] {
         QString s;
         for (int i = 0; i < 10000; ++i)
           s += QStringLiteral("\\zq%1%2x ").arg(QChar(u'a' + i % 26)).arg(QChar(u'a' + (i / 26) % 26));
         return s;
       }()},
  };
  return c;
}

void BM_ParseLimit(benchmark::State& state) {
  const LimitCase& c = limitCases()[size_t(state.range(0))];
  state.SetLabel(c.name);
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(c.input));
}
BENCHMARK(BM_ParseLimit)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// One align of n rows like "x_1 &= y^2 \\" (10,000 rows: about 140 KB, under the atom
// limit); the time per row must stay flat from 1,000 to 10,000 rows.
void BM_ParseAlignRows(benchmark::State& state) {
  const int rows = int(state.range(0));
  const QString input = QStringLiteral("\\begin{align}") + QStringLiteral("x_1 &= y^2 \\\\ ").repeated(rows) +
                        QStringLiteral("\\end{align}");
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(input));
  state.counters["KB"] = double(input.size()) / 1024;
  state.counters["per_row"] =
      benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(rows);
}
BENCHMARK(BM_ParseAlignRows)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Nested repeats of a column preamble that would make 10^6 and 10^8 columns: they
// end in the token limit.
void BM_ParseColumnSpecBomb(benchmark::State& state) {
  const QString input = state.range(0) == 0
                            ? QStringLiteral("\\begin{array}{*{100}{*{100}{*{100}{c}}}}a\\end{array}")
                            : QStringLiteral("\\begin{array}{*{100}{*{100}{*{100}{*{100}{c}}}}}a\\end{array}");
  state.SetLabel(state.range(0) == 0 ? "10^6 columns" : "10^8 columns");
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(input));
}
BENCHMARK(BM_ParseColumnSpecBomb)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Hostile shapes at 10 KB, 100 KB and 1 MB; the limits stop some early, none grows faster
// than its input.
QString shape(int which, int size) {
  auto rep = [size](const QString& u) { return u.repeated(std::max(1, size / int(u.size()))); };
  switch (which) {
    case 0: return rep(QStringLiteral("x+"));
    case 1: return rep(QStringLiteral("\\frac{a}{b}"));
    case 2: return rep(QStringLiteral("{"));
    case 3: return rep(QStringLiteral("}"));
    case 4: return QStringLiteral("\\text{") + rep(QStringLiteral("``a''--b "));
    case 5: return QStringLiteral("\\verb|") + rep(QStringLiteral("x"));
    case 6: return rep(QStringLiteral("\\left(x\\right)"));
    default: return QStringLiteral("\\def\\u#1{#1^2}") + rep(QStringLiteral("\\u{y}"));
  }
}
const char* const kShapeNames[] = {"flat row",         "fractions",           "open braces",
                                   "closing braces",   "text with ligatures", "unterminated verb",
                                   "left right pairs", "user macros"};

// What one parse of a shape gave: its nodes, its diagnostics and the limit that stopped it.
struct ShapeOutcome {
  qint64 nodes = 0;
  qint64 diagnostics = 0;
  QString limit;
};

qint64 countNodes(const MathNode* n) {
  if (!n) return 0;
  qint64 k = 1;
  std::vector<const MathNode*> stack{n};
  while (!stack.empty()) {
    const MathNode* m = stack.back();
    stack.pop_back();
    for (const NodePtr& c : m->children()) {
      ++k;
      stack.push_back(c.get());
    }
  }
  return k;
}

ShapeOutcome outcomeOf(const ParseResult& r) {
  ShapeOutcome o;
  o.nodes = countNodes(r.root().get());
  o.diagnostics = qint64(r.diagnostics().size());
  for (const Diagnostic& d : r.diagnostics())
    if (d.code.startsWith(QLatin1String("max"))) o.limit = d.code;
  return o;
}

// How many nodes (or, for stray closers, diagnostics) a parse of the shape must make unless a
// limit stopped it: one per repeated unit, or one for the shapes that make a single node.
qint64 expectedWork(int which, int size) {
  switch (which) {
    case 0: return size / 2;
    case 1: return size / 11;
    case 2: return 1;  // nesting: the limit must say so
    case 3: return size;
    case 4: return 1;
    case 5: return 1;
    case 6: return size / 14;
    default: return (size - 14) / 5;
  }
}

bool g_checkFailed = false;

void BM_ParseShape(benchmark::State& state) {
  const int which = int(state.range(0));
  const QString input = shape(which, int(state.range(1)));
  state.SetLabel(kShapeNames[which]);
  const ShapeOutcome o = outcomeOf(parseLatex(input));
  const qint64 work = std::max(o.nodes, o.diagnostics);
  const bool nested = which == 2;
  if (o.nodes < 1 || (nested && o.limit.isEmpty()) ||
      (o.limit.isEmpty() && work < expectedWork(which, int(state.range(1))))) {
    g_checkFailed = true;
    state.SkipWithError(qPrintable(QStringLiteral("%1 at %2: %3 nodes, %4 diagnostics, limit '%5'")
                                       .arg(QString::fromLatin1(kShapeNames[which]))
                                       .arg(state.range(1))
                                       .arg(o.nodes)
                                       .arg(o.diagnostics)
                                       .arg(o.limit)));
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(input));
  state.counters["nodes"] = double(o.nodes);
  state.counters["diagnostics"] = double(o.diagnostics);
  if (!o.limit.isEmpty())
    state.SetLabel(std::string(kShapeNames[which]) + " (stopped by " + o.limit.toStdString() + ")");
}
const int kShapeSizes[] = {10 << 10, 100 << 10, 1 << 20};
BENCHMARK(BM_ParseShape)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {10 << 10, 100 << 10, 1 << 20}})
    ->ComputeStatistics("min", bestOf)
    ->Unit(benchmark::kMillisecond);

QString formulas(int size) {
  const QString unit = QStringLiteral(
      "\\frac{\\partial p}{\\partial x} = \\rho g \\sin\\theta + \\sum_{i=1}^{n} \\mu_i v_i^2 \\quad % pressure\n"
      "\\left( \\alpha_{k} + \\beta \\right)^{2} \\leq \\sqrt[3]{x_1 + x_2} \\text{ at } 10\\,\\mathrm{psi} \n");
  QString s;
  while (s.size() < size) s += unit;
  return s.left(size);
}

QString decomposed(int size) {
  // Latin and Vietnamese words with their accents written as combining marks.
  const QString unit = QStringLiteral(
      "Vie\u0323\u0302t Nam ca\u0301ch pha\u0301t a\u0301p su\u0302\u0301t e\u0301le\u0301ment gro\u0308\u00DFe "
      "tie\u0302\u0301ng Vie\u0323\u0302t đươ\u0300ng ho\u0300 ");
  QString s;
  while (s.size() < size) s += unit;
  return s.left(size);
}

void BM_Lex(benchmark::State& state) {
  const QString text = formulas(100 * 1024);
  for (auto _ : state) {
    Lexer lx(text, true);
    int n = 0;
    for (Token t = lx.next(); !t.isEof(); t = lx.next()) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_Lex);

void BM_NfcDecomposed(benchmark::State& state) {
  const QString text = decomposed(100 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(toNfc(text));
  state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_NfcDecomposed);

void BM_NfcAscii(benchmark::State& state) {
  const QString text = formulas(100 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(toNfc(text));
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_NfcAscii);

// A user macro expanded 900 times, each use giving ten tokens: a merged-map look-up, a
// push and a pop per produced token.
void BM_ExpandPerToken(benchmark::State& state) {
  QString src = QStringLiteral("\\def\\x{abcdefghij}");
  for (int i = 0; i < 900; ++i) src += QStringLiteral("\\x");
  qint64 produced = 0;
  for (auto _ : state) {
    MacroTable table(builtinMacroMap());
    table.beginGroup();
    MacroExpander x(Lexer(src), table);
    int n = 0;
    for (Token t = x.pop(); !t.isEof(); t = x.pop()) ++n;
    produced += x.producedCount();
    benchmark::DoNotOptimize(n);
  }
  state.counters["ns_per_token"] =
      benchmark::Counter(double(produced), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExpandPerToken);

// originalSpan of every token span of a decomposed formula; the argument is its size.
void BM_OriginalSpans(benchmark::State& state) {
  const int size = int(state.range(0));
  const QString input = QStringLiteral("\r\n") + decomposed(size / 2) + formulas(size / 2);
  const SourceText src(input);
  std::vector<SourceSpan> spans;
  Lexer lx(src.text());
  for (Token t = lx.next(); !t.isEof(); t = lx.next()) spans.push_back(t.span);
  for (auto _ : state) {
    int sum = 0;
    for (const SourceSpan& s : spans) sum += src.originalSpan(s).end;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_span"] = benchmark::Counter(
      double(spans.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OriginalSpans)->Arg(12800)->Arg(102400);

// ---- Instructions --------------------------------------------------------------------------

// The work counted for each sized case: one parse (or conversion, or pass over the spans) of
// the input that case builds. Not inlined, so that callgrind counts exactly its calls.
struct CountedCase {
  std::string prefix;  // the benchmark's name up to its size
  int kind = 0;        // 0 parse, 1 \ce conversion, 2 originalSpan of every span
  int shape = -1;
};

QString reactionInput(int size) { return QStringLiteral("\\ce{") + reaction(size) + QStringLiteral("H2O}"); }

struct SpanInput {
  SourceText src;
  std::vector<SourceSpan> spans;
  explicit SpanInput(int size) : src(QStringLiteral("\r\n") + decomposed(size / 2) + formulas(size / 2)) {
    Lexer lx(src.text());
    for (Token t = lx.next(); !t.isEof(); t = lx.next()) spans.push_back(t.span);
  }
};

extern "C" __attribute__((noinline)) void texBenchCountedWork(int kind, const QString* input, const SpanInput* spans) {
  if (kind == 0) benchmark::DoNotOptimize(parseLatex(*input));
  else if (kind == 1) benchmark::DoNotOptimize(pkg::ceeToTex(*input));
  else {
    int sum = 0;
    for (const SourceSpan& sp : spans->spans) sum += spans->src.originalSpan(sp).end;
    benchmark::DoNotOptimize(sum);
  }
}

std::vector<CountedCase> countedCases() {
  std::vector<CountedCase> out;
  for (int which = 0; which < 8; ++which) out.push_back({"BM_ParseShape/" + std::to_string(which) + "/", 0, which});
  out.push_back({"BM_ParseCe/", 0, -1});
  out.push_back({"BM_CeToTex/", 1, -1});
  out.push_back({"BM_OriginalSpans/", 2, -1});
  return out;
}

// The child run under callgrind: the case's work once on a small input (the shared tables and
// caches built, uncounted), then once, counted, on the input of the given size.
int runCounted(const std::string& name) {
  for (const CountedCase& c : countedCases()) {
    if (name.rfind(c.prefix, 0) != 0) continue;
    const int size = std::atoi(name.c_str() + c.prefix.size());
    auto input = [&](int n) { return c.shape >= 0 ? shape(c.shape, n) : c.kind == 1 ? reaction(n) : reactionInput(n); };
    if (c.kind == 2) {
      const SpanInput warm(1024), spans(size);
      for (const SourceSpan& sp : warm.spans) benchmark::DoNotOptimize(warm.src.originalSpan(sp));
      texBenchCountedWork(2, nullptr, &spans);
      return 0;
    }
    const QString warm = input(1024), text = input(size);
    if (c.kind == 1) benchmark::DoNotOptimize(pkg::ceeToTex(warm));
    else benchmark::DoNotOptimize(parseLatex(warm));
    texBenchCountedWork(c.kind, &text, nullptr);
    return 0;
  }
  std::fprintf(stderr, "no counted case named %s\n", name.c_str());
  return 2;
}

// Instructions of one case's counted call, read from callgrind's totals; none when valgrind
// could not run it. Up to four children run at once.
class InstructionCounts {
 public:
  void want(const std::string& name) {
    if (!counts_.count(name)) counts_[name] = std::nullopt, _order.push_back(name);
  }
  void countAll() {
    char dir[] = "/tmp/tex_bench_ir_XXXXXX";
    if (!mkdtemp(dir)) return;
    _dir = dir;
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return;
    self[len] = 0;
    std::vector<std::pair<pid_t, std::string>> running;
    auto reap = [&] {
      int status = 0;
      const pid_t done = wait(&status);
      for (auto it = running.begin(); it != running.end(); ++it)
        if (it->first == done) {
          if (WIFEXITED(status) && WEXITSTATUS(status) == 0) counts_[it->second] = totalsOf(it->second);
          running.erase(it);
          break;
        }
    };
    for (const std::string& name : _order) {
      while (running.size() >= 4) reap();
      const std::string out = "--callgrind-out-file=" + fileOf(name), arg = "--count-work=" + name;
      const pid_t pid = fork();
      if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        execlp("valgrind", "valgrind", "--tool=callgrind", "--collect-atstart=no",
               "--toggle-collect=texBenchCountedWork", out.c_str(), self, arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      if (pid > 0) running.push_back({pid, name});
    }
    while (!running.empty()) reap();
    std::filesystem::remove_all(_dir);
  }
  std::optional<double> of(const std::string& name) const {
    const auto it = counts_.find(name);
    return it == counts_.end() ? std::nullopt : it->second;
  }

 private:
  std::string fileOf(const std::string& name) const {
    std::string f = name;
    std::replace(f.begin(), f.end(), '/', '_');
    return _dir + "/" + f + ".out";
  }
  std::optional<double> totalsOf(const std::string& name) const {
    std::ifstream in(fileOf(name));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
        return std::atof(line.c_str() + line.find(':') + 1);
    return std::nullopt;
  }
  std::map<std::string, std::optional<double>> counts_;
  std::vector<std::string> _order;
  std::string _dir;
};

// ---- Summary ----------------------------------------------------------------------------

struct Row {
  double ms = 0;  // median real time per iteration
  std::string label;
  std::map<std::string, double> counters;
  bool error = false;
};

// Keeps the medians of the repetitions and prints nothing per run.
class MedianReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) {
        Row& row = rows[r.run_name.str()];
        row.error = true;
        row.label = r.error_message;
        order.push_back(r.run_name.str());
        continue;
      }
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min") {
        best[r.run_name.str()] = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
        continue;
      }
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      // A benchmark run once (the first parse of the process) has no median: its run stands.
      const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      if (!median && !single) continue;
      Row row;
      row.ms = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
      row.label = r.report_label;
      // Inverted rates ("ns_per_token") come in seconds.
      for (const auto& c : r.counters)
        row.counters[c.first] = c.first.rfind("ns_per_", 0) == 0 ? c.second.value * 1e9 : c.second.value;
      const std::string name = r.run_name.str();
      if (!rows.count(name)) order.push_back(name);
      rows[name] = row;
    }
  }
  std::map<std::string, Row> rows;
  std::map<std::string, double> best;  // ms, the best repetition (where asked for)
  std::vector<std::string> order;
};

std::string fixed(double v, int digits) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

int printSummary(const MedianReporter& rep, const InstructionCounts* counts) {
  int status = 0;
  std::printf(
      "Medians of the repetitions, processor time (the machine's other load moves it least).\n\n| benchmark | ms | "
      "label and counters |\n|---|---|---|\n");
  for (const std::string& name : rep.order) {
    const Row& r = rep.rows.at(name);
    if (name.rfind("BM_ParseShape/", 0) == 0) continue;
    std::string extra = r.label;
    for (const auto& [k, v] : r.counters) extra += (extra.empty() ? "" : ", ") + k + " " + fixed(v, v < 10 ? 3 : 1);
    if (r.error) {
      std::printf("| %s | - | CHECK FAILED: %s |\n", name.c_str(), r.label.c_str());
      status = 1;
      continue;
    }
    std::printf("| %s | %s | %s |\n", name.c_str(), fixed(r.ms, r.ms < 1 ? 4 : 2).c_str(), extra.c_str());
  }
  bool anyShape = false;
  // The shapes, then the package shapes timed from 10 KB to 1 MB on their own.
  std::vector<std::pair<std::string, std::string>> sized;
  for (int which = 0; which < 8; ++which)
    sized.push_back({"BM_ParseShape/" + std::to_string(which) + "/", kShapeNames[which]});
  sized.push_back({"BM_ParseCe/", "\\ce of a reaction"});
  sized.push_back({"BM_CeToTex/", "\\ce conversion alone"});
  for (const auto& [prefix, name] : sized) {
    std::vector<const Row*> at;
    for (int size : kShapeSizes) {
      auto it = rep.rows.find(prefix + std::to_string(size));
      at.push_back(it == rep.rows.end() ? nullptr : &it->second);
    }
    if (!at[0] && !at[1] && !at[2]) continue;
    if (!anyShape) {
      std::printf(
          "\nHostile shapes: ms per KB at each size (the best of the repetitions) and instructions per KB (callgrind, "
          "one parse); growth is the largest instructions per KB over the 10 KB figure (linear: at most 1.5).\n\n");
      std::printf(
          "| shape | ms 10 KB | ms 100 KB | ms 1 MB | ms/KB 10 KB | ms/KB 100 KB | ms/KB 1 MB | Ir/KB 10 KB | Ir/KB "
          "100 KB | Ir/KB 1 MB | growth |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
      anyShape = true;
    }
    std::string cells, perKb, perKbIr, stops, label = name;
    double base = 0, worst = 0;
    bool failed = false, uncounted = false;
    for (int k = 0; k < 3; ++k) {
      const Row* r = at[size_t(k)];
      const double kb = kShapeSizes[k] / 1024.0;
      const std::optional<double> ir =
          counts ? counts->of(prefix + std::to_string(kShapeSizes[k])) : std::optional<double>();
      if (ir) {
        const double per = *ir / kb;
        if (k == 0) base = per;
        else if (base > 0) worst = std::max(worst, per / base);
        perKbIr += " | " + fixed(per, 0);
      } else {
        perKbIr += " | —";
        uncounted = true;
      }
      if (!r || r->error) {
        cells += std::string(" | ") + (r ? "CHECK FAILED" : "-");
        perKb += " | -";
        failed = failed || (r && r->error);
        if (r && r->error) std::fprintf(stderr, "CHECK FAILED: %s\n", r->label.c_str());
        continue;
      }
      const auto b = rep.best.find(prefix + std::to_string(kShapeSizes[k]));
      const double ms = b != rep.best.end() ? b->second : r->ms;
      cells += " | " + fixed(ms, 2);
      perKb += " | " + fixed(ms / kb, 4);
      const size_t stop = r->label.find("(stopped by ");
      if (stop != std::string::npos) {
        const std::string limit = r->label.substr(stop + 12, r->label.size() - stop - 13);
        stops += (stops.empty() ? "" : ", ") + limit + " at " +
                 (k == 2 ? std::string("1 MB") : std::to_string(int(kb)) + " KB");
      }
    }
    if (!stops.empty()) label += " (stopped by " + stops + ")";
    std::string growth;
    if (!counts) growth = "not checked";
    else if (uncounted) growth = "— (no instruction count: is valgrind installed?)";
    else growth = fixed(worst, 2) + (worst <= 1.5 ? "" : " (grows)");
    std::printf("| %s%s%s%s | %s |\n", label.c_str(), cells.c_str(), perKb.c_str(), perKbIr.c_str(), growth.c_str());
    if (failed || (counts && (uncounted || worst > 1.5))) status = 1;
  }
  auto spans = [&](const char* n) -> const Row* {
    auto it = rep.rows.find(n);
    return it == rep.rows.end() ? nullptr : &it->second;
  };
  const Row *small = spans("BM_OriginalSpans/12800"), *large = spans("BM_OriginalSpans/102400");
  if (small && large && small->counters.count("ns_per_span") && large->counters.count("ns_per_span")) {
    const double a = small->counters.at("ns_per_span"), b = large->counters.at("ns_per_span");
    std::printf("\noriginalSpan: %.1f ns a span at 12.8 KB, %.1f ns at 102 KB (%.2f times)", a, b, b / a);
    if (counts) {
      const auto ia = counts->of("BM_OriginalSpans/12800"), ib = counts->of("BM_OriginalSpans/102400");
      if (ia && ib) {
        const double pa = *ia / double(SpanInput(12800).spans.size()),
                     pb = *ib / double(SpanInput(102400).spans.size());
        std::printf("; %.0f instructions a span at 12.8 KB, %.0f at 102 KB (%.2f times; flat: at most 1.2)\n", pa, pb,
                    pb / pa);
        if (pb / pa > 1.2) status = 1;
      } else {
        std::printf("; instructions a span: — (no instruction count: is valgrind installed?)\n");
        status = 1;
      }
    } else {
      std::printf("; not checked\n");
    }
  }
  if (g_checkFailed) status = 1;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A child run of the instruction counts: one case, nothing else.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--count-work=", 0) == 0) return runCounted(a.substr(13));
  }
  // Five repetitions unless the command line says otherwise.
  std::vector<char*> args;
  bool repetitions = false, instructions = true;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-instructions") {
      instructions = false;
      continue;
    }
    if (a.rfind("--benchmark_repetitions", 0) == 0) repetitions = true;
    args.push_back(argv[i]);
  }
  static char reps[] = "--benchmark_repetitions=5";
  if (!repetitions) args.push_back(reps);
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 2;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The sized cases that ran (the filter applies) are counted once each.
  InstructionCounts counts;
  if (instructions) {
    for (const CountedCase& c : countedCases())
      for (const std::string& name : reporter.order)
        if (name.rfind(c.prefix, 0) == 0 && name.find('_', c.prefix.size()) == std::string::npos &&
            name.find('/', c.prefix.size()) == std::string::npos)
          counts.want(name);
    counts.countAll();
  }
  const int status = printSummary(reporter, instructions ? &counts : nullptr);
  benchmark::Shutdown();
  return status;
}
