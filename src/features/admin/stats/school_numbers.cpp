/*
 * Prepares what staff see of the School: usage rows for lessons and cases, the text of a single
 * case, and the reading and showing of a daily money limit. SchoolNumbers::from() joins the ids
 * with their counters into sorted rows, which notHelping() then judges. developerBrief() wraps the
 * text of caseDescription(). Nothing is kept between calls.
 */
#include "features/admin/stats/school_numbers.h"

#include "core/utils/json.h"
#include "features/admin/stats/stats_text.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace admin {

// 20 uses with 10 wrong is not helping; 19 uses with 19 wrong is too few to judge. Testing the
// uses first also keeps the division away from zero.
bool SchoolNumbers::notHelping(double used, double wrong) { return used >= 20 && wrong / used >= 0.5; }
bool SchoolNumberRow::notHelping() const { return SchoolNumbers::notHelping(used, wrong); }

SchoolNumbers SchoolNumbers::from(const QStringList& caseIds, const std::vector<std::pair<QString, double>>& counts,
                                  const std::vector<Json>& lessons) {
  QHash<QString, double> c;
  // A NaN among the counts would break the ordering that the sorts below rely on, so it becomes 0,
  // as does infinity. A repeated key keeps its last value.
  for (const auto& [k, v] : counts) c.insert(k, std::isfinite(v) ? v : 0.0);
  std::vector<SchoolNumberRow> lessonRows, caseRows;
  for (const Json& l : lessons) {
    const QString id = json::textOr(l, "id");
    // The counter's key has the lesson id in lower case, so "AB1" is found under "vz_lesson_ab1";
    // case ids are used as they are. A lesson's wrong count comes from its own document, a case's
    // from the counters.
    lessonRows.push_back({json::text(l, "do").value_or(id), c.value(QStringLiteral("vz_lesson_") + id.toLower(), 0.0),
                          json::realOr(l, "wrong", 0.0), true});
  }
  for (const QString& id : caseIds)
    caseRows.push_back({id, c.value(QStringLiteral("vz_case_") + id, 0.0),
                        c.value(QStringLiteral("vz_case_wrong_") + id, 0.0), false});
  auto byUse = [](const SchoolNumberRow& a, const SchoolNumberRow& b) { return a.used > b.used; };
  std::stable_sort(lessonRows.begin(), lessonRows.end(), byUse);
  std::stable_sort(caseRows.begin(), caseRows.end(), byUse);
  SchoolNumbers out;
  // Lessons stand before cases however much they are used; the sorting is within each group.
  out.rows = std::move(lessonRows);
  out.rows.insert(out.rows.end(), caseRows.begin(), caseRows.end());
  return out;
}

namespace {
// Strings appear without quotes and null as nothing; any other value appears as its JSON text.
QString schoolTextForm(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return {};
  return QString::fromStdString(v.dump());
}
}  // namespace

QString caseDescription(const Json& c) {
  QStringList lines;
  QStringList said;
  if (const Json* s = json::list(c, "signals"))
    for (const Json& v : *s) said << schoolTextForm(v);
  lines << QStringLiteral("Signals: ") + said.join(QStringLiteral(", "));
  const auto pattern = json::text(c, "pattern");
  lines << (pattern && !pattern->isEmpty() ? QStringLiteral("Pattern: ") + *pattern
                                           : QStringLiteral("Pattern: (no text kept)"));
  const Json* shape = json::object(c, "shape");
  // Must be a named object, because sh refers to it when the case has no shape.
  const Json empty = Json::object();
  const Json& sh = shape ? *shape : empty;
  if (const Json* v = json::find(sh, "screen"); v && !v->is_null())
    lines << QStringLiteral("Screen: ") + schoolTextForm(*v);
  if (const Json* v = json::find(sh, "mode"); v && !v->is_null())
    lines << QStringLiteral("Mode: ") + schoolTextForm(*v);
  lines << QStringLiteral("Steps:");
  if (const Json* tools = json::list(sh, "tools"))
    for (const Json& t : *tools) lines << QStringLiteral("  ") + schoolTextForm(t);
  if (const auto d = json::text(c, "diagnosis"); d && !d->isEmpty()) lines << QStringLiteral("Diagnosis: ") + *d;
  return lines.join(u'\n');
}

QString developerBrief(const Json& c) {
  return QStringLiteral("Vessio School: needs building\n") + caseDescription(c) + QStringLiteral("\nSeen ") +
         plain(json::realOr(c, "count", 0)) +
         QStringLiteral(
             " times. No instruction can fix it: a tool or screen is missing. Build it, add a replay test in "
             "test/agent/school_cases/, and close the case.");
}

// Takes "5", "5." and ".5", also with spaces around them; refuses an empty text, "-1", "1e3" and
// "1,5".
std::optional<double> readLimit(const QString& text) {
  static const QRegularExpression plainNumber(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
  const QString t = text.trimmed();
  if (!plainNumber.match(t).hasMatch()) return std::nullopt;
  bool ok = false;
  // Several hundred digits pass the pattern but are too large for a double, which the check below
  // catches.
  const double v = t.toDouble(&ok);
  // Money a day: never below nothing, never more than a number carries.
  if (!ok || !std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

// Infinity and NaN are shown as "0".
QString limitText(double usd) { return std::isfinite(usd) ? plain(usd) : QStringLiteral("0"); }

}  // namespace admin
