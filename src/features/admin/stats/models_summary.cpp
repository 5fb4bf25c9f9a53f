/*
 * Loads the AI model statistics of a period and turns them into lists, costs and a plain text
 * report. loadModels() reads the daily counters, the daily spending and the latest tasks, then
 * builds a ModelsSummary from the first two and returns the tasks beside it. The summary never
 * changes its data after construction; each list is computed anew when asked for. Names from
 * counters, spending and tasks are matched through costKey(), so differences in case or
 * punctuation do not separate them. The static functions work on one task document and need no
 * summary.
 */
#include "features/admin/stats/models_summary.h"

#include "core/platform/document_store.h"
#include "core/utils/json.h"
#include "features/admin/stats/stats_summary.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace admin {

namespace {

const QString kModelsDot = QStringLiteral(" \u00b7 ");

// A counter that cannot be read as a number counts as 0, so the sums and ratios below need no
// checks for missing fields.
double num(const Json& j, const char* key) { return json::real(j, key).value_or(0.0); }

// Stable, so entries with equal amounts keep the order they came in.
template <typename P>
void largestFirst(std::vector<P>& v) {
  std::stable_sort(v.begin(), v.end(), [](const P& a, const P& b) { return a.second > b.second; });
}

QString usd3(double v) { return QStringLiteral("$") + QString::number(v, 'f', 3); }

}  // namespace

// counters must not be null here; engineModes() sets it for each mode, to an empty object if need
// be.
double ModeTotals::value(const char* name) const { return num(*counters, name); }
QString ModeTotals::label() const { return ModelsSummary::modeLabel(key); }
QString ModeTotals::failureShare() const { return percent(value("failed"), value("tasks")); }
// "ms" is the total over the tasks: 90000 ms over 3 tasks gives 30000. Without tasks the answer is
// 0 instead of a division by zero.
double ModeTotals::averageMs() const { return value("tasks") == 0 ? 0.0 : value("ms") / value("tasks"); }

// A plain search through the list; a counter the record lacks reads as 0.
double ModelRecord::value(const char* key) const {
  const QLatin1String k(key);
  for (const auto& [name, v] : counters)
    if (name == k) return v;
  return 0.0;
}
double ModelRecord::notOk() const { return value("failed") + value("error") + value("timeout") + value("refused"); }
double ModelRecord::fallbacks() const { return value("fallback") + value("hedged"); }
double ModelRecord::averageMs() const { return calls() == 0 ? 0.0 : value("ms") / calls(); }
// The failure counters appear here too, although notOk() already includes them: calls 10, ok 8, ms
// 5000, failed 2 and timeout 0 leave just the entry for failed.
QStringList ModelRecord::extras() const {
  QStringList out;
  for (const auto& [name, v] : counters)
    if (name != QLatin1String("calls") && name != QLatin1String("ok") && name != QLatin1String("ms") && v > 0)
      out << name + u' ' + plain(v);
  return out;
}

// Totals that are not an object become an empty one, so the lookups find nothing instead of
// failing. Copies of the summary share this one read-only document.
ModelsSummary::ModelsSummary(Json totals, std::vector<std::pair<QString, double>> modelCosts)
    : totals_(std::make_shared<const Json>(totals.is_object() ? std::move(totals) : Json::object())),
      modelCosts_(std::move(modelCosts)) {}

// Each mode gets its own copy of its counters and so stays valid after the summary is gone. A mode
// whose value is not an object is still listed, with zeros, whereas records() drops such a model.
std::vector<ModeTotals> ModelsSummary::engineModes() const {
  std::vector<ModeTotals> out;
  if (const Json* m = json::object(*totals_, "engine"))
    for (auto it = m->begin(); it != m->end(); ++it)
      out.push_back({QString::fromStdString(it.key()),
                     std::make_shared<const Json>(it.value().is_object() ? it.value() : Json::object())});
  return out;
}

std::vector<ModelRecord> ModelsSummary::records(const char* key) const {
  std::vector<ModelRecord> out;
  if (const Json* m = json::object(*totals_, key))
    for (auto it = m->begin(); it != m->end(); ++it) {
      if (!it.value().is_object()) continue;
      ModelRecord r{QString::fromStdString(it.key()), {}};
      // Values that are not numbers are skipped, and a model left with no counter at all is not
      // listed.
      for (auto c = it.value().begin(); c != it.value().end(); ++c)
        if (c.value().is_number()) r.counters.emplace_back(QString::fromStdString(c.key()), c.value().get<double>());
      if (!r.counters.empty()) out.push_back(std::move(r));
    }
  std::stable_sort(out.begin(), out.end(),
                   [](const ModelRecord& a, const ModelRecord& b) { return a.calls() > b.calls(); });
  return out;
}

