#include "core/ai/stream_json.h"

#include "core/utils/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Members = Json::object_t;
// The members as the vector they are: appended in document order, duplicates settled
// once the object is complete.
using MemberList = std::vector<Members::value_type, Members::allocator_type>;

MemberList& list(Members& members) { return members; }

// One pass over the UTF-8 bytes into the document, strict JSON only: no raw control
// character, only the JSON escapes (a surrogate half only in a pair), numbers as JSON
// writes them and none that would not fit a double (1e400, or 1e-400 read as 0), white
// space of tab, line feed, carriage return and space, a byte-order mark at the very start,
// and nothing deeper than json::kMaxDepth. Numbers are read as JSON for Modern C++ reads
// them (whole ones unsigned, or signed when negative, while they fit); a key given twice
// keeps its first place and its last value.
class Reader {
 public:
  explicit Reader(QByteArrayView text)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()) {}

  bool object(Json& out) {
    if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) p_ += 3;
    space();
    if (p_ == end_ || *p_ != '{') return false;
    if (!value(out, 0)) return false;
    space();
    return p_ == end_;
  }

 private:
  const unsigned char* p_;
  const unsigned char* end_;

  void space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(const char* word, size_t n) {
    if (size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  bool value(Json& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return members(out, depth + 1);
      case '[': return items(out, depth + 1);
      case '"': {
        out = std::string();
        return string(out.get_ref<std::string&>());
      }
      case 't': out = true; return literal("true", 4);
      case 'f': out = false; return literal("false", 5);
      case 'n': out = nullptr; return literal("null", 4);
      default: return number(out);
    }
  }

  bool members(Json& out, int depth) {
    if (depth > json::kMaxDepth) return false;
    ++p_;
    out = Json::object();
    MemberList& m = list(out.get_ref<Members&>());
    m.reserve(4);
    space();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    while (true) {
      if (p_ == end_ || *p_ != '"') return false;
      std::string key;
      if (!string(key)) return false;
      space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      space();
      Json& slot = m.emplace_back(std::move(key), nullptr).second;
      if (!value(slot, depth)) return false;
      space();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        space();
        continue;
      }
      if (*p_ != '}') return false;
      ++p_;
      settleDuplicates(m);
      return true;
    }
  }

  bool items(Json& out, int depth) {
    if (depth > json::kMaxDepth) return false;
    ++p_;
    out = Json::array();
    auto& a = out.get_ref<Json::array_t&>();
    space();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    while (true) {
      if (!value(a.emplace_back(), depth)) return false;
      space();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        space();
        continue;
      }
      if (*p_ != ']') return false;
      ++p_;
      return true;
    }
  }

  // A key given more than once: its first place, its last value.
  static void settleDuplicates(MemberList& m) {
    const size_t n = m.size();
    if (n < 2) return;
    bool twice = false;
    if (n <= 16) {
      for (size_t i = 1; i < n && !twice; ++i)
        for (size_t j = 0; j < i && !twice; ++j) twice = m[i].first == m[j].first;
    } else {
      std::vector<std::string_view> keys;
      keys.reserve(n);
      for (const auto& member : m) keys.emplace_back(member.first);
      std::sort(keys.begin(), keys.end());
      twice = std::adjacent_find(keys.begin(), keys.end()) != keys.end();
    }
    if (!twice) return;
    std::map<std::string_view, size_t> last;
    for (size_t i = 0; i < n; ++i) last[m[i].first] = i;
    MemberList kept;
    kept.reserve(last.size());
    std::set<std::string_view> placed;
    for (size_t i = 0; i < n; ++i)
      if (placed.insert(m[i].first).second) kept.emplace_back(m[i].first, std::move(m[last[m[i].first]].second));
    m.swap(kept);
  }

  // How many bytes from `at` are plain string text, up to kRun: the first quote, backslash,
  // control character or byte of a multi-byte character ends the run.
#if defined(__SSE2__)
  static constexpr int kRun = 16;
  static int plainRun(const unsigned char* at) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i quote = _mm_cmpeq_epi8(w, _mm_set1_epi8('"'));
    const __m128i slash = _mm_cmpeq_epi8(w, _mm_set1_epi8('\\'));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(w, _mm_set1_epi8(0x1F)), w);
    // The high bit of a byte from 0x80 up marks it as it is.
    const int stop = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, slash), control)) | _mm_movemask_epi8(w);
    return stop ? __builtin_ctz(unsigned(stop)) : kRun;
  }
#else
  static constexpr int kRun = 8;
  static int plainRun(const unsigned char* at) {
    std::uint64_t w;
    std::memcpy(&w, at, 8);
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const std::uint64_t quote = w ^ (ones * '"'), slash = w ^ (ones * '\\');
    // A byte's high bit set in each term marks the byte (exactly so for the lowest one).
    const std::uint64_t stop = ((quote - ones) & ~quote) | ((slash - ones) & ~slash) | ((w - ones * 0x20) & ~w) | w;
    const std::uint64_t hit = stop & highs;
    return hit ? __builtin_ctzll(hit) >> 3 : kRun;
  }
