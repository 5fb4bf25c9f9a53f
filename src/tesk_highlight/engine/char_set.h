#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesk::engine {

// A set of UTF-16 code units: a 128-bit bitmap for ASCII and a list of range parts
// for everything from 128 up. Shared by the fast matcher and the full matcher.
struct CharPart {
  std::vector<int> ranges;  // (low, high) pairs, both inclusive
  bool complement = false;
  bool has(int c) const {
    bool in = false;
    for (size_t i = 0; i + 1 < ranges.size(); i += 2) {
      if (c >= ranges[i] && c <= ranges[i + 1]) {
        in = true;
        break;
      }
    }
    return in != complement;
  }
};

struct CharSet {
  uint32_t ascii[4] = {0, 0, 0, 0};
  std::vector<CharPart> parts;
  bool inverted = false;
  bool wide = false;

  void setBit(int c) { ascii[c >> 5] |= (1u << (c & 31)); }
  bool bit(int c) const { return (ascii[c >> 5] >> (c & 31)) & 1u; }

  void addRange(int low, int high) {
    for (int c = low; c <= high && c <= 127; ++c) setBit(c);
    if (high > 127) {
      parts.push_back(CharPart{{low > 128 ? low : 128, high}, false});
      wide = true;
    }
  }
  void add(int c) { addRange(c, c); }
  // Returns false when the other set cannot be merged (an inverted set with several parts).
  bool addSet(const CharSet& other) {
    for (int i = 0; i < 4; ++i) ascii[i] |= other.ascii[i];
    if (other.inverted) {
      if (other.parts.size() > 1) return false;
      CharPart p;
      if (!other.parts.empty()) p.ranges = other.parts[0].ranges;
      p.complement = other.parts.empty() ? true : !other.parts[0].complement;
      parts.push_back(std::move(p));
    } else {
      for (const auto& p : other.parts) parts.push_back(p);
    }
    wide = wide || other.wide;
    return true;
  }
  void foldCase() {
    for (int c = 'A'; c <= 'Z'; ++c) {
      if (bit(c) || bit(c + 32)) {
        setBit(c);
        setBit(c + 32);
      }
    }
  }
  void invert() {
    for (auto& w : ascii) w = ~w;
    inverted = !inverted;
  }
  bool has(int c) const {
    if (c <= 127) return bit(c);
    bool any = false;
    for (const auto& p : parts) {
      if (p.has(c)) {
        any = true;
        break;
      }
    }
    return any != inverted;
  }
  // Whether the set can hold any code unit from 128 up.
  bool mayHoldWide() const { return inverted || !parts.empty(); }

  static CharSet word() {
    CharSet s;
    s.addRange('0', '9');
    s.addRange('A', 'Z');
    s.addRange('a', 'z');
    s.add('_');
    return s;
  }
  static CharSet digits() {
    CharSet s;
    s.addRange('0', '9');
    return s;
  }
  static CharSet space() {
    CharSet s;
    s.addRange(9, 13);
    s.add(32);
    s.parts.push_back(CharPart{
        {160, 160, 5760, 5760, 8192, 8202, 8232, 8233, 8239, 8239, 8287, 8287, 12288, 12288, 65279, 65279}, false});
    return s;
  }
  static CharSet dot() {
    CharSet s;
    s.addRange(0, 127);
    s.ascii[0] &= ~((1u << 10) | (1u << 13));
    s.parts.push_back(CharPart{{8232, 8233}, true});
    return s;
  }
};

inline bool isLineTerminator(int c) { return c == 10 || c == 13 || c == 0x2028 || c == 0x2029; }
inline bool isWordChar(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace tesk::engine
