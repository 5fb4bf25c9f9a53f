#pragma once

// Realistic console data for the emulator: a period of daily documents as the backend
// writes them, task records, error records and assistant reports. Each test writes what it
// needs with the owner's token, under keys of its own day range.

#include "cloud/cloud_env.h"
#include "core/platform/document_store.h"
#include "core/utils/json.h"
#include "features/admin/stats/stats_text.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <vector>

namespace fixtures {

struct Day {
  QString key;
  Json assistant, app, users, spend;
};

// `count` days ending on `last` (UTC), with a steady seeded mix of answers, model and step
// calls, app counters, device counts and spending.
inline std::vector<Day> days(QDate last, int count, quint32 seed = 7) {
  QRandomGenerator rng(seed);
  const char* models[] = {"gemini-2.5-flash", "gpt-4.1-mini", "claude-haiku"};
  const char* steps[] = {"triage", "plan", "answer", "review"};
  std::vector<Day> out;
  for (int i = count - 1; i >= 0; --i) {
    Day d;
    d.key = last.addDays(-i).toString(Qt::ISODate);
    const int total = 40 + int(rng.bounded(60));
    const int failed = int(rng.bounded(3));
    d.assistant = Json{{"answers", Json{{"total", total},
                                        {"answered", total - failed},
                                        {"failed", failed},
                                        {"ms", total * (2000 + int(rng.bounded(4000)))},
                                        {"usd", total * 0.004},
                                        {"mode_fast", total / 2},
                                        {"mode_deep", total / 3},
                                        {"time_lt1", total / 4},
                                        {"time_lt5", total / 2},
                                        {"time_gte5", total / 4}}}};
    Json m = Json::object();
    for (const char* name : models) {
      const int calls = 10 + int(rng.bounded(30));
      m[name] = Json{{"calls", calls}, {"ok", calls - 1}, {"error", 1}, {"ms", calls * 900}};
    }
    d.assistant["models"] = m;
    Json s = Json::object();
    for (const char* name : steps) s[name] = Json{{"calls", total}, {"ok", total}, {"ms", total * 300}};
    d.assistant["steps"] = s;
    d.app = Json{{"counts", Json{{"app_open", 100 + int(rng.bounded(50))},
                                 {"screen_kill_sheet", 20},
                                 {"screen_trip_sheet", 12},
                                 {"vz_message", 30},
                                 {"vz_answers_fast", 20},
                                 {"vz_rounds_fast", 30}}},
                 {"timings", Json{{"vz_answer", Json{{"ms", 90000}, {"n", 30}}}}},
                 {"platforms", Json{{"windows", 80}, {"android", 40}}}};
    const int devices = 20 + int(rng.bounded(20));
    d.users = Json{{"total", devices},
                   {"kind", Json{{"guest", devices / 3}, {"account", devices - devices / 3}}},
                   {"country", Json{{"NO", devices / 2}, {"GB", devices - devices / 2}}}};
    d.spend = Json{{"models", Json{{"gemini-2.5-flash", 0.12}, {"gpt-4.1-mini", 0.3}}}};
    out.push_back(std::move(d));
  }
  return out;
}

// Writes the days into the four daily collections, one batch per collection.
inline void writeDays(DocumentStore& owner, const std::vector<Day>& ds) {
  const std::pair<const char*, Json Day::*> collections[] = {{"ai_stats_daily", &Day::assistant},
                                                             {"app_stats_daily", &Day::app},
                                                             {"app_users_daily", &Day::users},
                                                             {"ai_spend_daily", &Day::spend}};
  for (const auto& [collection, member] : collections) {
    WriteBatch batch;
    for (const Day& d : ds) batch.set(QString::fromLatin1(collection) + u'/' + d.key, d.*member);
    await(owner.commit(std::move(batch)));
  }
}

}  // namespace fixtures
