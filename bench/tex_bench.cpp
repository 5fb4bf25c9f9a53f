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

using namespace tesk::latex;

namespace {

// Registered first: the fallback layer's first build (the package table, the physics and
// derivative maps and the fallback's own entries), once.
void BM_FallbackFirstUse(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(fallbackMacros().names.size());
    state.counters["names"] = double(fallbackMacros().names.size());
}
BENCHMARK(BM_FallbackFirstUse)->Iterations(1)->Unit(benchmark::kMillisecond);

// Registered next so that it is the process's first parse: what building the shared
// tables (symbols, built-in macros, command table, known names) costs, once.
void BM_ParseFirstUse(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(parseLatex(QStringLiteral("x")));
}
BENCHMARK(BM_ParseFirstUse)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ParseEmpty(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(parseLatex(QString()));
}
BENCHMARK(BM_ParseEmpty)->Unit(benchmark::kMicrosecond);

ParseOptions physicsOn()
{
    ParseOptions o;
    o.extensions.insert(LatexExtension::physics);
    return o;
}

// One parse per formula of the reply corpus with its multi-line formulas, its SI quantities
// (the app's options) and its physics formulas (physics on); the limits are per parse.
void BM_ParseCorpus(benchmark::State &state)
{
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
    for (const std::vector<QString> *set : {static_cast<const std::vector<QString> *>(&corpus), &physics})
        for (const QString &f : *set) {
            bytes += f.size();
            tokens += qint64(tokenize(f).size());
        }
    for (auto _ : state) {
        for (const QString &f : corpus) benchmark::DoNotOptimize(parseLatex(f, app));
        for (const QString &f : physics) benchmark::DoNotOptimize(parseLatex(f, phys));
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["formulas"] = double(corpus.size() + physics.size());
    state.counters["KB"] = double(bytes) / 1024;
    state.counters["ns_per_token"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);

// The package formulas alone: 0 the SI quantities, 1 the physics formulas, 2 reactions,
// 3 derivatives, intervals and colours.
void BM_ParsePackages(benchmark::State &state)
{
    const int which = int(state.range(0));
    const bool phys = which == 1;
    const std::vector<QString> corpus = which == 0 ? test::siCorpus() : which == 1 ? test::physicsCorpus() : which == 2 ? test::chemistryCorpus() : test::packageCorpus();
    const ParseOptions options = phys ? physicsOn() : ParseOptions();
    const char *const labels[] = {"SI quantities", "physics formulas", "reactions", "derivatives, intervals, colours"};
    state.SetLabel(labels[which]);
    qint64 bytes = 0;
    for (const QString &f : corpus) bytes += f.size();
    for (auto _ : state)
        for (const QString &f : corpus) benchmark::DoNotOptimize(parseLatex(f, options));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["per_formula_us"] = benchmark::Counter(double(corpus.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParsePackages)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A reaction of about n bytes: equations joined by "+" with groups, charges, states and
// labelled arrows.
QString reaction(int size)
{
    const QString unit = QStringLiteral("2[Fe(CN)6]^3- + H2O2 ->[OH-][\\Delta] 2Fe^2+ + O2 ^ + CaCO3(s) v + ");
    return unit.repeated(std::max(1, size / int(unit.size())));
}

// \ce of one reaction, parsed whole (the parse ends in the node limit past about 100 KB,
// after the conversion).
void BM_ParseCe(benchmark::State &state)
{
    const QString input = QStringLiteral("\\ce{") + reaction(int(state.range(0))) + QStringLiteral("H2O}");
    for (auto _ : state) benchmark::DoNotOptimize(parseLatex(input));
    state.counters["KB"] = double(input.size()) / 1024;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseCe)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// The conversion of \ce alone, from 10 KB to 1 MB.
void BM_CeToTex(benchmark::State &state)
{
    const QString input = reaction(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(pkg::ceeToTex(input));
    state.SetBytesProcessed(state.iterations() * input.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CeToTex)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// A hit of the per-thread cache of lexed package texts.
void BM_LexedHit(benchmark::State &state)
{
    const QString text = QStringLiteral("\\mathopen{}\\mathclose{\\left");
    pkg::lexed(text);
    for (auto _ : state) benchmark::DoNotOptimize(pkg::lexed(text));
}
BENCHMARK(BM_LexedHit)->Unit(benchmark::kNanosecond);

// The extension layer a parse asks for: the same fixed map for the same key every time.
void BM_ExtensionLayer(benchmark::State &state)
{
    const ParseOptions options;
    const MacroMap *first = extensionMacros(options).get();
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
void BM_PackageBomb(benchmark::State &state)
{
    const test::PackageBomb &b = test::packageBombs()[size_t(state.range(0))];
    state.SetLabel(b.name);
    const ParseOptions options = b.physics ? physicsOn() : ParseOptions();
    for (auto _ : state) benchmark::DoNotOptimize(parseLatex(b.input, options));
}
BENCHMARK(BM_PackageBomb)->DenseRange(0, int(test::packageBombs().size()) - 1)->Unit(benchmark::kMillisecond);

struct LimitCase {
    const char *name;
    QString input;
};

const std::vector<LimitCase> &limitCases()
{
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
        {"10,000 misspellings", [] {
             QString s;
             for (int i = 0; i < 10000; ++i) s += QStringLiteral("\\zq%1%2x ").arg(QChar(u'a' + i % 26)).arg(QChar(u'a' + (i / 26) % 26));
             return s;
         }()},
    };
    return c;
}

void BM_ParseLimit(benchmark::State &state)
{
    const LimitCase &c = limitCases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    for (auto _ : state) benchmark::DoNotOptimize(parseLatex(c.input));
}
BENCHMARK(BM_ParseLimit)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// One align of n rows like "x_1 &= y^2 \\" (10,000 rows: about 140 KB, under the atom
// limit); the time per row must stay flat from 1,000 to 10,000 rows.
void BM_ParseAlignRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QString input = QStringLiteral("\\begin{align}") + QStringLiteral("x_1 &= y^2 \\\\ ").repeated(rows) + QStringLiteral("\\end{align}");
    for (auto _ : state) benchmark::DoNotOptimize(parseLatex(input));
    state.counters["KB"] = double(input.size()) / 1024;
    state.counters["per_row"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(rows);
}
BENCHMARK(BM_ParseAlignRows)->Arg(1000)->Arg(3000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Nested repeats of a column preamble that would make 10^6 and 10^8 columns: they
// end in the token limit.
void BM_ParseColumnSpecBomb(benchmark::State &state)
{
    const QString input = state.range(0) == 0 ? QStringLiteral("\\begin{array}{*{100}{*{100}{*{100}{c}}}}a\\end{array}")
                                              : QStringLiteral("\\begin{array}{*{100}{*{100}{*{100}{*{100}{c}}}}}a\\end{array}");
    state.SetLabel(state.range(0) == 0 ? "10^6 columns" : "10^8 columns");
    for (auto _ : state) benchmark::DoNotOptimize(parseLatex(input));
}
BENCHMARK(BM_ParseColumnSpecBomb)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Hostile shapes at 10 KB, 100 KB and 1 MB; the limits stop some early, none grows faster
// than its input.
QString shape(int which, int size)
{
    auto rep = [size](const QString &u) { return u.repeated(std::max(1, size / int(u.size()))); };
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
const char *const kShapeNames[] = {"flat row", "fractions", "open braces", "closing braces", "text with ligatures", "unterminated verb",
                                   "left right pairs", "user macros"};

void BM_ParseShape(benchmark::State &state)
{
    const int which = int(state.range(0));
    const QString input = shape(which, int(state.range(1)));
    state.SetLabel(kShapeNames[which]);
    for (auto _ : state) benchmark::DoNotOptimize(parseLatex(input));
    state.SetComplexityN(state.range(1));
}
BENCHMARK(BM_ParseShape)->ArgsProduct({{0}, {10 << 10, 100 << 10, 1 << 20}})->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseShape)->ArgsProduct({{1}, {10 << 10, 100 << 10, 1 << 20}})->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseShape)->ArgsProduct({{2}, {10 << 10, 100 << 10, 1 << 20}})->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseShape)->ArgsProduct({{3}, {10 << 10, 100 << 10, 1 << 20}})->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseShape)->ArgsProduct({{4}, {10 << 10, 100 << 10, 1 << 20}})->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseShape)->ArgsProduct({{5}, {10 << 10, 100 << 10, 1 << 20}})->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseShape)->ArgsProduct({{6}, {10 << 10, 100 << 10, 1 << 20}})->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseShape)->ArgsProduct({{7}, {10 << 10, 100 << 10, 1 << 20}})->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

QString formulas(int size)
{
    const QString unit = QStringLiteral("\\frac{\\partial p}{\\partial x} = \\rho g \\sin\\theta + \\sum_{i=1}^{n} \\mu_i v_i^2 \\quad % pressure\n"
                                        "\\left( \\alpha_{k} + \\beta \\right)^{2} \\leq \\sqrt[3]{x_1 + x_2} \\text{ at } 10\\,\\mathrm{psi} \n");
    QString s;
    while (s.size() < size) s += unit;
    return s.left(size);
}

QString decomposed(int size)
{
    // Latin and Vietnamese words with their accents written as combining marks.
    const QString unit = QStringLiteral("Vie\u0323\u0302t Nam ca\u0301ch pha\u0301t a\u0301p su\u0302\u0301t e\u0301le\u0301ment gro\u0308\u00DFe "
                                        "tie\u0302\u0301ng Vie\u0323\u0302t đươ\u0300ng ho\u0300 ");
    QString s;
    while (s.size() < size) s += unit;
    return s.left(size);
}

void BM_Lex(benchmark::State &state)
{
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

void BM_NfcDecomposed(benchmark::State &state)
{
    const QString text = decomposed(100 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(toNfc(text));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_NfcDecomposed);

void BM_NfcAscii(benchmark::State &state)
{
    const QString text = formulas(100 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(toNfc(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_NfcAscii);

// A user macro expanded 900 times, each use giving ten tokens: a merged-map look-up, a
// push and a pop per produced token.
void BM_ExpandPerToken(benchmark::State &state)
{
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
    state.counters["ns_per_token"] = benchmark::Counter(double(produced), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExpandPerToken);

// originalSpan of every token span of a decomposed formula; the argument is its size.
void BM_OriginalSpans(benchmark::State &state)
{
    const int size = int(state.range(0));
    const QString input = QStringLiteral("\r\n") + decomposed(size / 2) + formulas(size / 2);
    const SourceText src(input);
    std::vector<SourceSpan> spans;
    Lexer lx(src.text());
    for (Token t = lx.next(); !t.isEof(); t = lx.next()) spans.push_back(t.span);
    for (auto _ : state) {
        int sum = 0;
        for (const SourceSpan &s : spans) sum += src.originalSpan(s).end;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_span"] = benchmark::Counter(double(spans.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OriginalSpans)->Arg(12800)->Arg(102400);

} // namespace
