/*
 * Turns the added-up daily documents of a period into the figures, warnings and plain-text report
 * of the admin statistics. loadStats reads three collections through readDays, adds up the
 * assistant and app documents with sumDocs and hands the totals to the StatsSummary constructor,
 * which copies out the parts it needs. After that the methods only read this state: the server's
 * answer figures come from answers_, the app's counters from counts_ and its index. warnings() and
 * report() are built on those readers, and report() prints the warnings too. A missing figure
 * reads as 0, and a share without a base shows the dash of noBase().
 */
#include "features/admin/stats/stats_summary.h"

#include "core/platform/document_store.h"
#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace admin {

namespace {

const QString kStatsDot = QStringLiteral(" \u00b7 ");

// The map is copied, so the summary does not depend on the lifetime of the totals, and copies of
// the summary share one constant map. A missing map becomes an empty object: the pointer is never
// null, and the readers dereference it unchecked.
std::shared_ptr<const Json> mapOf(const Json& totals, const char* key) {
  const Json* m = json::object(totals, key);
  return std::make_shared<const Json>(m ? *m : Json::object());
}

// A summed document can hold a map where a number is expected; it counts as 0 here, while
// get<double>() on it would throw.
double numberOr0(const Json& v) { return v.is_number() ? v.get<double>() : 0.0; }

// An entry whose value is not a map keeps its name and gets an empty record, so it is listed with
// zeros instead of dropping out.
std::vector<CallStats> callsOf(const Json& totals, const char* key) {
  std::vector<CallStats> out;
  if (const Json* m = json::object(totals, key))
    for (auto it = m->begin(); it != m->end(); ++it)
      out.emplace_back(QString::fromStdString(it.key()),
                       std::make_shared<const Json>(it.value().is_object() ? it.value() : Json::object()));
  // Busiest first; names with equal calls stay in document order because the sort is stable.
  std::stable_sort(out.begin(), out.end(),
                   [](const CallStats& a, const CallStats& b) { return a.calls() > b.calls(); });
  return out;
}

// Keeps the key order of the totals, which is also how report() prints the platforms; group() does
// its own sorting.
std::vector<Entry> numbersOf(const Json& totals, const char* key) {
  std::vector<Entry> out;
  if (const Json* m = json::object(totals, key)) {
    out.reserve(m->size());
    for (auto it = m->begin(); it != m->end(); ++it)
      out.emplace_back(QString::fromStdString(it.key()), numberOr0(it.value()));
  }
  return out;
}

double sumOf(const std::vector<Entry>& entries) {
  double s = 0;
  for (const auto& e : entries) s += e.second;
  return s;
}

// Entries ("a", 3) and ("b", 2.5) give "a 3, b 2.5"; no entries give an empty string.
QString pairs(const std::vector<Entry>& entries) {
  QStringList parts;
  for (const auto& [k, v] : entries) parts << k + u' ' + plain(v);
  return parts.join(QStringLiteral(", "));
}

// 5 over 2 answers gives "2.5"; with no answers the dash is shown, so that "nothing to measure"
// does not look like a measured 0.0.
QString per(double x, double answers) { return answers == 0 ? noBase() : QString::number(x / answers, 'f', 1); }

}  // namespace

// The record must not be null, as value() dereferences it unchecked; callsOf passes an empty
// object when there is nothing to hold.
CallStats::CallStats(QString name, std::shared_ptr<const Json> record)
    : name_(std::move(name)), record_(std::move(record)) {}
double CallStats::value(const char* key) const { return json::real(*record_, key).value_or(0.0); }
double CallStats::calls() const { return value("calls"); }
double CallStats::ok() const { return value("ok"); }
double CallStats::errors() const { return value("error"); }
double CallStats::timeouts() const { return value("timeout"); }
double CallStats::refused() const { return value("refused"); }
double CallStats::hedged() const { return value("hedged"); }
// The record holds the summed time, not an average: 1200 ms over 4 calls gives 300. Without calls
// the result is 0, which avoids dividing by zero.
double CallStats::avgMs() const { return calls() == 0 ? 0.0 : value("ms") / calls(); }