#endif

  // The string at the opening quote, appended to `out`.
  bool string(std::string& out) {
    ++p_;
    const unsigned char* run = p_;
    while (true) {
      while (end_ - p_ >= kRun) {
        const int n = plainRun(p_);
        p_ += n;
        if (n < kRun) break;
      }
      if (p_ == end_) return false;
      const unsigned char c = *p_;
      if (c == '"') {
        out.append(reinterpret_cast<const char*>(run), size_t(p_ - run));
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        out.append(reinterpret_cast<const char*>(run), size_t(p_ - run));
        if (!escape(out)) return false;
        run = p_;
        continue;
      }
      if (c >= 0x80) {
        const int n = character(p_, end_);
        if (n == 0) return false;
        p_ += n;
        continue;
      }
      ++p_;
    }
  }

  // The length of the multi-byte UTF-8 character at `at`, 0 when it is not one (overlong
  // forms, surrogates and what lies past U+10FFFF are not).
  static int character(const unsigned char* at, const unsigned char* end) {
    const unsigned char c = at[0];
    int len;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    else return 0;
    if (end - at < len) return 0;
    for (int k = 1; k < len; ++k) {
      if ((at[k] & 0xC0) != 0x80) return 0;
      cp = (cp << 6) | (at[k] & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return 0;
    return len;
  }

  // The four hex digits at the reader as a UTF-16 unit, -1 when they are not there.
  int hexUnit() {
    if (end_ - p_ < 4) return -1;
    int v = 0;
    for (int k = 0; k < 4; ++k) {
      const unsigned char c = p_[k];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') d = (c | 0x20) - 'a' + 10;
      else return -1;
      v = v * 16 + d;
    }
    p_ += 4;
    return v;
  }

  static void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }

  // The escape at the backslash.
  bool escape(std::string& out) {
    ++p_;
    if (p_ == end_) return false;
    const unsigned char c = *p_++;
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    const int unit = hexUnit();
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
    if (unit < 0xD800 || unit > 0xDBFF) {
      appendUtf8(out, std::uint32_t(unit));
      return true;
    }
    // A high half only with its low half.
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
    p_ += 2;
    const int low = hexUnit();
    if (low < 0xDC00 || low > 0xDFFF) return false;
    appendUtf8(out, 0x10000 + ((std::uint32_t(unit) - 0xD800) << 10) + (std::uint32_t(low) - 0xDC00));
    return true;
  }

  bool digits() {
    if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return true;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(Json& out) {
    const unsigned char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ != end_ && *p_ == '0') ++p_;
    else if (!digits()) return false;
    bool whole = true;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      whole = false;
      if (!digits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      whole = false;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
    }
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p_);
    if (whole) {
      if (negative) {
        std::int64_t v = 0;
        if (std::from_chars(first, last, v).ec == std::errc()) {
          out = v;
          return true;
        }
      } else {
        std::uint64_t v = 0;
        if (std::from_chars(first, last, v).ec == std::errc()) {
          out = v;
          return true;
        }
      }
    }
    // A number a double cannot hold (it would become infinite, or 0 for one that is not)
    // is refused rather than read as something else.
    double d = 0;
    if (std::from_chars(first, last, d).ec != std::errc()) return false;
    out = d;
    return true;
  }
};

// Every number as a double, whole ones up to 2^53 kept whole, and each object's members
// in the order of their keys' bytes.
void settle(Json& v) {
  switch (v.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: {
      const double d = v.get<double>();
      if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0) v = static_cast<long long>(d);
      else v = d;
      return;
    }
    case Json::value_t::array:
      for (Json& item : v) settle(item);
      return;
    case Json::value_t::object: {
      MemberList& m = list(v.get_ref<Members&>());
      for (auto& member : m) settle(member.second);
      const auto byKey = [](const Members::value_type& a, const Members::value_type& b) { return a.first < b.first; };
      if (std::is_sorted(m.begin(), m.end(), byKey)) return;
      // The keys are const in place: the members move into a new list in key order.
      std::vector<Members::value_type*> order;
      order.reserve(m.size());
      for (auto& member : m) order.push_back(&member);
      std::sort(order.begin(), order.end(), [&](auto* a, auto* b) { return byKey(*a, *b); });
      MemberList sorted;
      sorted.reserve(m.size());
      for (auto* member : order) sorted.emplace_back(member->first, std::move(member->second));
      m.swap(sorted);
      return;
    }
    default: return;
  }
}

std::optional<Json> read(QByteArrayView text) {
  Json out;
  if (!Reader(text).object(out)) return std::nullopt;
  return out;
}

}  // namespace

std::optional<Json> stream_json::object(QByteArrayView text) {
  auto out = read(text);
  if (out) settle(*out);
  return out;
}

std::optional<Json> stream_json::objectKeepingOrder(QByteArrayView text, std::initializer_list<const char*> bulk) {
  auto out = read(text);
  if (!out) return out;
  const Json* type = json::find(*out, "type");
  bool settled = out->size() <= 1;  // nothing to order
  for (const char* b : bulk) {
    if (type && type->is_string() && type->get_ref<const std::string&>() == b) settled = true;
    if (out->size() == 1 && out->contains(b)) settled = true;
  }
  if (settled) settle(*out);
  return out;
}

bool stream_json::validUtf8(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time.
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if ((w & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}