std::vector<ModelRecord> ModelsSummary::engineModels() const { return records("engine_models"); }
std::vector<ModelRecord> ModelsSummary::fastModels() const { return records("models"); }

std::vector<std::pair<QString, double>> ModelsSummary::costs() const {
  std::vector<std::pair<QString, double>> out;
  for (const auto& c : modelCosts_)
    if (c.second > 0) out.push_back(c);
  largestFirst(out);
  return out;
}

// Adds up every entry, including those costs() leaves out for not being above 0.
double ModelsSummary::totalCost() const {
  double s = 0;
  for (const auto& c : modelCosts_) s += c.second;
  return s;
}

// Merges the reasons of the task engine and of fast mode: "timeout" 3 in one map and 2 in the
// other gives a single entry of 5.
std::vector<std::pair<QString, double>> ModelsSummary::reasons() const {
  std::vector<std::pair<QString, double>> out;
  // Holds the position of each reason in out. Positions stay right while out grows, where pointers
  // would break when it reallocates.
  QHash<QString, size_t> at;
  for (const char* key : {"engine_reasons", "reasons"})
    if (const Json* m = json::object(*totals_, key))
      for (auto it = m->begin(); it != m->end(); ++it) {
        const QString reason = QString::fromStdString(it.key());
        const double n = it.value().is_number() ? it.value().get<double>() : 0.0;
        auto found = at.find(reason);
        if (found == at.end()) {
          at.insert(reason, out.size());
          out.emplace_back(reason, n);
        } else {
          out[*found].second += n;
        }
      }
  // Must wait until both maps are merged, because removing or sorting entries makes the stored
  // positions wrong. The negated test also drops NaN, which would upset the sort.
  out.erase(std::remove_if(out.begin(), out.end(), [](const auto& r) { return !(r.second > 0); }), out.end());
  largestFirst(out);
  return out;
}

QString ModelsSummary::costKey(const QString& name) {
  // The lowering comes first because the pattern replaces capitals as well. "Ab-1.5" becomes
  // "ab_1_5", and a run at either end still leaves its "_".
  static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
  return name.toLower().replace(others, QStringLiteral("_"));
}

// With "m-1-large" at 2 and "m-1-small" at 1, asking for "m-1" gives 3. If "M.1" is also booked at
// 0.5, its key equals the one asked for and the answer is 0.5. One amount can count for several
// short names, so these results need not add up to totalCost().
double ModelsSummary::costOf(const QString& model) const {
  const QString k = costKey(model);
  double exact = 0, within = 0;
  bool anyExact = false;
  for (const auto& [name, usd] : modelCosts_) {
    const QString ck = costKey(name);
    if (ck == k) {
      exact += usd;
      // A flag instead of a test on the sum, so that an exact entry of 0 still wins over the
      // longer names.
      anyExact = true;
    } else if (!k.isEmpty() && ck.contains(k)) {
      // Every name contains the empty key, hence the test above; without it a nameless model would
      // be given all the spending.
      within += usd;
    }
  }
  return anyExact ? exact : within;
}

// Any one of the three is enough, and both limits are strict: a finished task of exactly 600000 ms
// and 0.5 is not a problem.
bool ModelsSummary::isProblem(const Json& task) {
  return json::textOr(task, "outcome") == QLatin1String("failed") || num(task, "ms") > 600000 || num(task, "usd") > 0.5;
}

