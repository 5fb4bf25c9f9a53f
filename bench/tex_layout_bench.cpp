// Math layout: the parser's formula corpus prepared and laid out with a warm shaper, the
// first layout of a process (fonts decoded, tables built) apart, the tall-delimiter case
// that runs into the item budget, and rows of growing length (linear).
#include <benchmark/benchmark.h>

#include "tesk_latex/formula_corpus.h"
#include "tesk_latex/layout/engine.h"
#include "tesk_latex/layout/hyphenation.h"
#include "tesk_latex/layout/line_breaks.h"
#include "tesk_latex/parse.h"

#include <QHash>

#include <memory>
#include <vector>

using namespace tesk::latex;

namespace {

// Fixed metrics, cached per (text, font) like the view's shaper.
class CachingShaper final : public TextShaper {
 public:
  ShapedText shape(const QString& text, const TextFont& font) override {
    const auto key = qMakePair(text, font.toString());
    const auto it = cache_.constFind(key);
    if (it != cache_.cend()) return *it;
    const ShapedText s{text.size() * 0.5, 0.7, 0.2, true};
    cache_.insert(key, s);
    return s;
  }

 private:
  QHash<QPair<QString, QString>, ShapedText> cache_;
};

std::vector<std::shared_ptr<const ParseResult>> parsed(const std::vector<QString>& texts) {
  std::vector<std::shared_ptr<const ParseResult>> out;
  for (const QString& t : texts)
    out.push_back(std::make_shared<const ParseResult>(parseLatex(t, ParseOptions::mathView())));
  return out;
}

LayoutOptions display() {
  LayoutOptions o;
  o.displayMode = true;
  return o;
}

// Registered first so that it runs first: the one layout that decodes the fonts.
void BM_FirstUse(benchmark::State& state) {
  const auto r = parsed({QStringLiteral("\\frac{1}{2} + \\sqrt{x} = \\left(\\sum_{i} y_i^2\\right)")});
  for (auto _ : state) {
    auto shaper = std::make_shared<CachingShaper>();
    benchmark::DoNotOptimize(prepareFormula(r.front(), display(), shaper)->layoutAt());
  }
}
BENCHMARK(BM_FirstUse)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Corpus(benchmark::State& state) {
  const auto results = parsed(test::formulaCorpus(1500));
  auto shaper = std::make_shared<CachingShaper>();
  for (const auto& r : results) prepareFormula(r, display(), shaper)->layoutAt();  // warm the shaper
  for (auto _ : state)
    for (const auto& r : results) benchmark::DoNotOptimize(prepareFormula(r, display(), shaper)->layoutAt());
  state.SetItemsProcessed(state.iterations() * int64_t(results.size()));
}
BENCHMARK(BM_Corpus)->Unit(benchmark::kMillisecond);

void BM_TallDelimiters(benchmark::State& state) {
  QString tex;
  for (int i = 0; i < 3000; ++i) tex += QStringLiteral("\\left(\\rule{1pt}{16000pt}\\right)");
  const auto r = parsed({tex});
  auto shaper = std::make_shared<CachingShaper>();
  for (auto _ : state) benchmark::DoNotOptimize(prepareFormula(r.front(), display(), shaper)->layoutAt());
}
BENCHMARK(BM_TallDelimiters)->Unit(benchmark::kMillisecond);

void BM_RowLength(benchmark::State& state) {
  QString tex;
  while (tex.size() < state.range(0)) tex += QStringLiteral("a+\\frac{x}{2}-");
  const auto r = parsed({tex});
  auto shaper = std::make_shared<CachingShaper>();
  for (auto _ : state) benchmark::DoNotOptimize(prepareFormula(r.front(), display(), shaper)->layoutAt());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RowLength)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// One whole layout, the layout let go again included; a function of its own so that an
// instruction profiler can count it alone (valgrind --tool=callgrind --toggle-collect=*layOutOnce*,
// with BM_FirstUse run first so that the fonts are decoded outside it).
[[gnu::noinline]] void layOutOnce(const std::shared_ptr<const ParseResult>& r,
                                  const std::shared_ptr<CachingShaper>& shaper) {
  benchmark::DoNotOptimize(prepareFormula(r, display(), shaper)->layoutAt());
}

// One formula laid out per iteration, parsed once.
void layOutEach(benchmark::State& state, const QString& tex) {
  const auto r = parsed({tex});
  auto shaper = std::make_shared<CachingShaper>();
  for (auto _ : state) layOutOnce(r.front(), shaper);
}

// A 200 × 10 pmatrix (≤ 10 ms).
void BM_Pmatrix200x10(benchmark::State& state) {
  QString tex = QStringLiteral("\\begin{pmatrix}");
  for (int r = 0; r < 200; ++r) {
    for (int c = 0; c < 10; ++c)
      tex += (c ? QStringLiteral("&a_{%1}").arg(r * 10 + c) : QStringLiteral("x^%1").arg(r % 10));
    tex += QStringLiteral("\\\\");
  }
  layOutEach(state, tex + QStringLiteral("\\end{pmatrix}"));
}
BENCHMARK(BM_Pmatrix200x10)->Unit(benchmark::kMillisecond);

// An align of 1,000 numbered rows (≤ 30 ms).
void BM_Align1000(benchmark::State& state) {
  QString tex = QStringLiteral("\\begin{align}");
  for (int r = 0; r < 1000; ++r) tex += QStringLiteral("f_{%1}(x) &= \\frac{x}{%1} + y\\\\").arg(r);
  layOutEach(state, tex + QStringLiteral("\\end{align}"));
}
BENCHMARK(BM_Align1000)->Unit(benchmark::kMillisecond);

// A justified paragraph cell of 1,000 words (≤ 20 ms).
void BM_Paragraph1000(benchmark::State& state) {
  QString words;
  const QStringList pool =
      QStringLiteral("the circulating pressure of drilling fluid rises when annulus loads with cuttings")
          .split(QLatin1Char(' '));
  for (int i = 0; i < 1000; ++i) words += pool[i % pool.size()] + QLatin1Char(' ');
  layOutEach(state, QStringLiteral("\\begin{array}{p{30em}}%1\\end{array}").arg(words));
}
BENCHMARK(BM_Paragraph1000)->Unit(benchmark::kMillisecond);

// Hyphenating English words of a paragraph, the tables built before timing (≤ 2 µs a word).
void BM_Hyphenation(benchmark::State& state) {
  const QStringList words =
      QStringLiteral(
          "the circulating pressure of the drilling fluid rises when the annulus loads with cuttings and the "
          "hydrostatic column of mud weighs against formation pressure; a kick is detected by comparing pit "
          "volumes, flow rates and standpipe readings, and the well is shut in before the influx migrates "
          "upward through the wellbore toward the blowout preventer stack")
          .split(QLatin1Char(' '));
  hyphenationPoints(u"warming");
  for (auto _ : state)
    for (const QString& w : words) benchmark::DoNotOptimize(hyphenationPoints(w));
  state.SetItemsProcessed(state.iterations() * words.size());
}
BENCHMARK(BM_Hyphenation)->Unit(benchmark::kMicrosecond);

// Line-break opportunities of 100 KB of mixed text (≤ 5 ms).
void BM_LineBreaks(benchmark::State& state) {
  const QString unit = QString::fromUtf8(
      "The mud weight (12.5 ppg) holds the well; 中文 and \u0627\u0644\u0639\u0631\u0628\u064a\u0629 words, "
      "e\u0301t\u00e9\u2014done.\n");
  QString text;
  while (text.size() < 100 * 1024) text += unit;
  for (auto _ : state) benchmark::DoNotOptimize(lineBreaks(text));
  state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_LineBreaks)->Unit(benchmark::kMillisecond);

// A tikz-cd diagram of 30 bent, crossing, labelled arrows over a 4 × 4 grid (≤ 5 ms).
void BM_TikzCd(benchmark::State& state) {
  QString tex = QStringLiteral("\\begin{tikzcd}");
  int arrows = 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (j > 0) tex += QLatin1Char('&');
      tex += QStringLiteral("X_{%1%2}").arg(i).arg(j);
      // Two arrows from each cell, in the first two directions that stay in the grid.
      QStringList dirs;
      if (i < 3 && j < 3) dirs << QStringLiteral("dr");
      if (i > 0 && j < 3) dirs << QStringLiteral("ur");
      if (j < 3) dirs << QStringLiteral("r");
      if (i < 3) dirs << QStringLiteral("d");
      if (i < 3 && j > 0) dirs << QStringLiteral("dl");
      for (int k = 0; k < 2 && k < dirs.size() && arrows < 30; ++k) {
        tex += QStringLiteral("\\arrow[%1, bend left=%2, crossing over, \"f_{%3}\"%4]")
                   .arg(dirs[k])
                   .arg(10 + 5 * k)
                   .arg(arrows)
                   .arg(k ? QStringLiteral("'") : QString());
        ++arrows;
      }
    }
    tex += QStringLiteral("\\\\");
  }
  tex += QStringLiteral("\\end{tikzcd}");
  const auto r = parsed({tex});
  auto shaper = std::make_shared<CachingShaper>();
  for (auto _ : state) layOutOnce(r.front(), shaper);
  state.SetLabel(std::to_string(arrows) + " arrows");
}
BENCHMARK(BM_TikzCd)->Unit(benchmark::kMillisecond);

