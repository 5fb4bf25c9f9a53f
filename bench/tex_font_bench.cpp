// The math fonts of the TeX library (build in Release). Latin Modern Math at its first use
// in the process (the built-in file read, the font parsed, its MATH constants read), and
// the same from its bytes again and again; the outlines and exact bounds of all 4,802
// glyphs from a freshly parsed font; a cached `metrics` and `glyph` look-up. The peer is
// fontTools (Debian's python3-fonttools): bench/tex_font_peer.py opens the same file and
// draws every glyph through a BoundsPen, best of three fresh passes, reported as manual
// time beside ours. Without fontTools that row says so and reports nothing.
#include <benchmark/benchmark.h>

#include "tesk_latex/font/math_font.h"
#include "tesk_latex/font/math_table.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

using namespace tesk::latex;

namespace {

const char* const latinModernFile = "/usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf";
const char* const stixMathFile = "/usr/share/fonts/opentype/stix-word/STIXMath-Regular.otf";

double readConstants(const MathFont& font) {
  double sum = 0;
  for (const QString& name : MathConstants::names()) sum += font.constant(name);
  return sum;
}

// Registered first: the process's first use of the engine's font.
void BM_LatinModernFirstUse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readConstants(MathFont::latinModern()));
  state.counters["glyphs"] = MathFont::latinModern().font().glyphCount();
}
BENCHMARK(BM_LatinModernFirstUse)->Iterations(1)->Unit(benchmark::kMillisecond);

// The built-in file read again (what first use pays for the bytes).
void BM_EmbeddedFileRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(font_detail::embeddedMathFontBytes("latin_modern_math").size());
}
BENCHMARK(BM_EmbeddedFileRead)->Unit(benchmark::kMicrosecond);

// Parsing and the constants, from bytes already in memory.
void BM_LatinModernFromBytes(benchmark::State& state) {
  const QByteArray bytes = font_detail::embeddedMathFontBytes("latin_modern_math");
  for (auto _ : state) benchmark::DoNotOptimize(readConstants(*MathFont::fromBytes(bytes)));
}
BENCHMARK(BM_LatinModernFromBytes)->Unit(benchmark::kMicrosecond);

// Every outline and its exact bounds, from a font parsed in the timed loop (no cache).
void allOutlines(benchmark::State& state, const char* name) {
  const QByteArray bytes = font_detail::embeddedMathFontBytes(name);
  int glyphs = 0;
  for (auto _ : state) {
    const auto font = OpenTypeFont::parse(bytes);
    glyphs = font->glyphCount();
    double sum = 0;
    for (int g = 0; g < glyphs; ++g) sum += font->outline(g).bounds().yMax;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["glyphs"] = glyphs;
  state.counters["us_per_glyph"] =
      benchmark::Counter(double(glyphs) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
void BM_LatinModernAllOutlinesAndBounds(benchmark::State& state) { allOutlines(state, "latin_modern_math"); }
BENCHMARK(BM_LatinModernAllOutlinesAndBounds)->Unit(benchmark::kMillisecond);
void BM_StixMathAllOutlinesAndBounds(benchmark::State& state) { allOutlines(state, "stix_math"); }
BENCHMARK(BM_StixMathAllOutlinesAndBounds)->Unit(benchmark::kMillisecond);

// The same pass by fontTools, best of three fresh passes.
void fontTools(benchmark::State& state, const char* file) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KESTROVE_SOURCE_DIR "/bench/tex_font_peer.py"),
                                               QString::fromLatin1(file), QStringLiteral("3")});
  const bool ran = p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  const QJsonObject result = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  if (!ran || !result.contains(QStringLiteral("seconds"))) {
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(5000);
    }
    state.SkipWithError("python3-fonttools did not run (bash scripts/setup.sh)");
    for (auto _ : state) {
    }
    return;
  }
  for (auto _ : state) state.SetIterationTime(result.value(QStringLiteral("seconds")).toDouble());
  state.counters["glyphs"] = result.value(QStringLiteral("glyphs")).toDouble();
}
void BM_FontToolsLatinModernAllOutlinesAndBounds(benchmark::State& state) { fontTools(state, latinModernFile); }
BENCHMARK(BM_FontToolsLatinModernAllOutlinesAndBounds)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_FontToolsStixMathAllOutlinesAndBounds(benchmark::State& state) { fontTools(state, stixMathFile); }
BENCHMARK(BM_FontToolsStixMathAllOutlinesAndBounds)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Cached look-ups, over a handful of glyphs and code points already asked for once.
void BM_CachedMetrics(benchmark::State& state) {
  const MathFont& lm = MathFont::latinModern();
  const int glyphs[8] = {9, 18, 19, 1319, 1427, 2504, 3060, 1858};
  for (int g : glyphs) lm.metrics(g);
  unsigned i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lm.metrics(glyphs[i++ & 7]).advance);
}
BENCHMARK(BM_CachedMetrics)->Unit(benchmark::kNanosecond);

void BM_CachedGlyph(benchmark::State& state) {
  const MathFont& lm = MathFont::latinModern();
  const char32_t codePoints[8] = {U'(', U'1', U'2', U'x', 0x2211, 0x2192, 0x1D453, 0x0259};
  for (char32_t cp : codePoints) lm.glyph(cp);
  unsigned i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lm.glyph(codePoints[i++ & 7]));
}
BENCHMARK(BM_CachedGlyph)->Unit(benchmark::kNanosecond);

void BM_CachedOutline(benchmark::State& state) {
  const MathFont& lm = MathFont::latinModern();
  const int glyphs[8] = {9, 18, 19, 1319, 1427, 2504, 3060, 1858};
  for (int g : glyphs) lm.outline(g).bounds();
  unsigned i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lm.outline(glyphs[i++ & 7]).bounds().yMax);
}
BENCHMARK(BM_CachedOutline)->Unit(benchmark::kNanosecond);

}  // namespace
