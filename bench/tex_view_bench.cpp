// The math view: a 1920 × 1080 page of 50 corpus formulas painted from outlines, with glyphs
// as text from the font copy, and from the recorded pictures; the same glyph count of plain
// Latin Modern Roman through QTextLayout as the lower bound; spoken descriptions of the
// corpus; deep selection units of a 30,000-symbol formula; the Latin Modern Math copy; and
// (before all of these, in a cold process) the first formula on screen.
//
// Before the benchmarks, the peak memory of painting formulas far larger than a screen in
// 800 × 600 parts, as a scrolled view shows them: a rule of TeX's largest size (clamped by
// the chat's parse options, and not), a sum of 6,000 terms, 1,000 aligned rows, and several of
// them in one reply. Each case runs in a child process of its own (peak memory is per
// process): its resident memory above what it held before the first paint ("above_MiB"),
// its whole peak ("peak_MiB"), and the time of all its parts. Then the time the error view of
// a formula the parser stops takes to size itself (its first sizeHint()), a megabyte of
// "x+" and a 200 × 200 matrix, beside a word-wrapped label of the whole source.
//
//   build-rel/bench/tex_view_bench                  (all)
//   build-rel/bench/tex_view_bench --paint-case=sum (one memory case, in this process)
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
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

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

// Formulas past any screen, and what painting them in parts costs.
QString sumOf(int terms) {
  QString tex;
  for (int i = 1; i <= terms; ++i) tex += QStringLiteral("a_{%1}+").arg(i);
  return tex + QStringLiteral("z");
}

QString alignedRows(int rows) {
  QString tex = QStringLiteral("\\begin{aligned}");
  for (int i = 1; i <= rows; ++i) tex += QStringLiteral("x_{%1} &= a_{%1} + b_{%1} \\\\").arg(i);
  return tex + QStringLiteral("\\end{aligned}");
}

const QString largestRule = QStringLiteral("\\rule{16383pt}{16383pt}");

qint64 statusKib(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toLongLong();
  return -1;
}

Math* formula(const QString& tex, bool chatOptions, QWidget* parent = nullptr) {
  auto* m = new Math(tex, parent);
  if (!chatOptions) m->setParseOptions(ParseOptions::mathView());  // sizes up to TeX's own largest
  m->setTextStyle({20.0, QColor(Qt::black)});
  m->resize(m->sizeHint());
  return m;
}

// The 800 × 600 parts a scrolled view shows of a widget: down its height and along its width
// at every step of a part, or along the diagonal for one large both ways.
std::vector<QPoint> partsOf(QSize size, bool diagonal) {
  std::vector<QPoint> at;
  const int xs = std::max(1, (size.width() + 799) / 800), ys = std::max(1, (size.height() + 599) / 600);
  if (diagonal) {
    for (int i = 0; i < std::max(xs, ys); ++i) at.emplace_back(std::min(i, xs - 1) * 800, std::min(i, ys - 1) * 600);
  } else {
    for (int y = 0; y < ys; ++y)
      for (int x = 0; x < xs; ++x) at.emplace_back(x * 800, y * 600);
  }
  return at;
}

// One case: the widgets made and laid out, then every part painted; the figures printed.
int paintCase(const QString& name) {
  // The font copy first, so that glyphs are drawn as text, as on screen.
  EngineFont& e = EngineFont::of(MathFont::latinModern());
  (void)QTest::qWaitFor([&] { return e.finished(); }, 10000);
  QWidget column;
  auto* rows = new QVBoxLayout(&column);
  rows->setSpacing(8);
  bool diagonal = false;
  if (name == QLatin1String("rule-chat")) {
    rows->addWidget(formula(largestRule, true));
    diagonal = true;
  } else if (name == QLatin1String("rule")) {
    rows->addWidget(formula(largestRule, false));
    diagonal = true;
  } else if (name == QLatin1String("sum")) {
    rows->addWidget(formula(sumOf(6000), true));
  } else if (name == QLatin1String("aligned")) {
    rows->addWidget(formula(alignedRows(1000), true));
  } else if (name == QLatin1String("reply")) {
    // One reply with several: two of the largest rules, the sum, the rows and some text.
    rows->addWidget(new QLabel(QStringLiteral("The figures, as asked:")));
    rows->addWidget(formula(largestRule, false));
    rows->addWidget(formula(sumOf(6000), true));
    rows->addWidget(formula(alignedRows(1000), true));
    rows->addWidget(formula(largestRule, true));
  } else {
    std::fprintf(stderr, "no case %s\n", qPrintable(name));
    return 2;
  }
  column.resize(column.sizeHint());
  rows->activate();  // the formulas placed, as when shown
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");  // the peak starts again from here
  clear.close();
  const qint64 before = statusKib("VmRSS:");
  QImage part(800, 600, QImage::Format_ARGB32_Premultiplied);
  std::vector<QPoint> places;
  if (name == QLatin1String("reply")) {
    // Down the whole reply, then along each formula wider than the view, at its height.
    for (const QPoint& p : partsOf(QSize(800, column.height()), false)) places.push_back(p);
    for (const Math* m : column.findChildren<Math*>())
      for (const QPoint& p : partsOf(QSize(m->sizeHint().width(), 600), m->sizeHint().height() > 600))
        places.emplace_back(p.x(), m->y() + p.y());
  } else {
    places = partsOf(column.size(), diagonal);
  }
  QElapsedTimer t;
  t.start();
  // Parts with ink: every one shows some of a formula (the text, a term, a row or the rule).
  qint64 inked = 0;
  for (const QPoint& p : places) {
    part.fill(Qt::white);
    column.render(&part, QPoint(), QRegion(QRect(p, part.size())), QWidget::DrawChildren);
    bool any = false;
    for (int y = 0; y < part.height() && !any; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(part.constScanLine(y));
      for (int x = 0; x < part.width() && !any; ++x) any = row[x] != 0xFFFFFFFFu;
    }
    inked += any;
  }
  const double ms = t.nsecsElapsed() / 1e6;
  const qint64 peak = statusKib("VmHWM:");
  std::printf("case=%s size=%dx%d parts=%zu inked=%lld above_MiB=%.1f peak_MiB=%.1f ms=%.0f\n", qPrintable(name),
              column.width(), column.height(), places.size(), static_cast<long long>(inked), (peak - before) / 1024.0,
              peak / 1024.0, ms);
  return 0;
}

void paintMemoryCases() {
  std::printf("Painting formulas past any screen in 800 x 600 parts (each case in a process of its own):\n");
  for (const char* name : {"rule-chat", "rule", "sum", "aligned", "reply"}) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--paint-case=") + QLatin1String(name)});
    if (!child.waitForFinished(600000)) {
      std::printf("  %s: did not finish\n", name);
      continue;
    }
    const QByteArray out = child.readAllStandardOutput().trimmed();
    std::printf("  %s\n", out.isEmpty() ? "— (the case printed nothing: it failed)" : out.constData());
  }
}

// The error view of a formula the parser stops: its first size. The parse is cached by the
// view's parse cache, so each new widget costs its error view alone.
QString megabyteOfTerms() {
  QString tex;
  while (tex.size() < 1'000'000) tex += QStringLiteral("x+");
  return tex;
}

QString matrix200() {
  QString tex = QStringLiteral("\\begin{pmatrix}");
  for (int r = 0; r < 200; ++r) {
    for (int c = 0; c < 200; ++c) tex += c ? QStringLiteral("&%1").arg(c) : QString::number(r);
    tex += QStringLiteral("\\\\\n");
  }
  return tex + QStringLiteral("\\end{pmatrix}");
}

const QString& errorSource(int which) {
  static const QString sources[] = {megabyteOfTerms(), matrix200()};
  return sources[which];
}

void BM_ErrorViewFirstSize(benchmark::State& state) {
  const QString& tex = errorSource(int(state.range(0)));
  { Math warm(tex); }  // parsed once, into the cache
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<Math>(tex);
    state.ResumeTiming();
    benchmark::DoNotOptimize(m->sizeHint());
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
  state.counters["source_chars"] = double(tex.size());
}
BENCHMARK(BM_ErrorViewFirstSize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the error view was: one word-wrapped label of the whole source.
void BM_WholeSourceLabelFirstSize(benchmark::State& state) {
  const QString& tex = errorSource(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto l = std::make_unique<QLabel>(tex);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    state.ResumeTiming();
    benchmark::DoNotOptimize(l->sizeHint());
    state.PauseTiming();
    l.reset();
    state.ResumeTiming();
  }
  state.counters["source_chars"] = double(tex.size());
}
BENCHMARK(BM_WholeSourceLabelFirstSize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]).startsWith("--paint-case=")) return paintCase(QString::fromLatin1(argv[i] + 13));
  paintMemoryCases();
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
