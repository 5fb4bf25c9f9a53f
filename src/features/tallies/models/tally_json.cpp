/*
 * Reads single values out of JSON for the tally readers, in a lenient and a strict family. The
 * lenient functions turn whatever they find into a number or text, or give nothing. The strict
 * ones treat absent and null alike as none and send any other wrong kind through fail(), whose
 * exception names the key. Numbers that are not finite are dropped in both families.
 */
#include "features/tallies/models/tally_json.h"

#include "core/utils/json.h"
#include "core/utils/number_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tallyjson {

namespace {

// How deep a list or object may be for its text form to be written out.
constexpr int kTextFormDepth = 32;

// Walks the tree with its own stack rather than by recursion, so a very deep value cannot exhaust
// the call stack. The outermost value counts as depth 1: 32 nested lists pass, 33 do not.
bool shallow(const Json& v) {
  std::vector<std::pair<const Json*, int>> pending{{&v, 1}};
  while (!pending.empty()) {
    auto [j, depth] = pending.back();
    pending.pop_back();
    if (depth > kTextFormDepth) return false;
    if (j->is_structured())
      for (const auto& child : *j)
        if (child.is_structured()) pending.emplace_back(&child, depth + 1);
  }
  return true;
}

}  // namespace

std::optional<double> number(const Json& v) {
  if (v.is_number()) {
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
  }
  if (!v.is_string()) return std::nullopt;
  static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  const QString t = json::toQ(v.get<std::string>()).trimmed();
  if (t.isEmpty() || t.size() > 400 || !re.match(t).hasMatch()) return std::nullopt;
  bool ok = false;
  const double d = t.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<double> number(const Json& obj, const char* key) {
  const Json* v = json::find(obj, key);
  return v ? number(*v) : std::nullopt;
}

QString textForm(const Json& v) {
  if (v.is_string()) return json::toQ(v.get<std::string>());
  if (v.is_null()) return QStringLiteral("null");
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  // Must come before the integer test, which is also true for unsigned values; those above the
  // signed range would otherwise print as negative.
  if (v.is_number_unsigned()) return QString::number(v.get<unsigned long long>());
  if (v.is_number_integer()) return QString::number(v.get<long long>());
  if (v.is_number()) return numtext::shortest(v.get<double>());
  if (!shallow(v)) return {};
  return json::dump(v);
}

QString text(const Json& obj, const char* key) {
  const Json* v = json::find(obj, key);
  // Null gives the empty text here, whereas textForm alone would give the word "null".
  if (!v || v->is_null()) return {};
  return textForm(*v);
}

[[noreturn]] void fail(const char* key, const char* kind) {
  throw TallyFormatError(QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(kind)));
}

std::optional<QString> strictText(const Json& obj, const char* key) {
  const Json* v = json::find(obj, key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) fail(key, "a text");
  return json::toQ(v->get<std::string>());
}

// The result points at the value found for the key, so the caller must keep obj alive and
// unchanged while using it.
const Json* strictObject(const Json& obj, const char* key) {
  const Json* v = json::find(obj, key);
  if (!v || v->is_null()) return nullptr;
  if (!v->is_object()) fail(key, "an object");
  return v;
}

const Json* strictArray(const Json& obj, const char* key) {
  const Json* v = json::find(obj, key);
  if (!v || v->is_null()) return nullptr;
  if (!v->is_array()) fail(key, "a list");
  return v;
}

// Unlike number(), a numeric text such as "5" throws here.
std::optional<double> strictNumber(const Json& obj, const char* key) {
  const Json* v = json::find(obj, key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_number()) fail(key, "a number");
  const double d = v->get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// With limits 0 and 4, 2.9 gives 2, -1 gives 0 and 7 gives 4. A value that is not finite gives lo,
// even positive infinity.
long long clampedInt(double v, long long lo, long long hi) {
  if (!std::isfinite(v)) return lo;
  const double t = std::trunc(v);
  // Both limits are tested before the cast, because casting a double outside the integer's range
  // is undefined.
  if (t <= static_cast<double>(lo)) return lo;
  if (t >= static_cast<double>(hi)) return hi;
  return static_cast<long long>(t);
}

}  // namespace tallyjson
