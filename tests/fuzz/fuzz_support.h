#pragma once

// What every fuzz target shares: the application object, the input as bytes or text, and a
// small generator seeded from the input for the places where a text is cut into pieces.
// A target is a function LLVMFuzzerTestOneInput that runs one input and aborts on a fault it
// can see (a crash, a sanitizer report, or two readings of the same input that disagree).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// A QGuiApplication on the offscreen platform, made once; Qt's log lines are dropped.
void ensureApp();

inline QByteArrayView bytes(const std::uint8_t* data, std::size_t size) {
  return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}
// The bytes read as UTF-8 (malformed sequences become U+FFFD).
inline QString text(QByteArrayView b) { return QString::fromUtf8(b); }

// The parts between the separators, at most `maxParts` (the last keeps the rest).
QList<QByteArray> split(QByteArrayView b, char separator, int maxParts);

// Aborts with a message: a disagreement the sanitizers cannot see.
[[noreturn]] void fail(const char* what);
inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

// Cut points for feeding a text in pieces, the same for the same input.
class Pieces {
 public:
  explicit Pieces(QByteArrayView seed);
  // A piece length from 1 to `most`.
  int next(int most);

 private:
  std::uint32_t state_;
};

}  // namespace fuzz