// The hostile arrays, one figure each (≤ 100 ms), parsed once and laid out per iteration.
QString hostileArray(int which) {
  auto repeated = [](const QString& s, int n) { return s.repeated(n); };
  switch (which) {
    case 0:
      return QStringLiteral("\\begin{matrix}") +
             repeated(repeated(QStringLiteral("x&"), 99) + QStringLiteral("x\\\\"), 1000) +
             QStringLiteral("\\end{matrix}");
    case 1:
      return QStringLiteral(
          "\\begin{array}{cc}\\multicolumn{2147483647}{c}{x}&\\multirow{-2147483648}{*}{y}\\\\a&\\multirow{2147483647}{"
          "*}{b}\\end{array}");
    case 2: return QStringLiteral("\\begin{array}{cc}\\cline{0-1000000000}\\cmidrule{1000000000-0}a&b\\end{array}");
    case 3:
      return QStringLiteral("\\begin{align}\\cline{1-2}\\intertext{a}\\\\\\cmidrule{2-3}\\intertext{b}\\end{align}");
    case 4:
      return QStringLiteral("\\begin{array}{p{1600em}}") + repeated(QStringLiteral("word "), 100000) +
             QStringLiteral("\\end{array}");
    case 6:
      return QStringLiteral(
          "\\begin{tikzcd}A\\arrow[l,\"f\"]\\arrow[u]\\arrow[rrrr]\\arrow[to=0-0]\\arrow[to=99999999999999999999-3]"
          "\\arrow[from=-5-2]&B\\end{tikzcd}");
    case 7:
      return QStringLiteral(
          "\\begin{tikzcd}[row sep=1638em]A\\arrow[d,dashed,\"f\" description]\\arrow[dr,dotted,bend left,\"g\" "
          "description]"
          "\\arrow[d,Rightarrow,shift left=1638em,\"h\" description]&B\\arrow[dl,crossing over]\\\\C&D\\end{tikzcd}");
    case 8:
      return QStringLiteral("\\begin{tikzcd}A") +
             repeated(QStringLiteral("\\arrow[dr,bend left=20,crossing over,\"f\" description]"), 5000) +
             QStringLiteral("&B\\\\C") +
             repeated(QStringLiteral("\\arrow[ur,bend right=20,crossing over,\"g\"]"), 5000) +
             QStringLiteral("&D\\end{tikzcd}");
    case 9:
      return QStringLiteral("\\begin{array}{p{2em}}") + repeated(QStringLiteral("word "), 100000) +
             QStringLiteral("\\end{array}");
    case 5: {
      QString tex = QStringLiteral("\\begin{array}{l}");
      for (int i = 0; i < 3000; ++i) tex += QStringLiteral("\\dotfill\\\\");
      return tex + QStringLiteral("\\rule{1000em}{0.1em}\\end{array}");
    }
  }
  return {};
}

void BM_HostileArray(benchmark::State& state) {
  static const char* const names[] = {"100,000 cells",
                                      "huge spans",
                                      "rules at columns 0 and 10^9",
                                      "only ranged intertext rows",
                                      "p{1600em} cell of 100,000 words",
                                      "dot leaders in 3,000 cells",
                                      "tikz-cd arrows outside the grid or to their own cell",
                                      "tikz-cd rows 1638 em apart",
                                      "10,000 bent crossing tikz-cd arrows",
                                      "p{2em} cell of 100,000 words (a line each)"};
  state.SetLabel(names[state.range(0)]);
  // With room for every cell: under the view's node limit the 100,000 cells would stop in
  // the parser and the layout would only show the source.
  ParseOptions o = ParseOptions::mathView();
  o.maxNodes = 10'000'000;
  o.maxTokens = 10'000'000;
  o.maxExpand = 10'000'000;
  const auto r = std::make_shared<const ParseResult>(parseLatex(hostileArray(int(state.range(0))), o));
  auto shaper = std::make_shared<CachingShaper>();
  for (auto _ : state) layOutOnce(r, shaper);
}
BENCHMARK(BM_HostileArray)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace
