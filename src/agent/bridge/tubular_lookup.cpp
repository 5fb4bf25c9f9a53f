/*
 * Turns a spoken pipe size, type, weight and grade into the best-fitting data-sheet rows and
 * answers with them as JSON text. The tool input goes through run to search, which reads the size
 * as inches, drops rows whose size or type does not fit, scores the rest and sorts them, and
 * describe then writes each row left. Nothing is kept between calls: the caller hands in the rows
 * each time. Size and type decide whether a row is in, while grade and weight only move it up or
 * down.
 */
#include "agent/bridge/tubular_lookup.h"

#include "core/utils/json.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// ASCII digits only: wholeOf subtracts u'0' from the code, which would give wrong numbers for the
// digits of other scripts that QChar::isDigit accepts.
bool digit(QChar c) { return c >= u'0' && c <= u'9'; }
bool letter(QChar c) { return c.isLetter(); }

// Whole digits as a double: a run longer than 64 bits stays a (large) double, never a cast.
double wholeOf(QStringView s, qsizetype& i) {
  double v = 0;
  while (i < s.size() && digit(s[i])) v = v * 10 + (s[i++].unicode() - u'0');
  return v;
}

// "inches", "inch", a word-final "in" and double quotes taken out, then trimmed.
QString cleaned(QStringView size) {
  QString t = size.toString().toLower();
  // The longer word goes first: taking out "inch" first would turn "inches" into "es".
  t.remove(QStringLiteral("inches"));
  t.remove(QStringLiteral("inch"));
  t.remove(QLatin1Char('"'));
  QString out;
  out.reserve(t.size());
  for (qsizetype i = 0; i < t.size(); ++i) {
    // Only the letter after "in" is looked at, so "5.5in" and "5.5 in" both become "5.5", while "5
    // inner" stays whole.
    if (t[i] == u'i' && i + 1 < t.size() && t[i + 1] == u'n' && (i + 2 >= t.size() || !letter(t[i + 2]))) {
      ++i;
      continue;
    }
    out.append(t[i]);
  }
  return out.trimmed();
}

std::optional<double> ifFinite(double v) { return std::isfinite(v) ? std::optional<double>(v) : std::nullopt; }

}  // namespace

// Tries a mixed number, then a plain fraction, then a decimal. The fractions must come first,
// since the decimal reading of "5-1/2" would stop at 5.
std::optional<double> TubularLookup::inches(QStringView size) {
  const QString t = cleaned(size);
  const QStringView s(t);
  if (s.isEmpty()) return std::nullopt;
  // whole [blanks or hyphens] numerator / denominator
  if (digit(s[0])) {
    qsizetype i = 0;
    const double whole = wholeOf(s, i);
    qsizetype j = i;
    while (j < s.size() && (s[j] == u' ' || s[j] == u'-')) ++j;
    // "5-1/2": whole is 5, the hyphen is skipped, num is 1 and den is 2, giving 5.5. In "5 19.5"
    // no slash follows the second number, so the text falls through to the decimal reading and
    // gives 5.
    if (j > i && j < s.size() && digit(s[j])) {
      qsizetype k = j;
      const double num = wholeOf(s, k);
      if (k < s.size() && s[k] == u'/' && k + 1 < s.size() && digit(s[k + 1])) {
        ++k;
        const double den = wholeOf(s, k);
        if (den == 0) return std::nullopt;
        return ifFinite(whole + num / den);
      }
    }
    // a plain fraction
    if (i < s.size() && s[i] == u'/' && i + 1 < s.size() && digit(s[i + 1])) {
      // With no second number before the slash, whole is the numerator: "3/4" gives 3 / 4 = 0.75.
      qsizetype k = i + 1;
      const double den = wholeOf(s, k);
      if (den == 0) return std::nullopt;
      return ifFinite(whole / den);
    }
  }
  // a decimal number at the start
  qsizetype i = 0;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) ++i;
  const qsizetype digitsFrom = i;
  while (i < s.size() && digit(s[i])) ++i;
  if (i < s.size() && s[i] == u'.') {
    ++i;
    while (i < s.size() && digit(s[i])) ++i;
  }
  const QStringView number = s.first(i);
  // A sign or point without digits is no number; ".5" and "5." do pass.
  if (i == digitsFrom || number == u"." || number.endsWith(u"-.") || number.endsWith(u"+.")) return std::nullopt;
  bool ok = false;
  const double v = number.toDouble(&ok);
  return ok ? ifFinite(v) : std::nullopt;
}

QString TubularLookup::normalType(const QString& type) {
  const QString t = type.trimmed().toLower();
  static const QList<QPair<QStringList, QString>> table = {
      {{"dp", "drillpipe", "pipe"}, "drill pipe"},
      {{"hw", "heavy weight", "heavyweight", "heavy weight drill pipe"}, "hwdp"},
      {{"dc", "collar", "collars", "drill collars"}, "drill collar"},
      {{"csg"}, "casing"},
  };
  // The whole text must equal a listed name: "dp" becomes "drill pipe", but "dp 5in" comes back as
  // it is.
  for (const auto& [names, normal] : table)
    if (names.contains(t)) return normal;
  return t;
}