QString ModeEfficiency::roundsPerAnswer() const { return per(rounds, answers); }
QString ModeEfficiency::tokensInPerAnswer() const { return per(tokensInK, answers); }
// Both figures are in thousands, so the unit cancels out: 30 of 120 gives "25%". The base is
// tokens, not answers, so a mode with answers but no counted tokens shows the dash.
QString ModeEfficiency::cacheShare() const { return percent(cacheReadK, tokensInK); }
// 3 follow-ups over 12 answers give "25", rounded to a whole number.
QString ModeEfficiency::followUpsPer100() const {
  return answers == 0 ? noBase() : QString::number(followUps * 100.0 / answers, 'f', 0);
}

StatsSummary::StatsSummary(const Json& assistantTotals, const Json& appTotals, int days, UsersSummary users,
                           QStringList leftOut)
    : days_(days),
      users_(std::move(users)),
      answers_(mapOf(assistantTotals, "answers")),
      models_(callsOf(assistantTotals, "models")),
      steps_(callsOf(assistantTotals, "steps")),
      counts_(numbersOf(appTotals, "counts")),
      timings_(mapOf(appTotals, "timings")),
      platforms_(numbersOf(appTotals, "platforms")),
      leftOut_(std::move(leftOut)) {
  // counts_ is already filled by the initializer list here. The vector keeps the order that
  // group() falls back on for ties, the hash makes count() a direct lookup; both must hold the
  // same entries.
  countIndex_.reserve(int(counts_.size()));
  for (const auto& [k, v] : counts_) countIndex_.insert(k, v);
}

double StatsSummary::answer(const QString& key) const { return json::real(*answers_, key.toStdString()).value_or(0.0); }
// "ms" and "usd" are sums over the period, so they are divided by the "total" counter of the same
// map; without answers both averages are 0.
double StatsSummary::avgAnswerMs() const {
  return totalAnswers() == 0 ? 0.0 : answer(QStringLiteral("ms")) / totalAnswers();
}
double StatsSummary::avgAnswerUsd() const {
  return totalAnswers() == 0 ? 0.0 : answer(QStringLiteral("usd")) / totalAnswers();
}
// Takes the full counter name, prefix included; a counter that was never reported reads as 0.
double StatsSummary::count(const QString& name) const { return countIndex_.value(name, 0.0); }

// Each timing is a map with the number of measurements "n" and their summed "ms": n 4 and ms 1000
// give 250. No such timing, or n of 0, gives 0.
double StatsSummary::avgTiming(const QString& name) const {
  const Json* t = json::object(*timings_, name.toStdString());
  if (!t) return 0.0;
  const double n = json::real(*t, "n").value_or(0.0);
  return n == 0 ? 0.0 : json::real(*t, "ms").value_or(0.0) / n;
}

// With the prefix "screen_", a counter "screen_home" comes out as "home". This scans all counters
// and builds a new list on every call.
std::vector<Entry> StatsSummary::group(const QString& prefix) const {
  std::vector<Entry> out;
  for (const auto& [k, v] : counts_)
    if (k.startsWith(prefix)) out.emplace_back(k.mid(prefix.size()), v);
  // Equal counts keep their order from counts_, so the report does not reshuffle ties.
  std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.second > b.second; });
  return out;
}

// "lt2_5" reads as 2.5, "lt10" as 10 and "gte10" as 1000000010. A name without digits gets 0 and
// sorts to the front.
double StatsSummary::bucketEdge(const QString& name) {
  double edge = 0;
  int i = 0;
  while (i < name.size() && !name[i].isDigit()) ++i;
  if (i < name.size()) {
    int j = i;
    while (j < name.size() && name[j].isDigit()) ++j;
    QString run = name.mid(i, j - i);
    // The underscore stands for a decimal point only when a digit follows it; otherwise the number
    // ends there, so "lt5_x" reads as 5.
    if (j + 1 < name.size() && name[j] == u'_' && name[j + 1].isDigit()) {
      int k = j + 1;
      while (k < name.size() && name[k].isDigit()) ++k;
      run += u'.' + name.mid(j + 1, k - j - 1);
    }
    edge = run.toDouble();
    // A run of digits too long for a double converts to infinity; it is treated like a name
    // without a number.
    if (!std::isfinite(edge)) edge = 0;
  }
  // Added after the finite check, so an open-ended bucket lands behind the "lt" bucket with the
  // same number.
  if (name.startsWith(QLatin1String("gte"))) edge += 1.0e9;
  return edge;
}

