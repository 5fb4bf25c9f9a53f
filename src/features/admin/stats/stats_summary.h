#pragma once

#include "core/utils/json_fwd.h"
#include "features/admin/stats/stats_text.h"
#include "features/admin/stats/users_summary.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class DocumentStore;

namespace admin {

// One AI model or pipeline step of a period: its summed call record.
class CallStats {
 public:
  CallStats(QString name, std::shared_ptr<const Json> record);
  const QString& name() const { return name_; }
  double calls() const;
  double ok() const;
  double errors() const;
  double timeouts() const;
  double refused() const;
  double hedged() const;  // calls for which a backup request went out
  double avgMs() const;

 private:
  double value(const char* key) const;
  QString name_;
  std::shared_ptr<const Json> record_;
};

// One assistant mode's answers and what they took.
struct ModeEfficiency {
  QString mode;
  double answers = 0;
  double rounds = 0;
  double tokensInK = 0;
  double cacheReadK = 0;
  double followUps = 0;
  QString roundsPerAnswer() const;
  QString tokensInPerAnswer() const;
  QString cacheShare() const;
  QString followUpsPer100() const;
};

// The figures of a period of 1, 7 or 30 days: the assistant's answers as the server
// counted them, its model and pipeline-step calls, the app's counters and timings and the
// users summary; fixed when built, shared freely.
class StatsSummary {
 public:
  // The period's assistant and app documents, each added up with sumDocs.
  StatsSummary(const Json& assistantTotals, const Json& appTotals, int days, UsersSummary users,
               QStringList leftOut = {});

  int days() const { return days_; }
  const UsersSummary& users() const { return users_; }
  const std::vector<CallStats>& models() const { return models_; }
  const std::vector<CallStats>& steps() const { return steps_; }
  const std::vector<Entry>& platforms() const { return platforms_; }
  // Values of odd days that the sums left out, each naming its day.
  const QStringList& leftOut() const { return leftOut_; }

  double answer(const QString& key) const;
  double totalAnswers() const { return answer(QStringLiteral("total")); }
  double avgAnswerMs() const;
  double avgAnswerUsd() const;
  double count(const QString& name) const;
  double avgTiming(const QString& name) const;
  // Counters under a prefix, without it, most counted first.
  std::vector<Entry> group(const QString& prefix) const;
  // Answer buckets under a prefix, by their edge: lt1, lt5, lt10, gte10.
  std::vector<Entry> buckets(const QString& prefix) const;
  std::vector<ModeEfficiency> efficiency() const;
  double efficiencyAnswers() const;
  std::vector<std::pair<QString, QString>> accuracyPer100() const;
  QStringList estimateNo() const;
  QStringList warnings() const;
  QString report() const;

  // The edge a bucket name sorts by: its first number ("2_5" reads 2.5), past everything
  // else when it begins with "gte".
  static double bucketEdge(const QString& name);

 private:
  int days_;
  UsersSummary users_;
  std::shared_ptr<const Json> answers_;
  std::vector<CallStats> models_;
  std::vector<CallStats> steps_;
  std::vector<Entry> counts_;  // in order of first appearance
  QHash<QString, double> countIndex_;
  std::shared_ptr<const Json> timings_;
  std::vector<Entry> platforms_;
  QStringList leftOut_;
};

// Reads the period's documents of "ai_stats_daily" and "app_stats_daily" (together), then
// "app_users_daily", with the staff member's own access, and builds the summary. The
// period starts at the UTC date of now − (days − 1) × 24 h and has no end, so documents
// dated later are in too. A failed query fails the load.
QCoro::Task<StatsSummary> loadStats(DocumentStore& store, int days, QDateTime now);

// The daily documents of one collection from `firstDay` on, each with its key.
QCoro::Task<std::vector<DayDocument>> readDays(DocumentStore& store, QString collection, QString firstDay);

}  // namespace admin