// Splits each model's cost over its attempts by time, in two passes, because the shares need the
// model's total time first. A cost of 0.30 over attempts of 10000 and 20000 ms gives 0.10 and
// 0.20. The parts keep the order of the attempts.
std::vector<TaskPart> ModelsSummary::partsOf(const Json& task) {
  std::vector<TaskPart> out;
  const Json* attempts = json::list(task, "attempts");
  if (!attempts) return out;
  std::map<QString, double> cost;
  if (const Json* byModel = json::object(task, "costByModel"))
    for (auto it = byModel->begin(); it != byModel->end(); ++it)
      cost[costKey(QString::fromStdString(it.key()))] = it.value().is_number() ? it.value().get<double>() : 0.0;
  std::map<QString, std::pair<double, int>> time;  // total ms and attempts by model key
  for (const Json& a : *attempts) {
    if (!a.is_object()) continue;
    auto& t = time[costKey(json::textOr(a, "model"))];
    t.first += num(a, "ms");
    t.second += 1;
  }
  for (const Json& a : *attempts) {
    // Has to skip the same entries as the first pass, so that each attempt handled here has been
    // counted in time.
    if (!a.is_object()) continue;
    TaskPart p;
    p.role = roleLabel(json::textOr(a, "role"));
    p.model = json::textOr(a, "model");
    p.ms = num(a, "ms");
    p.ok = json::textOr(a, "outcome") == QLatin1String("ok");
    p.reason = json::text(a, "reason");
    const QString k = costKey(p.model);
    const auto c = cost.find(k);
    // A model without an entry in "costByModel" costs nothing.
    const double modelCost = c == cost.end() ? 0.0 : c->second;
    const auto& [totalMs, n] = time[k];
    // When no time was recorded the cost is shared evenly: 0.30 over 3 attempts is 0.10 each. n is
    // at least 1, since the first pass counted this very attempt.
    p.usd = totalMs > 0 ? modelCost * p.ms / totalMs : modelCost / n;
    out.push_back(std::move(p));
  }
  return out;
}

QString ModelsSummary::roleLabel(const QString& role) {
  static const QHash<QString, QString> labels{{"triage", "Size check"},
                                              {"planner", "Plan"},
                                              {"worker", "Work"},
                                              {"worker-fix", "Fix round"},
                                              {"checker", "Check"},
                                              {"keeper", "Memory"},
                                              {"screens", "Screen values"},
                                              {"search", "Web search"},
                                              {"edit-plan", "Edit list"},
                                              {"apply", "Apply to file"},
                                              {"file-checks", "File checks"},
                                              {"cross-check", "Cross-check"},
                                              {"prepare", "Read the file"},
                                              {"edit-job", "Edit and proof"},
                                              {"second-reading", "Second reading"},
                                              {"reading-compare", "Compare readings"},
                                              {"defect-check", "Test the claim"}};
  // A role without a label is shown under its own key.
  return labels.value(role, role);
}

QString ModelsSummary::modeLabel(const QString& mode) {
  if (mode == QLatin1String("deep")) return QStringLiteral("Deeper");
  if (mode == QLatin1String("accurate")) return QStringLiteral("Accurate +");
  if (mode == QLatin1String("reading")) return QStringLiteral("Photo reading");
  return mode;
}

double ModelsSummary::taskCost(const Json& task) {
  const double c = num(task, "costUsd");
  if (c > 0) return c;
  // The fallback counts what partsOf() could assign; the cost of a model that no attempt names is
  // not in it.
  double s = 0;
  for (const TaskPart& p : partsOf(task)) s += p.usd;
  return s;
}

// An attempt by "m" in the role "worker" that failed with the reason "slow" reads "m worker failed
// (slow)". Roles stay as raw keys here, while the mode gets its label.
QString ModelsSummary::taskLine(const Json& task) {
  QStringList attempts;
  if (const Json* list = json::list(task, "attempts"))
    for (const Json& a : *list) {
      if (!a.is_object()) continue;
      QString one = json::textOr(a, "model") + u' ' + json::textOr(a, "role") + u' ' + json::textOr(a, "outcome");
      if (const auto r = json::text(a, "reason")) one += QStringLiteral(" (") + *r + u')';
      attempts << one;
    }
  return modeLabel(json::textOr(task, "mode")) + u' ' + json::textOr(task, "outcome") + QStringLiteral(", ") +
         seconds(num(task, "ms")) + QStringLiteral(", $") + QString::number(num(task, "usd"), 'f', 3) + kModelsDot +
         attempts.join(QStringLiteral("; "));
}