namespace {
// Makes "S-135", "s 135" and "S135" equal.
QString gradeKey(const QString& g) {
  QString out = g.toLower();
  out.remove(QLatin1Char(' '));
  out.remove(QLatin1Char('-'));
  return out;
}
}  // namespace

QList<TubularRow> TubularLookup::search(const QList<TubularRow>& rows, const QString& size, const QString& type,
                                        std::optional<double> weight, const QString& grade, int limit) {
  const auto wanted = inches(size);
  if (!wanted) return {};
  const QString wantedType = normalType(type);
  const QString wantedGrade = gradeKey(grade);
  struct Candidate {
    int score;
    qsizetype at;
  };
  std::vector<Candidate> found;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const TubularRow& r = rows[i];
    const auto s = r.sizeInches ? r.sizeInches : inches(r.size);
    // The extra 1e-9 keeps a difference of 0.01 from being lost to floating-point rounding.
    if (!s || std::abs(*s - *wanted) > 0.01 + 1e-9) continue;
    const QString rowType = r.type.toLower();
    // Either type may contain the other, so "drill pipe" also finds "heavy weight drill pipe". An
    // empty type on either side fits everything.
    if (!rowType.contains(wantedType) && !wantedType.contains(rowType)) continue;
    int score = 0;
    if (!wantedGrade.isEmpty()) {
      const QString g = gradeKey(r.grade);
      // Asked for G105 at 19.5, a G-105 row of that weight with both fluid values scores 4 + 3 + 1
      // = 8, and an X-95 row alike in the rest scores -3 + 3 + 1 = 1. It ranks lower but stays in.
      score += g == wantedGrade ? 4 : g.startsWith(wantedGrade) ? 3 : -3;
    }
    // A row with no weight neither gains nor loses.
    if (weight && r.nominalWeight) score += std::abs(*r.nominalWeight - *weight) < 0.05 ? 3 : -2;
    if (r.fluidCapacity && r.fluidDisplacement) score += 1;
    found.push_back({score, i});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  QList<TubularRow> out;
  for (const Candidate& c : found) {
    if (out.size() >= limit) break;
    out.append(rows[c.at]);
  }
  return out;
}

Json TubularLookup::describe(const TubularRow& r) {
  // JSON has no NaN or infinity, so such a value is written as null.
  auto num = [](const std::optional<double>& v) { return v && std::isfinite(*v) ? Json(*v) : Json(nullptr); };
  auto text = [](const QString& v) { return v.isEmpty() ? Json(nullptr) : json::str(v); };
  Json j = Json::object();
  j["type"] = text(r.type);
  j["size"] = text(r.size);
  j["weight_lbft"] = num(r.nominalWeight);
  j["grade"] = text(r.grade);
  j["connection"] = text(r.connection.isEmpty() ? r.thread : r.connection);
  j["od_in"] = num(inches(r.size));
  j["id_in"] = num(r.pipeId);
  j["tool_joint_od_in"] = num(r.toolJointOd);
  j["capacity_bbl_ft"] = num(r.fluidCapacity);
  j["displacement_dry_bbl_ft"] = num(r.fluidDisplacement);
  if (r.fluidCapacity && r.fluidDisplacement)
    j["displacement_wet_bbl_ft"] = num(std::round((*r.fluidCapacity + *r.fluidDisplacement) * 10000.0) / 10000.0);
  j["source"] = r.builtIn ? "Kestrove library" : "your data sheet";
  return j;
}

QString TubularLookup::run(const Json& input, const QList<TubularRow>& rows) {
  const QString type = json::text(input, "type").value_or(QStringLiteral("drill pipe"));
  const QString size = json::text(input, "size").value_or(QString());
  std::optional<double> weight;
  // A missing or null weight means that weight plays no part in the score.
  if (const Json* w = json::find(input, "weight_lbft"); w && !w->is_null()) {
    weight = json::asReal(*w);
    // A weight that is no number is the model's to mend: an answer, not a failed call.
    if (!weight)
      return json::dump(
          Json{{"error", "weight_lbft must be a number of pounds per foot, for example 19.5."}, {"retryable", true}});
  }
  const QString grade = json::text(input, "grade").value_or(QString());
  // An absent or unreadable size also ends in an empty list, and so in the "found": 0 answer
  // below.
  const QList<TubularRow> best = search(rows, size, type, weight, grade);
  if (best.isEmpty())
    return json::dump(Json{
        {"found", 0},
        {"note", "Not in the Data Sheets. Ask the user for OD and ID (or capacity and displacement); do not guess."}});
  Json out = Json::object();
  // Counts the rows returned, at most the search's default limit of 4, not every row that fits.
  out["found"] = best.size();
  out["best_match"] = describe(best.first());
  if (best.size() > 1) {
    Json others = Json::array();
    for (qsizetype i = 1; i < best.size(); ++i) others.push_back(describe(best[i]));
    out["other_matches"] = others;
  }
  out["note"] = "Use best_match unless the user specified otherwise. Tell the user which entry you used.";
  return json::dump(out);
}
