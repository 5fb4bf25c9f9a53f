#pragma once

#include <QString>

#include <cstdint>

namespace tesk {

// What a pattern's match can begin with, found from the pattern text alone. An
// over-approximation: it may hold characters that then fail, never omits one.
struct FirstChars {
  uint32_t ascii[4] = {0, 0, 0, 0};
  bool nonAscii = false;
  bool atEnd = false;
  bool lineStartOnly = false;

  static FirstChars none() { return FirstChars(); }
  static FirstChars any() {
    FirstChars f;
    for (auto& w : f.ascii) w = ~0u;
    f.nonAscii = true;
    f.atEnd = true;
    return f;
  }
  bool has(int c) const { return c < 128 ? ((ascii[c >> 5] >> (c & 31)) & 1u) : nonAscii; }
  int asciiCount() const;
  bool isEmpty() const { return !ascii[0] && !ascii[1] && !ascii[2] && !ascii[3] && !nonAscii && !atEnd; }
  void add(int c);
  void addRange(int low, int high);
  void addAll(const FirstChars& other);
  FirstChars intersect(const FirstChars& other) const;
  void complementAscii();
  bool operator==(const FirstChars&) const = default;
};

FirstChars firstCharsOf(const QString& pattern, bool ignoreCase);

}  // namespace tesk
