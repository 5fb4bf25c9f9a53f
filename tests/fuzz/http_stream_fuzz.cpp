// The reader of the app's HTTP answers (AppHttp and its streams, HttpAnswerReader): an answer
// that arrives in pieces cut anywhere (inside a line end, a chunk's size line, the head) and is
// taken in pieces of any size reads as the whole answer read at once: the same status,
// headers, body and ending. The reader never holds more than its window, and a body that
// ended by its length has that length.

#include "core/config/http_answer_reader.h"
#include "fuzz_support.h"

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <string>

namespace {

// The answer read from a connection that brings `answer` (in pieces when given) and then
// ends, its body taken `take` bytes at a time.
std::string read(QByteArrayView answer, fuzz::Pieces* pieces, bool headOnly, qsizetype take) {
  QByteArray arrived;
  QBuffer connection(&arrived);
  connection.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  HttpAnswerReader reader(headOnly);
  QByteArray body;
  // Reads and takes until nothing moves, as the stream does between the socket's signals.
  const auto drain = [&] {
    for (int round = 0;; ++round) {
      fuzz::check(round < 1 << 20, "the reader keeps moving without reading");
      const bool moved = reader.pump(connection);
      fuzz::check(reader.buffered() <= HttpAnswerReader::kWindow, "the body's window passed its bound");
      const bool held = reader.buffered() > 0;
      body += reader.take(take);
      if (!moved && !held) return;
    }
  };
  for (qsizetype at = 0; at < answer.size() && !reader.bad() && !reader.bodyDone();) {
    const qsizetype n = pieces ? std::min<qsizetype>(pieces->next(300), answer.size() - at) : answer.size();
    arrived += answer.sliced(at, n);
    at += n;
    drain();
  }
  for (int round = 0; !reader.connectionEnded(connection); ++round) {
    fuzz::check(round < 1 << 16, "the reader neither ends nor reads what the connection left");
    drain();
  }
  const char* ending = reader.bad() ? "bad" : reader.cut() ? "cut" : "done";
  fuzz::check(reader.bad() || reader.cut() || reader.bodyDone(), "a connection ended on an answer still open");
  if (!reader.headSeen()) return ending;
  const QByteArray length = reader.header("content-length");
  if (reader.bodyDone() && !headOnly && reader.status() != 204 && reader.status() != 304 &&
      reader.header("transfer-encoding").isEmpty() && !length.isEmpty())
    fuzz::check(body.size() == length.toLongLong(), "a body ended by its length is not that long");
  return std::string(ending) + " " + std::to_string(reader.status()) + "\n" +
         reader.header("content-type").toStdString() + "\n" + length.toStdString() + "\n" +
         reader.header("transfer-encoding").toStdString() + "\n" + body.toStdString();
}

}  // namespace

// The first byte: bit 0 asks with HEAD, bits 1-3 pick how much the caller takes at a time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  const bool headOnly = data[0] & 1;
  constexpr qsizetype kTakes[] = {1, 3, 64, 1000, 4096, 65536, 1 << 20, 17};
  const qsizetype take = kTakes[(data[0] >> 1) & 7];
  const QByteArrayView answer = fuzz::bytes(data + 1, size - 1);
  fuzz::Pieces pieces(answer);
  fuzz::check(read(answer, nullptr, headOnly, 1 << 20) == read(answer, &pieces, headOnly, take),
              "an answer read in pieces differs from the answer read whole");
  return 0;
}
