// The math view: a 1920 × 1080 page of 50 corpus formulas painted from outlines, with glyphs
// as text from the font copy, and from the recorded pictures; the same glyph count of plain
// Latin Modern Roman through QTextLayout as the lower bound; spoken descriptions of the
// corpus; deep selection units of a 30,000-symbol formula; the Latin Modern Math copy; and
// (before all of these, in a cold process) the first formula on screen.
#include <benchmark/benchmark.h>

#include "tesk_latex/font/math_font.h"
#include "tesk_latex/formula_corpus.h"
#include "tesk_latex/layout/hit_test.h"
#include "tesk_latex/output/speech.h"
#include "tesk_latex/parse.h"
#include "tesk_latex_view/engine_font.h"
#include "tesk_latex_view/font_copy.h"
#include "tesk_latex_view/math_cache.h"
#include "tesk_latex_view/math_widget.h"
#include "tesk_latex_view/painter.h"
#include "tesk_latex_view/render_math.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

#include <cstdio>

using namespace tesk::latex;
using namespace tesk::latex::view;

namespace {

constexpr double fontSize = 20;

struct Page {
  std::vector<std::unique_ptr<RenderMath>> renders;
  std::vector<QPointF> at;
  int glyphs = 0;
};

Page& page() {
  static Page p = [] {
    Page pg;
    LayoutOptions o;
    o.displayMode = true;
    double y = 10, x = 4;
    for (const QString& tex : test::formulaCorpus(50, 4242)) {
      auto r = std::make_unique<RenderMath>();
      auto result = MathCache::parse(tex, ParseOptions::mathView());
      r->setResult(result);
      r->setMathLayout(MathCache::prepared(result, o, MathTextFonts::defaults())->layoutAt());
      r->setFontSize(fontSize);
      r->setPainter(MathCache::painterFor(MathTextFonts::defaults()));
      r->performLayout(QSizeF(940, 1e6));
      for (const auto& i : r->mathLayout()->items())
        pg.glyphs += i->kind == ItemKind::glyph  ? 1
                     : i->kind == ItemKind::text ? int(static_cast<const TextItem&>(*i).text.size())
                                                 : 0;
      // Three columns, so that every formula lies on the page (the widest is about 640 px):
      // with two, the last few fell beyond its right edge and cost nothing to draw.
      if (y + r->size().height() > 1070) {
        y = 10;
        x += 638;
      }
      pg.at.emplace_back(x, y);
      y += r->size().height() + 4;
      pg.renders.push_back(std::move(r));
    }
    return pg;
  }();
  return p;
}

// Pixels not left white: the ink the page's glyphs blend, which (more than their count) sets
// the cost of drawing them.
int inked(const QImage& im) {
  int n = 0;
  for (int y = 0; y < im.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(im.constScanLine(y));
    for (int x = 0; x < im.width(); ++x) n += row[x] != 0xFFFFFFFFu;
  }
  return n;
}

void paintItems(benchmark::State& state, bool glyphText) {
  Page& pg = page();
  auto painter = std::make_shared<MathPainter>(MathCache::shaperFor(MathTextFonts::defaults()));
  painter->setGlyphTextEnabled(glyphText);
  QImage im(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    im.fill(Qt::white);
    QPainter p(&im);
    for (size_t i = 0; i < pg.renders.size(); ++i)
      painter->paint(p, pg.at[i] + pg.renders[i]->origin(), pg.renders[i]->mathLayout()->items(), Qt::black, 1, 0,
                     fontSize);
  }
  state.counters["glyphs"] = pg.glyphs;
  state.counters["inked"] = inked(im);
}

void BM_PageFromOutlines(benchmark::State& state) { paintItems(state, false); }
BENCHMARK(BM_PageFromOutlines)->Unit(benchmark::kMillisecond);

void BM_PageWithGlyphText(benchmark::State& state) { paintItems(state, true); }
BENCHMARK(BM_PageWithGlyphText)->Unit(benchmark::kMillisecond);

void BM_PageFromPictures(benchmark::State& state) {
  Page& pg = page();
  QImage im(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    im.fill(Qt::white);
    QPainter p(&im);
    for (size_t i = 0; i < pg.renders.size(); ++i) pg.renders[i]->paint(p, pg.at[i]);
  }
}
BENCHMARK(BM_PageFromPictures)->Unit(benchmark::kMillisecond);

void BM_PlainLatinModernLowerBound(benchmark::State& state) {
  Page& pg = page();
  // Lines of ordinary text, as many glyphs as the page holds, laid out once.
  std::vector<std::unique_ptr<QTextLayout>> lines;
  const QFont font = MathTextFonts::defaults().fontFor({}, int(fontSize));
  int left = pg.glyphs;
  while (left > 0) {
    const int n = std::min(left, 80);
    auto l = std::make_unique<QTextLayout>(QString(n, QLatin1Char('x')), font);
    l->beginLayout();
    l->createLine().setLineWidth(1e6);
    l->endLayout();
    lines.push_back(std::move(l));
    left -= n;
  }
  QImage im(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    im.fill(Qt::white);
    QPainter p(&im);
    p.setPen(Qt::black);
    double y = 0;
    for (auto& l : lines) {
      l->draw(&p, QPointF(10, y));
      y = y > 1040 ? 0 : y + 22;
    }
  }
  state.counters["inked"] = inked(im);
}
BENCHMARK(BM_PlainLatinModernLowerBound)->Unit(benchmark::kMillisecond);

void BM_SpeechOverCorpus(benchmark::State& state) {
  std::vector<std::shared_ptr<const ParseResult>> results;
  for (const QString& tex : test::formulaCorpus())
    results.push_back(std::make_shared<const ParseResult>(parseLatex(tex, ParseOptions::mathView())));
  for (auto _ : state)
    for (const auto& r : results) benchmark::DoNotOptimize(toSpeech(*r));
  state.counters["formulas"] = double(results.size());
}
BENCHMARK(BM_SpeechOverCorpus)->Unit(benchmark::kMillisecond);

void BM_DeepUnitsOf30000Symbols(benchmark::State& state) {
  QString tex;
  for (int i = 0; i < 6000; ++i) tex += QStringLiteral("x+\\frac{a}{b}-");  // 30,000 symbols
  ParseOptions o = ParseOptions::mathView();
  o.maxNodes = 10'000'000;
  o.maxTokens = 10'000'000;
  LayoutOptions lo;
  lo.displayMode = true;
  auto shared = std::make_shared<const ParseResult>(parseLatex(tex, o));
  auto layout = prepareFormula(shared, lo, MathCache::shaperFor(MathTextFonts::defaults()))->layoutAt();
  for (auto _ : state) benchmark::DoNotOptimize(deepSelectionUnits(*shared, *layout));
  state.counters["items"] = double(layout->items().size());
}
BENCHMARK(BM_DeepUnitsOf30000Symbols)->Unit(benchmark::kMillisecond);

// A self-calling macro: every one of its thousands of items lies inside the same few
// top-level nodes. Selecting in it must grow with the items, not items × nodes.
void BM_TopUnitsOfASelfCallingMacro(benchmark::State& state) {
  const QString tex = QStringLiteral("\\def\\a{") + QString(int(state.range(0)), u'x') + QStringLiteral("\\a}\\a");
  ParseOptions o = ParseOptions::mathView();
  LayoutOptions lo;
  lo.displayMode = true;
  auto shared = std::make_shared<const ParseResult>(parseLatex(tex, o));
  auto layout = prepareFormula(shared, lo, MathCache::shaperFor(MathTextFonts::defaults()))->layoutAt();
  for (auto _ : state) benchmark::DoNotOptimize(selectionUnits(*shared, *layout));
  state.counters["items"] = double(layout->items().size());
}
BENCHMARK(BM_TopUnitsOfASelfCallingMacro)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_LatinModernMathCopy(benchmark::State& state) {
  const auto request = FontCopyRequest::of(MathFont::latinModern().font());
  for (auto _ : state) benchmark::DoNotOptimize(buildFontCopy(*request));
  state.counters["bytes"] = double(request->bytes.size());
}
BENCHMARK(BM_LatinModernMathCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  {
    // Cold: the fonts decoded, the first parse, layout and paint of the process.
    QElapsedTimer t;
    t.start();
    Math m(QStringLiteral("\\text{KMW} = \\frac{\\text{SIDPP}}{0.052 \\times \\text{TVD}} + \\text{OMW}"));
    m.resize(m.sizeHint());
    QImage im(m.size(), QImage::Format_ARGB32_Premultiplied);
    m.render(&im);
    std::printf("first formula on screen, cold: %.1f ms\n", t.nsecsElapsed() / 1e6);
  }
  // The glyph-text runs need the copy registered.
  EngineFont& e = EngineFont::of(MathFont::latinModern());
  if (!QTest::qWaitFor([&] { return e.finished(); }, 10000)) std::printf("(the font copy did not finish in 10 s)\n");
  std::printf("Latin Modern Math copy ready: %s; page glyphs: %d\n", e.ready() ? "yes" : "no", page().glyphs);
  for (size_t i = 0; i < page().renders.size(); ++i) {
    const QRectF box(page().at[i], page().renders[i]->size());
    if (!QRectF(0, 0, 1920, 1080).contains(box))
      std::printf("formula %zu lies beyond the page: %.0f,%.0f %.0f x %.0f\n", i, box.x(), box.y(), box.width(),
                  box.height());
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  page().renders.clear();  // the recorded pictures go before the application
  return 0;
}
