// The assistant's stream readers and input helpers at their sizes of use:
//   - the engine's SSE parser and the knowledge answers' NDJSON reader over 64 MiB of
//     1 KiB events in pseudo-random pieces (1 B to 64 KiB), with the most either holds;
//   - the page count of a crafted 20 MB PDF ("/Type/Pages" over and over without a ">");
//   - the upload key (FNV-1a) of 20 MB;
//   - shrinking a 4032 x 3024 photo.
// bench/ai_stream_peer/run.sh runs BM_SseParser beside eventsource-parser 4.1.3 on the same
// bytes and pieces, checks that both read the same events (their count and the sum of their
// "seq" numbers) and prints both medians and the ratio.
//
//   build-bench/bench/ai_stream_bench --benchmark_min_time=1s

#include <benchmark/benchmark.h>

#include "core/ai/aichat_engine.h"
#include "core/ai/aichat_link.h"
#include "core/ai/assistant_answer_service.h"
#include "core/ai/pdf_input.h"
#include "core/ai/shrink_photo.h"
#include "core/utils/json.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr qsizetype kTotal = 64LL << 20;

// Event i: one object padded to 1 KiB with its framing.
QByteArray events(bool sse) {
  QByteArray all;
  all.reserve(kTotal + 2048);
  for (int i = 0; all.size() < kTotal; ++i) {
    // The engine's answer pieces, or the knowledge answer's step lines.
    QByteArray json =
        sse ? "{\"seq\":" + QByteArray::number(i) + ",\"type\":\"delta\",\"text\":\"" : QByteArray("{\"step\":\"");
    const qsizetype frame = sse ? 6 + 2 : 1;  // "data: " + "\n\n", or "\n"
    json += QByteArray(1024 - frame - json.size() - 2, 'a') + "\"}";
    all += sse ? "data: " + json + "\n\n" : json + "\n";
  }
  return all;
}

// The piece sizes both sides use: a 31-bit LCG, 1 B to 64 KiB.
std::vector<qsizetype> pieces(qsizetype total) {
  std::vector<qsizetype> out;
  std::uint32_t x = 12345;
  for (qsizetype at = 0; at < total;) {
    x = (x * 1103515245u + 12345u) & 0x7fffffffu;
    const qsizetype n = std::min<qsizetype>(total - at, 1 + x % 65536);
    out.push_back(n);
    at += n;
  }
  return out;
}

void BM_SseParser(benchmark::State& state) {
  const QByteArray body = events(true);
  const auto sizes = pieces(body.size());
  qsizetype peak = 0;
  std::size_t count = 0;
  std::int64_t seqSum = 0;
  for (auto _ : state) {
    AiChatSseParser parser;
    qsizetype at = 0;
    count = 0;
    seqSum = 0;
    for (qsizetype n : sizes) {
      // Each event's number read, as the peer reads it, so that both sides are seen to
      // have read the same events and not only as many.
      for (const Json& event : parser.add(QByteArrayView(body.constData() + at, n))) {
        seqSum += event.value("seq", std::int64_t(0));
        ++count;
      }
      peak = std::max(peak, parser.pending());
      at += n;
    }
  }
  state.SetBytesProcessed(state.iterations() * body.size());
  state.counters["events"] = double(count);
  state.counters["seq_sum"] = double(seqSum);
  state.counters["peak_pending_bytes"] = double(peak);
}
BENCHMARK(BM_SseParser)->Unit(benchmark::kMillisecond);

void BM_NdjsonLines(benchmark::State& state) {
  const QByteArray body = events(false);
  const auto sizes = pieces(body.size());
  qsizetype peak = 0;
  std::size_t count = 0;
  for (auto _ : state) {
    NdjsonLines lines;
    qsizetype at = 0;
    count = 0;
    for (qsizetype n : sizes) {
      lines.feed(QByteArrayView(body.constData() + at, n), [&](QByteArrayView line) {
        // Each line is read as the answer service reads it.
        benchmark::DoNotOptimize(AssistantAnswerService::parseStreamLine(line));
        ++count;
        return true;
      });
      peak = std::max(peak, lines.pending());
      at += n;
    }
  }
  state.SetBytesProcessed(state.iterations() * body.size());
  state.counters["lines"] = double(count);
  state.counters["peak_pending_bytes"] = double(peak);
}
BENCHMARK(BM_NdjsonLines)->Unit(benchmark::kMillisecond);

void BM_PageCountCrafted20MB(benchmark::State& state) {
  QByteArray pdf;
  while (pdf.size() < 20 * 1000 * 1000) pdf += "/Type/Pages";
  pdf += "/Count 99999999999999999999";
  for (auto _ : state) benchmark::DoNotOptimize(PdfInput::pageCount(pdf));
  state.SetBytesProcessed(state.iterations() * pdf.size());
}
BENCHMARK(BM_PageCountCrafted20MB)->Unit(benchmark::kMillisecond);

void BM_UploadKey20MB(benchmark::State& state) {
  QByteArray bytes(20 * 1000 * 1000, '\0');
  std::mt19937 random(1);
  for (char& c : bytes) c = char(random());
  for (auto _ : state) benchmark::DoNotOptimize(AiChatTurn::fingerprint(QStringLiteral("scan.pdf"), bytes));
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_UploadKey20MB)->Unit(benchmark::kMillisecond);

void BM_ShrinkPhoto4032x3024(benchmark::State& state) {
  QImage img(4032, 3024, QImage::Format_RGB32);
  std::mt19937 random(3);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) line[x] = qRgb((x / 16 + random() % 32) & 255, (y / 12) & 255, (x + y) & 255);
  }
  QByteArray jpeg;
  QBuffer b(&jpeg);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPEG", 92);
  for (auto _ : state) benchmark::DoNotOptimize(PhotoShrink::shrinkPhotoNow(jpeg));
  state.counters["input_bytes"] = double(jpeg.size());
}
BENCHMARK(BM_ShrinkPhoto4032x3024)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// What reading one event's JSON costs by itself, with each parser at hand.
void BM_EventJsonNlohmann(benchmark::State& state) {
  QByteArray json = "{\"seq\":1,\"type\":\"delta\",\"text\":\"" + QByteArray(1000, 'a') + "\"}";
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(std::string_view(json.constData(), size_t(json.size()))));
  state.SetBytesProcessed(state.iterations() * json.size());
}
BENCHMARK(BM_EventJsonNlohmann);
void BM_EventJsonQt(benchmark::State& state) {
  QByteArray json = "{\"seq\":1,\"type\":\"delta\",\"text\":\"" + QByteArray(1000, 'a') + "\"}";
  for (auto _ : state) benchmark::DoNotOptimize(QJsonDocument::fromJson(json));
  state.SetBytesProcessed(state.iterations() * json.size());
}
BENCHMARK(BM_EventJsonQt);
}  // namespace