// Reads the server's answer map, not the app counters that group() reads. Each edge is computed
// once and kept beside its entry, so the sort does not parse names again.
std::vector<Entry> StatsSummary::buckets(const QString& prefix) const {
  std::vector<std::pair<double, Entry>> keyed;
  const std::string p = prefix.toStdString();
  for (auto it = answers_->begin(); it != answers_->end(); ++it) {
    // rfind with position 0 can only match at the start, which makes this a prefix test without
    // searching the rest of the key.
    if (it.key().rfind(p, 0) != 0) continue;
    const QString name = QString::fromStdString(it.key().substr(p.size()));
    keyed.push_back({bucketEdge(name), {name, numberOr0(it.value())}});
  }
  // Compares the edges alone, so buckets with the same edge stay in document order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Entry> out;
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

// The "vz_answers_" counters decide which modes exist: one with rounds or tokens but no such
// counter gets no row. Rows follow group(), the mode with the most answers first.
std::vector<ModeEfficiency> StatsSummary::efficiency() const {
  std::vector<ModeEfficiency> out;
  for (const auto& [mode, answers] : group(QStringLiteral("vz_answers_"))) {
    ModeEfficiency m;
    m.mode = mode;
    m.answers = answers;
    m.rounds = count(QStringLiteral("vz_rounds_") + mode);
    m.tokensInK = count(QStringLiteral("vz_tokens_in_k_") + mode);
    m.cacheReadK = count(QStringLiteral("vz_cache_read_k_") + mode);
    m.followUps = count(QStringLiteral("vz_followups_") + mode);
    out.push_back(m);
  }
  return out;
}

// The app's own count of answers over all modes; totalAnswers() is the server's count, and the two
// need not agree.
double StatsSummary::efficiencyAnswers() const { return sumOf(group(QStringLiteral("vz_answers_"))); }

// The rows come in the fixed order of the table, zeros included. With 40 answers, a counter of 3
// gives "7.5"; without answers every row shows the dash.
std::vector<std::pair<QString, QString>> StatsSummary::accuracyPer100() const {
  static const std::pair<const char*, const char*> rows[] = {
      {"Claims unproven", "vz_claim_unproven"}, {"Differs from request", "vz_differs_from_request"},
      {"Screen missed", "vz_screen_missed"},    {"Values with no source", "vz_value_unsourced"},
      {"Dissatisfied", "vz_dissatisfied"},      {"Undone by hand", "vz_undone_by_hand"},
      {"Estimates given", "vz_estimate"},       {"Estimates the app found wrong", "vz_estimate_wrong"}};
  const double a = efficiencyAnswers();
  std::vector<std::pair<QString, QString>> out;
  for (const auto& [label, counter] : rows)
    out.emplace_back(QString::fromLatin1(label),
                     a == 0 ? noBase() : QString::number(count(QString::fromLatin1(counter)) * 100.0 / a, 'f', 1));
  return out;
}

// For a mode "fast" with 8 estimates and 2 of them answered by a no, the line is "fast: 2 of 8
// (25%)". Modes without estimates are skipped, as there is no share to show.
QStringList StatsSummary::estimateNo() const {
  QStringList out;
  for (const auto& [mode, answers] : group(QStringLiteral("vz_answers_"))) {
    const double e = count(QStringLiteral("vz_estimate_") + mode);
    const double n = count(QStringLiteral("vz_estimate_no_") + mode);
    if (e <= 0) continue;
    out << mode + QStringLiteral(": ") + plain(n) + QStringLiteral(" of ") + plain(e) + QStringLiteral(" (") +
               percent(n, e) + u')';
  }
  return out;
}

// Each share below needs a base of at least 5, which keeps a few odd cases from raising a warning
// and also rules out a division by zero. The order of the checks is the order of the lines in the
// report.
QStringList StatsSummary::warnings() const {
  QStringList out;
  for (const CallStats& m : models_) {
    if (m.calls() < 5) continue;
    const double f = m.errors() + m.timeouts() + m.refused();
    // The limit itself already warns: of 10 calls, 1 error and 1 timeout make 0.2, shown as "20%
    // of calls failed".
    if (f / m.calls() >= 0.2)
      out << m.name() + QStringLiteral(": ") + percent(f, m.calls()) + QStringLiteral(" of calls failed (") +
                 plain(m.errors()) + QStringLiteral(" errors, ") + plain(m.timeouts()) + QStringLiteral(" timeouts, ") +
                 plain(m.refused()) + QStringLiteral(" refused)");
  }
  const double total = totalAnswers();
  const double failed = answer(QStringLiteral("failed"));
  // 1 failure in 20 answers is exactly 0.05 and warns; the time and cost checks below are strict,
  // so an average of exactly 10 seconds stays quiet.
  if (total >= 5 && failed / total >= 0.05)
    out << QStringLiteral("Vessio could not answer ") + percent(failed, total) + QStringLiteral(" of questions");
  if (total >= 5 && avgAnswerMs() > 10000)
    out << QStringLiteral("Answers take ") + seconds(avgAnswerMs()) + QStringLiteral(" on average");
  if (total >= 5 && avgAnswerUsd() > 0.01)
    out << QStringLiteral("Average answer costs $") + QString::number(avgAnswerUsd(), 'f', 4) +
               QStringLiteral(", above the 1 cent target");
  // The base is the sum over all "vz_turn_model_" counters, whichever model they name.
  const double tasks = sumOf(group(QStringLiteral("vz_turn_model_")));
  const double turnFailed = count(QStringLiteral("vz_turn_failed"));
  if (tasks >= 5 && turnFailed / tasks >= 0.05)
    out << QStringLiteral("App tasks failed on every model ") + plain(turnFailed) + QStringLiteral(" times");
  const double expected = count(QStringLiteral("vz_files_expected"));
  const double delivered = count(QStringLiteral("vz_files_delivered"));
  // Here a low share is the bad one: 4 of 5 files delivered is 0.8 and stays quiet, 3 of 5 warns
  // with "60%".
  if (expected >= 5 && delivered / expected < 0.8)
    out << QStringLiteral("Only ") + percent(delivered, expected) +
               QStringLiteral(" of the files users asked for were delivered");
  const double withFiles = count(QStringLiteral("vz_task_with_files"));
  if (withFiles >= 5 && count(QStringLiteral("vz_task_question")) / withFiles > 1)
    out << QStringLiteral("File tasks ask more than one question on average");
  const double checked = count(QStringLiteral("vz_check_done"));
  const double mismatch = count(QStringLiteral("vz_check_mismatch"));
  if (checked >= 5 && mismatch / checked >= 0.1)
    out << QStringLiteral("The app's formulas disagreed with ") + percent(mismatch, checked) +
               QStringLiteral(" of checked answers");
  const double down = count(QStringLiteral("vz_rating_down"));
  // Only rated answers form the base, so unrated ones do not dilute the share: 3 down and 7 up
  // reach 0.3 and warn.
  const double rated = down + count(QStringLiteral("vz_rating_up"));
  if (rated >= 5 && down / rated >= 0.3)
    out << percent(down, rated) + QStringLiteral(" of rated answers got a thumbs-down");
  const double errors = count(QStringLiteral("errors"));
  // The one check without a minimum: a single reported error is enough.
  if (errors > 0) out << plain(errors) + QStringLiteral(" app errors reported (see the Errors tab)");
  return out;
}

// Builds the whole text from the other methods, so a figure here matches what they return. The
// users, warnings and left-out sections disappear when empty; most other headings stay even with
// nothing below them.
QString StatsSummary::report() const {
  QString o;
  o.reserve(4096);
  auto line = [&o](const QString& s) { o += s + u'\n'; };
  line(QStringLiteral("Kestrove statistics, last %1 day%2").arg(days_).arg(days_ == 1 ? "" : "s"));
  line({});
  if (!users_.isEmpty()) {
    o += users_.report();
    line({});
  }
  const QStringList warn = warnings();
  if (!warn.isEmpty()) {
    line(QStringLiteral("Needs attention:"));
    for (const QString& w : warn) line(QStringLiteral("- ") + w);
    line({});
  }
  if (!leftOut_.isEmpty()) {
    line(QStringLiteral("Left out of the sums:"));
    for (const QString& w : leftOut_) line(QStringLiteral("- ") + w);
    line({});
  }
  // Shortens the many lookups in the server's answer map; a missing key prints as "0".
  auto a = [this](const char* k) { return plain(answer(QString::fromLatin1(k))); };
  line(QStringLiteral("Vessio answers (server pipeline): ") + plain(totalAnswers()));
  line(QStringLiteral("  answered ") + a("answered") + QStringLiteral(", from memory ") + a("memory") +
       QStringLiteral(", handed to app screens ") + a("app_task") + QStringLiteral(", failed ") + a("failed"));
  line(QStringLiteral("  average ") + seconds(avgAnswerMs()) + QStringLiteral(", average cost $") +
       QString::number(avgAnswerUsd(), 'f', 4) + QStringLiteral(", over 1 cent ") + a("over_budget"));
  line(QStringLiteral("  translated ") + a("translated") + QStringLiteral(", reviewed ") + a("reviewed") +
       QStringLiteral(", web search ") + a("web"));
  line(QStringLiteral("  modes: fast ") + a("mode_fast") + QStringLiteral(", deep ") + a("mode_deep") +
       QStringLiteral(", accurate ") + a("mode_accurate"));
  // Buckets print by edge, for example "lt5 12, gte10 3", not by count.
  line(QStringLiteral("  time: ") + pairs(buckets(QStringLiteral("time_"))));
  line(QStringLiteral("  cost: ") + pairs(buckets(QStringLiteral("cost_"))));
  line({});
  line(QStringLiteral("Models (calls, ok, errors, timeouts, refused, hedged, avg time):"));
  for (const CallStats& m : models_)
    line(QStringLiteral("  ") + m.name() + QStringLiteral(": ") + plain(m.calls()) + QStringLiteral(", ") +
         percent(m.ok(), m.calls()) + QStringLiteral(" ok, ") + plain(m.errors()) + QStringLiteral(", ") +
         plain(m.timeouts()) + QStringLiteral(", ") + plain(m.refused()) + QStringLiteral(", ") + plain(m.hedged()) +
         QStringLiteral(", ") + seconds(m.avgMs()));
  line({});
  line(QStringLiteral("Steps (calls, ok, avg time):"));
  for (const CallStats& s : steps_)
    line(QStringLiteral("  ") + s.name() + QStringLiteral(": ") + plain(s.calls()) + QStringLiteral(", ") +
         percent(s.ok(), s.calls()) + QStringLiteral(" ok, ") + seconds(s.avgMs()));
  line({});
  line(QStringLiteral("Efficiency and accuracy (per mode):"));
  for (const ModeEfficiency& m : efficiency())
    line(QStringLiteral("  ") + m.mode + QStringLiteral(": ") + plain(m.answers) + QStringLiteral(" answers") +
         kStatsDot + m.roundsPerAnswer() + QStringLiteral(" rounds") + kStatsDot + m.tokensInPerAnswer() +
         QStringLiteral("k tokens in") + kStatsDot + m.cacheShare() + QStringLiteral(" from cache") + kStatsDot +
         m.followUpsPer100() + QStringLiteral(" follow-ups per 100"));
  line(QStringLiteral("  Per 100 answers:"));
  for (const auto& [label, value] : accuracyPer100())
    line(QStringLiteral("    ") + label + QStringLiteral(": ") + value);
  const QStringList no = estimateNo();
  if (!no.isEmpty()) {
    line(QStringLiteral("  A no after an estimate:"));
    for (const QString& t : no) line(QStringLiteral("    ") + t);
  }
  line({});
  line(QStringLiteral("Vessio in the app:"));
  // Lists every counter that begins with "vz_", so those already used for the efficiency figures
  // appear again here as raw counts.
  for (const auto& [name, n] : group(QStringLiteral("vz_")))
    line(QStringLiteral("  ") + name + QStringLiteral(": ") + plain(n));
  QStringList timingNames;
  // The full name is kept because avgTiming() looks it up as it stands; the names are then sorted,
  // as the totals hold them in order of first appearance.
  for (auto it = timings_->begin(); it != timings_->end(); ++it)
    if (it.key().rfind("vz_", 0) == 0) timingNames << QString::fromStdString(it.key());
  timingNames.sort();
  for (const QString& t : timingNames)
    line(QStringLiteral("  average ") + t + QStringLiteral(": ") + seconds(avgTiming(t)));
  line({});
  line(QStringLiteral("App: opens ") + plain(count(QStringLiteral("app_open"))) + QStringLiteral(", platforms ") +
       pairs(platforms_));
  line(QStringLiteral("Screens opened:"));
  for (const auto& [name, n] : group(QStringLiteral("screen_")))
    line(QStringLiteral("  ") + name + QStringLiteral(": ") + plain(n));
  const auto errors = group(QStringLiteral("error_"));
  if (!errors.empty()) {
    line(QStringLiteral("Errors by feature:"));
    for (const auto& [name, n] : errors) line(QStringLiteral("  ") + name + QStringLiteral(": ") + plain(n));
  }
  return o;
}

// The strings are taken by value because a coroutine may still need them after the caller's
// temporaries are gone. The store is held by reference and must outlive the task.
QCoro::Task<std::vector<DayDocument>> readDays(DocumentStore& store, QString collection, QString firstDay) {
  Query q;
  q.collectionPath = collection;
  // Day keys have the form YYYY-MM-DD, so their text order is their date order and one lower bound
  // selects the period.
  q.where(QStringLiteral("__name__"), QueryFilter::Op::greaterOrEqual, Json(firstDay.toStdString()));
  const std::vector<StoredDocument> docs = co_await store.runQuery(q);
  std::vector<DayDocument> out;
  out.reserve(docs.size());
  for (const auto& d : docs) out.emplace_back(d.id, d.data);
  co_return out;
}

QCoro::Task<StatsSummary> loadStats(DocumentStore& store, int days, QDateTime now) {
  const QString first = periodStartKey(now, days);
  // The two daily reads are in flight together; the users read follows them.
  auto assistantRead = readDays(store, QStringLiteral("ai_stats_daily"), first);
  // A QCoro task starts running when it is called, not when it is awaited, so this query goes out
  // before the first result is in. Awaiting the first task before this line would make the reads
  // sequential.
  auto appRead = readDays(store, QStringLiteral("app_stats_daily"), first);
  const std::vector<DayDocument> assistant = co_await assistantRead;
  const std::vector<DayDocument> app = co_await appRead;
  const std::vector<DayDocument> usersDays = co_await readDays(store, QStringLiteral("app_users_daily"), first);
  // The map sorts the days by key, that is by date; UsersSummary relies on this for its list of
  // days.
  std::map<QString, Json> byDay;
  for (const auto& [day, data] : usersDays) byDay[day] = data;
  // Both sums append to this one list, the assistant's lines first, so it must be passed on only
  // after both have run.
  QStringList leftOut;
  const Json assistantTotals = sumDocs(assistant, &leftOut);
  const Json appTotals = sumDocs(app, &leftOut);
  co_return StatsSummary(assistantTotals, appTotals, days, UsersSummary(byDay), leftOut);
}

}  // namespace admin
