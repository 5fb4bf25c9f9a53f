/*
 * Keeps a running, model-weighted cost and an output count for one turn. Calls to add() raise both
 * totals; pacing() then reads the output count to say how much the model may still write, while
 * exceeded() compares the cost with the limit chosen at construction. The two figures are
 * separate: cost never changes the pacing, and pacing never stops a turn.
 */
#include "agent/service/task_budget.h"

#include "core/utils/json.h"

#include <algorithm>

// The cost limit is in weighted units, not raw tokens. Since exceeded() triggers at twice the
// limit, the two larger modes run until 300000 units and the others until 80000.
TaskBudget TaskBudget::forMode(ThinkingMode mode) {
  return TaskBudget(mode == ThinkingMode::deeper || mode == ThinkingMode::accuratePlus ? 150000 : 40000);
}

// Gives the (input, output) cost per token. The id is lower-cased first, so matching ignores case,
// and the first substring found wins. An unknown or empty id falls through to the cheapest pair
// instead of failing.
std::pair<double, double> TaskBudget::weightsFor(const QString& modelId) {
  const QString id = modelId.toLower();
  if (id.contains(QStringLiteral("opus"))) return {2.0, 10.0};
  if (id.contains(QStringLiteral("sonnet"))) return {1.0, 5.0};
  if (id.contains(QStringLiteral("minimax"))) return {0.075, 0.3};
  return {0.05, 0.2};
}

// `input` is taken as the full prompt count with both cache counts inside it, so they are
// subtracted before the plain rate applies. With weights {2, 10}, input 10000, cacheRead 8000,
// cacheWrite 1000 and output 500, plain is 1000 and the cost is 2000 + 1600 + 4000 + 5000 = 12600.
void TaskBudget::add(const QString& modelId, long long input, long long output, long long cacheRead,
                     long long cacheWrite) {
  const auto [wi, wo] = weightsFor(modelId);
  outputUsed_ += output;
  // If the cache counts add up to more than the input, plain becomes 0 instead of lowering the
  // cost; the cache parts are still charged in full. The inner max keeps the upper bound at or
  // above 0, because std::clamp needs its bounds in order.
  const long long plain = std::clamp(input - cacheRead - cacheWrite, 0LL, std::max(0LL, input));
  spent_ += double(plain) * wi + double(cacheRead) * wi * 0.1 + double(cacheWrite) * wi * 2.0 + double(output) * wo;
}

// With tokens 60000, 15000 written leaves 45000, and 50000 written gives the floor of 20000, not
// 10000. The max in the upper bound keeps the clamp valid when tokens is itself below 20000; the
// result is then 20000.
long long TaskBudget::pacingTotal(long long tokens) const {
  return std::clamp(tokens - outputUsed_, 20000LL, std::max(tokens, 20000LL));
}

Json TaskBudget::pacing(long long tokens) const { return Json{{"type", "tokens"}, {"total", pacingTotal(tokens)}}; }