// days is used for the heading alone, so it must be the period the summary was loaded for.
// problemTasks is printed as given, without a check by isProblem(). Sections without entries are
// left out, heading included.
QString ModelsSummary::report(int days, const std::vector<Json>& problemTasks) const {
  QString o = QStringLiteral("Vessio models, last %1 day(s)\n").arg(days);
  for (const ModeTotals& m : engineModes())
    o += QStringLiteral("\n%1: %2 tasks, %3 done, %4 stopped, %5 failed (%6), avg %7\n")
             .arg(m.label(), plain(m.value("tasks")), plain(m.value("done")), plain(m.value("stopped")),
                  plain(m.value("failed")), m.failureShare(), seconds(m.averageMs()));
  auto block = [&](const QString& title, const std::vector<ModelRecord>& records) {
    if (records.empty()) return;
    o += u'\n' + title + u'\n';
    for (const ModelRecord& r : records) {
      // A model listed in both blocks shows the same whole amount in each, because spending is not
      // split between the engine and fast mode.
      o += QStringLiteral("- %1: %2 calls, %3 ok, %4 not ok, %5 backups used, %6")
               .arg(r.name, plain(r.calls()), plain(r.ok()), plain(r.notOk()), plain(r.fallbacks()),
                    usd3(costOf(r.name)));
      // Without recorded time the average would be 0, so it is left out.
      if (r.averageMs() > 0) o += QStringLiteral(", avg ") + seconds(r.averageMs());
      const QStringList extras = r.extras();
      if (!extras.isEmpty()) o += kModelsDot + extras.join(QStringLiteral(", "));
      o += u'\n';
    }
  };
  block(QStringLiteral("Deeper / Accurate + models"), engineModels());
  block(QStringLiteral("Fast models"), fastModels());
  const auto c = costs();
  if (!c.empty()) {
    o += QStringLiteral("\nCost by model ($%1 in all)\n").arg(QString::number(totalCost(), 'f', 2));
    for (const auto& [model, usd] : c) o += QStringLiteral("- ") + model + QStringLiteral(": ") + usd3(usd) + u'\n';
  }
  const auto r = reasons();
  if (!r.empty()) {
    o += QStringLiteral("\nWhy models failed\n");
    for (const auto& [reason, n] : r) o += QStringLiteral("- ") + reason + QStringLiteral(": ") + plain(n) + u'\n';
  }
  if (!problemTasks.empty()) {
    o += QStringLiteral("\nProblem tasks\n");
    for (const Json& t : problemTasks) o += QStringLiteral("- ") + taskLine(t) + u'\n';
  }
  return o;
}

// Adds by the exact name, in the order names first appear: {a: 1} and {a: 2, b: 1} give a 3, b 1.
// Spellings that differ are joined later, in costOf().
std::vector<std::pair<QString, double>> sumModelCosts(const std::vector<Json>& spendDocuments) {
  std::vector<std::pair<QString, double>> out;
  QHash<QString, size_t> at;
  for (const Json& d : spendDocuments)
    if (const Json* m = json::object(d, "models"))
      for (auto it = m->begin(); it != m->end(); ++it) {
        const QString name = QString::fromStdString(it.key());
        const double usd = it.value().is_number() ? it.value().get<double>() : 0.0;
        auto found = at.find(name);
        if (found == at.end()) {
          at.insert(name, out.size());
          out.emplace_back(name, usd);
        } else {
          out[*found].second += usd;
        }
      }
  return out;
}

// store is held by reference across the awaits and must live until the task is done.
QCoro::Task<ModelsLoad> loadModels(DocumentStore& store, int days, QDateTime now) {
  // Both daily collections start from this key, so counters and spending cover the same days.
  const QString first = periodStartKey(now, days);
  const std::vector<DayDocument> stats = co_await readDays(store, QStringLiteral("ai_stats_daily"), first);
  std::vector<std::pair<QString, double>> costs;
  // If this read fails the page still opens, with a warning in the log and all model costs at 0.
  // costs is assigned in the last step, so it is never half filled.
  try {
    const std::vector<DayDocument> spend = co_await readDays(store, QStringLiteral("ai_spend_daily"), first);
    std::vector<Json> data;
    for (const auto& d : spend) data.push_back(d.second);
    costs = sumModelCosts(data);
  } catch (const std::exception& e) {
    qWarning().noquote() << "Admin models: spending not read:" << e.what();
  }
  std::vector<Json> tasks;
  try {
    // Not bounded by the period: the newest 300 tasks are taken whatever days says, so some may be
    // older than the statistics beside them.
    Query q;
    q.collectionPath = QStringLiteral("ai_tasks");
    q.order(QStringLiteral("at"), true);
    q.limit = 300;
    const std::vector<StoredDocument> docs = co_await store.runQuery(q);
    for (const auto& d : docs) tasks.push_back(d.data);
  } catch (const std::exception& e) {
    qWarning().noquote() << "Admin models: tasks not read:" << e.what();
  }
  QStringList leftOut;
  // Is handed leftOut to fill, so it has to run before the result below copies that list.
  Json totals = sumDocs(stats, &leftOut);
  co_return ModelsLoad{ModelsSummary(std::move(totals), std::move(costs)), std::move(tasks), leftOut};
}

}  // namespace admin
