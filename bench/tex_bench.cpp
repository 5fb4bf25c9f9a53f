// The TeX library's base: lexing, normalisation, macro expansion and span mapping.
// No peer program runs here (no TeX engine is installed), so figures stand alone:
// lexing 100 KB of formulas, NFC of 100 KB of decomposed Latin/Vietnamese and of ASCII,
// nanoseconds per token produced by expansion, and originalSpan of every token of a large
// formula at two sizes (the per-span cost must not grow with the size).
#include <benchmark/benchmark.h>

#include "tesk_latex/lexer/lexer.h"
#include "tesk_latex/macros/builtins.h"
#include "tesk_latex/macros/expander.h"
#include "tesk_latex/source/source_text.h"
#include "tesk_latex/source/unicode.h"

#include <QString>

using namespace tesk::latex;

namespace {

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
