#include "core/ai/stream_json.h"

#include "core/utils/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

bool convert(const QJsonValue& v, Json& out, int depth) {
  if (depth > json::kMaxDepth) return false;
  switch (v.type()) {
    case QJsonValue::Null: out = nullptr; return true;
    case QJsonValue::Bool: out = v.toBool(); return true;
    case QJsonValue::Double: {
      const double d = v.toDouble();
      if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0) out = static_cast<long long>(d);
      else out = d;
      return true;
    }
    case QJsonValue::String: out = v.toString().toStdString(); return true;
    case QJsonValue::Array: {
      out = Json::array();
      for (const QJsonValue& item : v.toArray()) {
        Json j;
        if (!convert(item, j, depth + 1)) return false;
        out.push_back(std::move(j));
      }
      return true;
    }
    case QJsonValue::Object: {
      out = Json::object();
      const QJsonObject o = v.toObject();
      for (auto it = o.begin(); it != o.end(); ++it) {
        Json j;
        if (!convert(it.value(), j, depth + 1)) return false;
        out[it.key().toStdString()] = std::move(j);
      }
      return true;
    }
    default: return false;
  }
}

// The four hex digits at `at` as a UTF-16 unit, -1 when they are not there.
int hexUnit(QByteArrayView text, qsizetype at) {
  if (at + 4 > text.size()) return -1;
  int v = 0;
  for (qsizetype k = at; k < at + 4; ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (!std::isxdigit(c)) return -1;
    v = v * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}

// JSON allows no raw control character (U+0000 to U+001F) inside a string, and outside one
// only tab, line feed and carriage return as white space; inside a string a backslash
// starts only \" \\ \/ \b \f \n \r \t or \u and four hex digits (a surrogate half only
// in a pair); numbers are written as JSON writes them. Qt's reader lets other forms through,
// the ordered reader refuses them: both paths must refuse the same events.
// Whether a number starts at `at`, and where it ends: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool jsonNumber(QByteArrayView text, qsizetype at, qsizetype* end) {
  qsizetype i = at;
  auto digit = [&](qsizetype k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  auto digits = [&] {
    if (!digit(i)) return false;
    while (digit(i)) ++i;
    return true;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') ++i;
  else if (!digits()) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  *end = i;
  return true;
}

bool breaksJsonText(QByteArrayView text) {
  bool inString = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!inString && (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) {
      // A number, whole: Qt's reader takes "26." and "01", JSON does not.
      qsizetype end = i;
      if (!jsonNumber(text, i, &end)) return true;
      if (end < text.size()) {
        const char next = text[end];
        if (next == '.' || next == '+' || next == '-' || next == 'e' || next == 'E' || (next >= '0' && next <= '9'))
          return true;
      }
      i = end - 1;
      continue;
    }
    if (c < 0x20) {
      if (inString || (c != '\t' && c != '\n' && c != '\r')) return true;
    } else if (inString && c == '\\') {
      if (++i >= text.size()) return true;
      switch (text[i]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': break;
        case 'u': {
          const int unit = hexUnit(text, i + 1);
          if (unit < 0) return true;
          i += 4;
          // A surrogate half only as the first of a pair.
          if (unit >= 0xDC00 && unit <= 0xDFFF) return true;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 2 >= text.size() || text[i + 1] != '\\' || text[i + 2] != 'u') return true;
            const int low = hexUnit(text, i + 3);
            if (low < 0xDC00 || low > 0xDFFF) return true;
            i += 6;
          }
          break;
        }
        default: return true;
      }
    } else if (c == '"') {
      inString = !inString;
    }
  }
  return false;
}

}  // namespace

std::optional<Json> stream_json::object(QByteArrayView text) {
  if (json::detail::nestsTooDeep(std::string_view(text.data(), size_t(text.size())))) return std::nullopt;
  if (breaksJsonText(text)) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  Json out;
  if (!convert(QJsonValue(doc.object()), out, 0)) return std::nullopt;
  return out;
}

std::optional<Json> stream_json::objectKeepingOrder(QByteArrayView text, std::initializer_list<const char*> bulk) {
  auto fast = object(text);
  if (!fast) return fast;
  const Json* type = json::find(*fast, "type");
  for (const char* b : bulk) {
    if (type && type->is_string() && type->get_ref<const std::string&>() == b) return fast;
    if (fast->size() == 1 && fast->contains(b)) return fast;
  }
  if (fast->size() <= 1) return fast;  // nothing to order
  return json::parse(std::string_view(text.data(), size_t(text.size())));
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
