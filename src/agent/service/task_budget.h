#pragma once

// The token budget of one user turn: what the model may still write (the pacing figure
// sent with each request) and what the turn has cost so far, weighted by model.

#include "core/ai/agent_settings.h"
#include "core/utils/json_fwd.h"

#include <QString>
#include <utility>

class TaskBudget {
 public:
  explicit TaskBudget(long long limit = 80000) : limit_(limit) {}
  static TaskBudget forMode(ThinkingMode mode);

  void add(const QString& modelId, long long inputTokens, long long outputTokens, long long cacheRead = 0,
           long long cacheWrite = 0);
  static std::pair<double, double> weightsFor(const QString& modelId);
  static long long pacingTokens(bool large) { return large ? 60000 : 20000; }
  // {"type": "tokens", "total": tokens less the output used, between 20000 and
  // max(tokens, 20000)}.
  Json pacing(long long tokens) const;
  long long pacingTotal(long long tokens) const;
  // The turn has cost at least twice its limit.
  bool exceeded() const { return spent_ >= 2.0 * double(limit_); }

  long long limit() const { return limit_; }
  double spent() const { return spent_; }
  long long outputUsed() const { return outputUsed_; }

 private:
  long long limit_;
  double spent_ = 0;
  long long outputUsed_ = 0;
};
