/*
 * Adds up the daily user documents of a period and answers questions about them: totals, busiest
 * day, average, and breakdowns by field. The constructor does all the adding through sumAll and
 * stores the result in sums_, next to each day's own total in dayTotals_; the methods afterwards
 * only read these two. report() puts their results into the text that the statistics report
 * includes.
 */
#include "features/admin/stats/users_summary.h"

#include "core/utils/json.h"
#include "features/admin/stats/stats_text.h"

#include <algorithm>
#include <unordered_map>

namespace admin {

namespace {

// Numbers added by name; maps added key by key, a non-number value entering its key with 0.
// A field that is a map on one day and a number on another keeps whichever came first.
// Keys are found through an index: a day with thousands of countries stays linear.
Json sumAll(const std::map<QString, Json>& days) {
  // Entries sit in a vector to keep their order of first appearance, and the index maps a key to
  // its position there.
  struct Field {
    bool isMap = false;
    double number = 0;
    std::vector<std::pair<std::string, double>> entries;
    std::unordered_map<std::string, size_t> index;
  };
  std::vector<std::pair<std::string, Field>> fields;
  std::unordered_map<std::string, size_t> at;
  for (const auto& [key, doc] : days) {
    if (!doc.is_object()) continue;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      const Json& v = it.value();
      if (!v.is_number() && !v.is_object()) continue;
      // fields.size() is the position the new field is about to take, so index and vector stay in
      // step only if the append follows at once.
      auto [pos, fresh] = at.try_emplace(it.key(), fields.size());
      if (fresh) {
        fields.emplace_back(it.key(), Field{});
        fields.back().second.isMap = v.is_object();
      }
      Field& f = fields[pos->second].second;
      // The kind was fixed by the first day that had the field. If "country" began as a map, a
      // later plain 5 is dropped, and a field that began as a number ignores later maps. sumDocs
      // differs: there the map wins.
      if (v.is_number() && !f.isMap) f.number += v.get<double>();
      if (!v.is_object() || !f.isMap) continue;
      for (auto e = v.begin(); e != v.end(); ++e) {
        auto [slot, added] = f.index.try_emplace(e.key(), f.entries.size());
        if (added) f.entries.emplace_back(e.key(), 0.0);
        if (e.value().is_number()) f.entries[slot->second].second += e.value().get<double>();
      }
    }
  }
  Json sums = Json::object();
  // Appends straight to the object's storage, without a search for an existing key; the two
  // indexes already guarantee that each key occurs once.
  auto& members = sums.get_ref<Json::object_t&>();
  for (const auto& [name, f] : fields) {
    if (!f.isMap) {
      members.emplace_back(name, Json(f.number));
      continue;
    }
    Json m = Json::object();
    auto& inner = m.get_ref<Json::object_t&>();
    inner.reserve(f.entries.size());
    for (const auto& [k, n] : f.entries) inner.emplace_back(k, Json(n));
    members.emplace_back(name, std::move(m));
  }
  return sums;
}

QString joined(const std::vector<Entry>& entries) {
  QStringList parts;
  for (const auto& [k, v] : entries) parts << k + u' ' + plain(v);
  return parts.join(QStringLiteral(", "));
}

}  // namespace

// An empty object rather than a null pointer, so the methods work unchanged on a summary without
// days.
UsersSummary::UsersSummary() : sums_(std::make_shared<const Json>(Json::object())) {}

UsersSummary::UsersSummary(const std::map<QString, Json>& days) : sums_(std::make_shared<const Json>(sumAll(days))) {
  // The map iterates by key, so the list runs from the oldest day to the newest. A day without a
  // "total" still gets its entry, with 0.
  for (const auto& [key, doc] : days) dayTotals_.emplace_back(key, json::real(doc, "total").value_or(0.0));
}

double UsersSummary::total() const { return json::real(*sums_, "total").value_or(0.0); }

// Reversed, so the newest day comes first.
std::vector<Entry> UsersSummary::days() const { return {dayTotals_.rbegin(), dayTotals_.rend()}; }

double UsersSummary::peakDay() const {
  double peak = 0;
  for (const auto& d : dayTotals_) peak = std::max(peak, d.second);
  return peak;
}

// Days with a count of 0 do not lower the average: totals of 10, 0 and 20 give 30 / 2 = 15.
double UsersSummary::averagePerDay() const {
  const auto counted = std::count_if(dayTotals_.begin(), dayTotals_.end(), [](const Entry& d) { return d.second > 0; });
  return counted == 0 ? 0.0 : total() / double(counted);
}

// Reads one figure inside a summed map, such as "d1" in "days"; if the field is missing or holds a
// plain number, the result is 0.
double UsersSummary::of(const QString& field, const QString& key) const {
  const Json* m = json::object(*sums_, field.toStdString());
  return m ? json::real(*m, key.toStdString()).value_or(0.0) : 0.0;
}

// Largest first, ties in order of first appearance; a field without a map gives an empty list,
// which report() uses to skip its line.
std::vector<Entry> UsersSummary::group(const QString& field) const {
  std::vector<Entry> out;
  if (const Json* m = json::object(*sums_, field.toStdString()))
    for (auto it = m->begin(); it != m->end(); ++it)
      out.emplace_back(QString::fromStdString(it.key()), it.value().is_number() ? it.value().get<double>() : 0.0);
  std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.second > b.second; });
  return out;
}

// Fixed rows from shortest to longest use, zeros included, where group("days") would sort by count
// and omit absent keys.
std::vector<Entry> UsersSummary::daysUsed() const {
  return {{QStringLiteral("First day"), of("days", "d1")},
          {QStringLiteral("2 to 6 days"), of("days", "d2_6")},
          {QStringLiteral("7 to 29 days"), of("days", "d7_29")},
          {QStringLiteral("30 days or more"), of("days", "d30_plus")}};
}

// Ends every line with a newline, so the caller can append its own text directly.
QString UsersSummary::report() const {
  QString out = QStringLiteral("Users (one count per device per day, guests included): ") + plain(total()) + u'\n';
  out += QStringLiteral("  per day: average ") + QString::number(averagePerDay(), 'f', 1) +
         QStringLiteral(", busiest ") + plain(peakDay()) + u'\n';
  const std::pair<const char*, const char*> fields[] = {
      {"kind", "guest / account"}, {"platform", "platforms"}, {"surface", "app / browser"}, {"country", "countries"}};
  for (const auto& [field, title] : fields) {
    const auto g = group(QString::fromLatin1(field));
    if (!g.empty()) out += QStringLiteral("  ") + QString::fromLatin1(title) + QStringLiteral(": ") + joined(g) + u'\n';
  }
  out += QStringLiteral("  days used: ") + joined(daysUsed()) + u'\n';
  if (!dayTotals_.empty()) out += QStringLiteral("  daily: ") + joined(days()) + u'\n';
  return out;
}

}  // namespace admin
