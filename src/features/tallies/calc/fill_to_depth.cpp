#include "features/tallies/calc/fill_to_depth.h"

#include "features/tallies/calc/tally_math.h"

#include <algorithm>
#include <vector>

FillResult FillToDepth::solve(const TallySheet& sheet, double target) {
  FillResult r;
  r.target = target;
  double sum = 0;
  bool stopped = false;
  for (const StringItem& row : sheet.items) {
    if (!row.inString()) continue;
    const auto len = TallyMath::effectiveLength(sheet, row);
    if (!len) continue;
    if (!stopped && sum + *len > target + 1e-6) {
      stopped = true;
      r.nextOverrun = *len - (target - sum);
    }
    if (stopped) break;
    sum += *len;
    ++r.rowsUsed;
    if (isJoint(row.type)) ++r.joints;
  }
  r.reached = sum;
  const double gap = target - sum;
  if (gap > 0.005) std::tie(r.pupKeys, r.pupLength) = pupsFor(sheet, gap);
  r.stands = r.joints / std::max(sheet.standSize, 1);
  return r;
}

std::pair<QStringList, double> FillToDepth::pupsFor(const TallySheet& sheet, double gap) {
  struct Pup {
    QString key;
    double length;
  };
  std::vector<Pup> pups;
  for (const StringItem& row : sheet.items)
    if (row.type == ItemType::pup && row.status == ItemStatus::spare && row.length && *row.length > 0)
      pups.push_back({row.key, *row.length});
  if (pups.empty()) return {{}, 0};
  const double limit = gap + 1e-6;
  QStringList keys;
  double best = 0;
  if (pups.size() <= 14) {
    // Every subset, numbered by a bit mask over the pups in row order; the first mask
    // with the largest sum that fits wins.
    unsigned bestMask = 0;
    const unsigned end = 1u << pups.size();
    for (unsigned mask = 1; mask < end; ++mask) {
      double sum = 0;
      for (size_t b = 0; b < pups.size(); ++b)
        if (mask & (1u << b)) sum += pups[b].length;
      if (sum <= limit && sum > best) {
        best = sum;
        bestMask = mask;
      }
    }
    for (size_t b = 0; b < pups.size(); ++b)
      if (bestMask & (1u << b)) keys << pups[b].key;
    return {keys, best};
  }
  std::stable_sort(pups.begin(), pups.end(), [](const Pup& a, const Pup& b) { return a.length > b.length; });
  for (const Pup& p : pups)
    if (best + p.length <= limit) {
      best += p.length;
      keys << p.key;
    }
  return {keys, best};
}

TallySheet FillToDepth::trimmed(const TallySheet& sheet, int n) {
  TallySheet out = sheet;
  out.items.clear();
  for (const StringItem& row : sheet.items) {
    if (out.items.size() >= n) break;
    if (row.inString() && row.length) out.items.append(row);
  }
  return out;
}
