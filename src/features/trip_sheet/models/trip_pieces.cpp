#include "features/trip_sheet/models/trip_pieces.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kEps = 1e-6;

int roundCount(double x) {
  if (!std::isfinite(x)) return 1;
  const double r = std::round(x);
  return static_cast<int>(std::clamp(r, 1.0, static_cast<double>(TripPieces::kMaxPieces)));
}
}  // namespace

TripComponentP TripPieces::repair(const TripComponentP& c) {
  if (c->unitLengths.empty()) {
    if (c->unit != TripUnit::tool && c->length > 0 && c->unitLength > 0 && c->length < c->unitLength - kEps) {
      if (c->kind == TripComponentKind::bha) {
        return c->with([&](TripComponent& x) {
          x.unit = TripUnit::tool;
          x.unitLengths = {c->length};
          x.unitKinds = {TripUnit::tool};
        });
      }
      const double per = c->unit == TripUnit::stand ? c->unitLength / 3 : c->unitLength;
      const int count = roundCount(c->length / per);
      return c->with([&](TripComponent& x) {
        x.unitLengths.assign(static_cast<size_t>(count), c->length / count);
        x.unitKinds.assign(static_cast<size_t>(count), TripUnit::joint);
      });
    }
    return c;
  }
  if (c->unit != TripUnit::stand) return c;
  if (!std::all_of(c->unitKinds.begin(), c->unitKinds.end(), [](TripUnit u) { return u == TripUnit::stand; })) return c;
  const double longest = *std::max_element(c->unitLengths.begin(), c->unitLengths.end());
  if (!(longest > 0)) return c;
  const double twoThirds = longest * 2 / 3;
  if (std::none_of(c->unitLengths.begin(), c->unitLengths.end(), [&](double p) { return p < twoThirds; })) return c;
  std::vector<double> lengths;
  std::vector<TripUnit> kinds;
  double standSum = 0;
  int stands = 0;
  for (double p : c->unitLengths) {
    if (p >= twoThirds) {
      lengths.push_back(p);
      kinds.push_back(TripUnit::stand);
      standSum += p;
      ++stands;
      continue;
    }
    const int count = roundCount(p / (longest / 3));
    if (static_cast<int>(lengths.size()) + count > kMaxPieces) return c;
    for (int k = 0; k < count; ++k) {
      lengths.push_back(p / count);
      kinds.push_back(TripUnit::joint);
    }
  }
  return c->with([&](TripComponent& x) {
    x.unitLengths = std::move(lengths);
    x.unitKinds = std::move(kinds);
    if (stands > 0) x.unitLength = standSum / stands;
  });
}

std::pair<std::vector<TripUnit>, std::vector<double>> TripPieces::of(const std::vector<Block>& blocks,
                                                                     int jointsPerStand, double jointLength) {
  long long total = 0;
  for (const auto& b : blocks) total += std::max(b.count, 0);
  if (total > kMaxPieces) return {};
  std::vector<TripUnit> kinds;
  std::vector<double> lengths;
  kinds.reserve(static_cast<size_t>(total));
  lengths.reserve(static_cast<size_t>(total));
  for (const auto& b : blocks) {
    const double len = b.unit == TripUnit::stand ? jointsPerStand * jointLength : jointLength;
    for (int i = 0; i < b.count; ++i) {
      kinds.push_back(b.unit);
      lengths.push_back(len);
    }
  }
  return {std::move(kinds), std::move(lengths)};
}

TripComponentP TripPieces::withBlocks(const TripComponentP& c, const std::vector<Block>& blocks, int jointsPerStand,
                                      double jointLength) {
  // Named, not bound: the lambda below captures them, which clang 14 refuses for bindings.
  auto made = of(blocks, jointsPerStand, jointLength);
  std::vector<TripUnit>& kinds = made.first;
  std::vector<double>& lengths = made.second;
  if (lengths.empty()) return c;
  double sum = 0;
  for (double l : lengths) sum += l;
  const bool anyStand = std::find(kinds.begin(), kinds.end(), TripUnit::stand) != kinds.end();
  const TripUnit first = kinds.front();
  return c->with([&](TripComponent& x) {
    x.length = sum;
    x.unitLengths = lengths;
    x.unitKinds = kinds;
    x.unit = anyStand ? TripUnit::stand : first;
    x.unitLength = anyStand ? jointsPerStand * jointLength : jointLength;
  });
}

bool TripPieces::mixed(const std::vector<Block>& blocks) {
  std::optional<TripUnit> seen;
  for (const auto& b : blocks) {
    if (b.count <= 0) continue;
    if (seen && *seen != b.unit) return true;
    seen = b.unit;
  }
  return false;
}

std::vector<TripPieces::Block> TripPieces::blocksOf(const TripComponent& c) {
  std::vector<Block> out;
  for (int i = 0; i < static_cast<int>(c.unitLengths.size()); ++i) {
    const TripUnit u = c.unitAt(i);
    if (!out.empty() && out.back().unit == u) ++out.back().count;
    else out.push_back({u, 1});
  }
  return out;
}

double TripPieces::jointLength(const TripComponent& c, int jointsPerStand) {
  double sum = 0;
  long long joints = 0;
  for (int i = 0; i < static_cast<int>(c.unitLengths.size()); ++i) {
    const TripUnit u = c.unitAt(i);
    if (u == TripUnit::tool) continue;
    sum += c.unitLengths[static_cast<size_t>(i)];
    joints += u == TripUnit::stand ? jointsPerStand : 1;
  }
  if (joints > 0) return sum / static_cast<double>(joints);
  return c.unit == TripUnit::stand && jointsPerStand != 0 ? c.unitLength / jointsPerStand : c.unitLength;
}
