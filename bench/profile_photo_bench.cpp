// Shrinking a picked profile photo: a 4000 × 3000 camera JPEG to the stored 256 × 192 PNG,
// as ProfileService::shrinkPhoto does on the thread pool.
#include "features/profile/services/profile_service.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace {

// The gradient covers every pixel, which a new QImage leaves uninitialised, and 4,000 random
// ellipses with radii of 0 to 79 add edges and colours, so the JPEG has detail to decode.
QByteArray cameraJpeg() {
  QImage image(4000, 3000, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 4000, 3000);
  g.setColorAt(0, QColor(30, 60, 120));
  g.setColorAt(1, QColor(230, 140, 40));
  p.fillRect(image.rect(), g);
  // The fixed seed draws the same ellipses on each run, so timings compare like with like.
  QRandomGenerator random(11);
  for (int i = 0; i < 4000; ++i) {
    p.setBrush(QColor::fromRgb(random.generate()));
    p.drawEllipse(QPointF(random.bounded(4000), random.bounded(3000)), random.bounded(80), random.bounded(80));
  }
  // Painting must end before the image is saved.
  p.end();
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  image.save(&b, "JPEG", 90);
  return out;
}

void BM_ShrinkCameraJpeg(benchmark::State& state) {
  // Google Benchmark may call this function several times to settle the iteration count; the
  // static keeps the encoding to one run, outside the timed loop.
  static const QByteArray jpeg = cameraJpeg();
  for (auto _ : state) benchmark::DoNotOptimize(ProfileService::shrinkPhotoNow(jpeg));
  state.counters["input_MB"] = jpeg.size() / 1e6;
}
BENCHMARK(BM_ShrinkCameraJpeg)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
