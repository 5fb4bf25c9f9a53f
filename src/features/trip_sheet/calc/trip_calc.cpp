/*
 * Works out a trip sheet's volumes row by row and plans the row that comes next. compute walks the
 * rows once, carrying totals and the last tank reading forward, and its results, one per row at
 * the same index, feed summarize and tankWarning. Planning maps a bit depth to a component through
 * spans and spanAt, then steps along that component by measured pieces or by a nominal unit
 * length. Both halves treat row 0 as the starting point, not as a movement. Nothing here changes
 * the document; depths are compared with the shared kEps so that rounding does not shift a
 * boundary.
 */
#include "features/trip_sheet/calc/trip_calc.h"

#include "core/utils/number_text.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kEps = TripCalc::kDepthEps;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kMaxBoundaries = 100000;

// Turns NaN and infinity into "no value", so later arithmetic has just one kind of absence to
// handle.
std::optional<double> finite(const std::optional<double>& v) {
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

double tolerance(const TripDocument& d) {
  return std::isfinite(d.tolerance) && d.tolerance >= 0 ? d.tolerance : TripDocument::kDefaultTolerance;
}

// The limits keep the cast within int. NaN passes through clamp unchanged, so a caller has to rule
// it out first, as unitsIn does.
int clampInt(double v) {
  const double lim = static_cast<double>(std::numeric_limits<int>::max());
  return static_cast<int>(std::clamp(v, -lim, lim));
}

double meanOf(const std::vector<double>& v) {
  if (v.empty()) return 0;
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

// The date-time part counts whole milliseconds; micros adds what lies below them.
long long microsOf(const IsoStamp& s) { return s.at.toMSecsSinceEpoch() * 1000 + s.micros; }

}  // namespace

// ---- results ----

QString TripRowResult::theoText() const {
  // An unknown displacement still shows what is there: 1.25 reads "1.25 +?", while an amount under
  // 0.005 becomes a dash instead of a zero that looks measured.
  if (known) return numtext::fixed(theo, 2);
  if (std::fabs(theo) >= 0.005) return numtext::fixed(theo, 2) + QStringLiteral(" +?");
  return QStringLiteral("\u2014");
}

TripRowResult TripRowResult::baseline() {
  TripRowResult r;
  r.meas = 0;
  r.measTotal = 0;
  r.intDiff = 0;
  r.cumDiff = 0;
  r.status = TripStatus::baseline;
  return r;
}

// Text that is not a finite number counts as no override, so the computed value stands.
std::optional<double> TripCalc::overrideOf(const TripRow& row, const char* key) {
  const QString* t = row.overrides.find(QLatin1String(key));
  if (!t) return std::nullopt;
  bool ok = false;
  const double v = t->trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::vector<TripRowResult> TripCalc::compute(const TripDocument& d) {
  std::vector<TripRowResult> out;
  const int n = d.rows.size();
  if (n == 0) return out;
  out.reserve(static_cast<size_t>(n));
  out.push_back(TripRowResult::baseline());
  const double tol = tolerance(d);
  // Row 0's reading is the reference for the first difference. If it is absent, the first later
  // reading takes that role.
  std::optional<double> lastReading = finite(d.rows[0]->tripTank);
  // Both sums run since the last reading, not per row. Rows without a reading keep adding to them,
  // so the next reading is compared with everything moved in between.
  double refillsSince = 0, expectedSince = 0;
  double theoTotal = 0, measTotal = 0, cumDiff = 0;
  bool exact = true, pending = false;
  // The component of the previous row is looked up again only when the id changes.
  const QString* lastId = nullptr;
  TripComponentP lastComp;
  for (int i = 1; i < n; ++i) {
    const TripRow& row = *d.rows[i];
    const auto depth = finite(row.bitDepth);
    const auto prevDepth = finite(d.rows[i - 1]->bitDepth);
    TripRowResult r;
    r.moved = depth && prevDepth ? std::fabs(*depth - *prevDepth) : 0;
    TripComponentP comp;
    if (row.componentId) {
      if (!lastId || *lastId != *row.componentId) {
        lastComp = d.componentById(row.componentId);
        lastId = &*row.componentId;
      }
      comp = lastComp;
    }
    const bool wet = row.mode == TripMode::wet;
    r.displacement = comp ? (wet ? comp->closedEndDisplacement : comp->steelDisplacement) : 0;
    const auto theoOver = overrideOf(row, "theo");
    r.theo = theoOver ? *theoOver : r.moved * r.displacement;
    // A typed theo counts as known whatever the component says. A row with no component is also
    // known, with a displacement of 0.
    r.known = !theoOver && comp ? (wet ? comp->closedEndKnown : comp->steelKnown) : true;
    // exact stays false for the rest of the sheet, since the totals now contain a guess, whereas
    // pending lasts until the next reading. A row that did not move sets neither.
    if (!r.known && r.moved > kEps) {
      exact = false;
      pending = true;
    }
    r.theoExact = exact;
    theoTotal += r.theo;
    // A typed total replaces the running one, so later rows build on it: 10 overridden to 12, then
    // a theo of 3, gives 15. expectedSince adds r.theo and is not affected.
    if (auto o = overrideOf(row, "theoTotal")) theoTotal = *o;
    r.theoTotal = theoTotal;
    refillsSince += std::isfinite(row.refill) ? row.refill : 0;
    expectedSince += r.theo;
    const auto reading = finite(row.tripTank);
    // With nothing to compare against, a reading becomes a new baseline and clears what had
    // gathered before it. A row without a reading leaves the sums to carry on.
    if (!reading || !lastReading) {
      if (reading) {
        lastReading = reading;
        pending = false;
        refillsSince = 0;
        expectedSince = 0;
        r.status = TripStatus::baseline;
      } else {
        r.status = TripStatus::noReading;
      }
      out.push_back(r);
      continue;
    }
    const bool pooh = row.direction == TripDirection::pooh;
    // The volume the hole took or gave back. Pulling out from 30 with a refill of 5 to a reading
    // of 28 means 30 + 5 - 28 = 7 taken; running in from 30 to 32 without a refill means 2
    // returned.
    double meas = pooh ? *lastReading + refillsSince - *reading : *reading - *lastReading + refillsSince;
    lastReading = reading;
    refillsSince = 0;
    if (auto o = overrideOf(row, "meas")) meas = *o;
    measTotal += meas;
    // The expected volume is incomplete here, so the measured values are kept but no difference is
    // made. cumDiff is left as it was, and the next interval starts fresh from this reading.
    if (pending) {
      if (auto o = overrideOf(row, "measTotal")) measTotal = *o;
      r.meas = meas;
      r.measTotal = measTotal;
      r.status = TripStatus::notKnown;
      pending = false;
    } else {
      // The sign flips with direction so that positive means fluid lost both ways: taking 7
      // against an expected 5 gives +2 pulling out, and returning 3 against 5 gives +2 running in.
      double intDiff = pooh ? meas - expectedSince : expectedSince - meas;
      if (auto o = overrideOf(row, "measTotal")) measTotal = *o;
      if (auto o = overrideOf(row, "intDiff")) intDiff = *o;
      cumDiff += intDiff;
      if (auto o = overrideOf(row, "cumDiff")) cumDiff = *o;
      r.meas = meas;
      r.measTotal = measTotal;
      r.intDiff = intDiff;
      r.cumDiff = cumDiff;
      // The status follows the cumulative difference, not this row's own, and a value exactly at
      // the tolerance is still ok.
      r.status = cumDiff > tol ? TripStatus::losses : cumDiff < -tol ? TripStatus::gainSwab : TripStatus::ok;
    }
    expectedSince = 0;
    out.push_back(r);
  }
  return out;
}

TripSummary TripCalc::summarize(const TripDocument& d, const std::vector<TripRowResult>& results) {
  TripSummary s;
  // Starts at 1 because the baseline row carries an intDiff of 0 and would otherwise count as
  // recorded. Rows with no difference are skipped, so status, netDiscrepancy and totalActual come
  // from the last row that was compared.
  for (size_t i = 1; i < results.size(); ++i) {
    const auto& r = results[i];
    if (!r.intDiff) continue;
    ++s.rowsRecorded;
    s.largestGain = std::min(s.largestGain, *r.cumDiff);
    s.largestLoss = std::max(s.largestLoss, *r.cumDiff);
    s.status = r.status;
    s.netDiscrepancy = *r.cumDiff;
    s.totalActual = r.measTotal.value_or(0);
  }
  // The expected total comes from the very last row, with or without a reading, so it can cover
  // more movement than totalActual.
  if (!results.empty()) s.totalExpected = results.back().theoTotal;
  const IsoStamp* first = nullptr;
  const IsoStamp* last = nullptr;
  for (const auto& row : d.rows) {
    if (!row->time) continue;
    if (!first) first = &*row->time;
    last = &*row->time;
  }
  // First and last are taken in row order, not by comparing times.
  if (first) s.duration = std::chrono::microseconds(microsOf(*last) - microsOf(*first));
  s.exact = std::all_of(results.begin(), results.end(), [](const TripRowResult& r) { return r.theoExact; });
  return s;
}

// Checks the latest reading against the limits first, then the level after one more step. With a
// level of 12, an empty limit of 10 and 3 to be taken pulling out, the next level is 9 and
// nextEmpties is returned.
std::optional<TripTankWarning> TripCalc::tankWarning(const TripDocument& d, const std::vector<TripRowResult>& results) {
  if (d.rows.empty()) return std::nullopt;
  const TripTank& tank = d.activeTripTank();
  if (!tank.emptyLimit && !tank.fullLimit) return std::nullopt;
  int k = -1;
  for (int i = d.rows.size() - 1; i >= 0; --i)
    if (finite(d.rows[i]->tripTank)) {
      k = i;
      break;
    }
  if (k < 0) return std::nullopt;
  const double level = *d.rows[k]->tripTank;
  if (tank.emptyLimit && level <= *tank.emptyLimit)
    return TripTankWarning{TripTankWarningKind::belowEmpty, level, *tank.emptyLimit};
  if (tank.fullLimit && level >= *tank.fullLimit)
    return TripTankWarning{TripTankWarningKind::aboveFull, level, *tank.fullLimit};
  double volume = 0;
  TripDirection dir = TripDirection::pooh;
  // A row already entered after the reading supplies the volume through its computed theo;
  // otherwise the proposed next row does. If results is shorter than the rows, volume stays 0 and
  // no forecast is made.
  if (k + 1 < d.rows.size()) {
    dir = d.rows[k + 1]->direction;
    if (k + 1 < static_cast<int>(results.size())) volume = results[static_cast<size_t>(k + 1)].theo;
  } else {
    const auto plan = proposeNext(d);
    if (!plan) return std::nullopt;
    const double lastDepth = finite(d.rows.back()->bitDepth).value_or(plan->bitDepth);
    const double disp =
        plan->mode == TripMode::wet ? plan->component->closedEndDisplacement : plan->component->steelDisplacement;
    volume = std::fabs(plan->bitDepth - lastDepth) * disp;
    dir = plan->direction;
  }
  // Written as a negation so that NaN also ends here.
  if (!(volume > 0)) return std::nullopt;
  const double next = dir == TripDirection::pooh ? level - volume : level + volume;
  if (tank.emptyLimit && next <= *tank.emptyLimit)
    return TripTankWarning{TripTankWarningKind::nextEmpties, next, *tank.emptyLimit};
  if (tank.fullLimit && next >= *tank.fullLimit)
    return TripTankWarning{TripTankWarningKind::nextOverflows, next, *tank.fullLimit};
  return std::nullopt;
}

TripComponentP TripCalc::componentAt(const TripDocument& d, TripDirection dir, double bitDepth) {
  const auto s = spanAt(d, dir, bitDepth);
  return s ? s->component : nullptr;
}

// ---- planning ----

std::vector<TripSpan> TripCalc::spans(const TripDocument& d) {
  std::vector<TripSpan> out;
  out.reserve(static_cast<size_t>(d.components.size()));
  double sum = 0;
  // Goes from the last component to the first, because the last one is at the bit and fills the
  // shallowest bit depths. Pipe of 9000 listed before collars of 500 gives collars 0 to 500 and
  // pipe from 500.
  for (int i = d.components.size() - 1; i >= 0; --i) {
    const auto& c = d.components[i];
    TripSpan s{c, sum, sum + c->length};
    // The uppermost component has no lower end unless its pieces are measured, so planning can go
    // deeper than the listed length.
    if (i == 0 && !hasRealUnits(*c)) s.bottom = kInf;
    sum += c->length;
    out.push_back(std::move(s));
  }
  return out;
}

std::optional<TripSpan> TripCalc::spanAt(const TripDocument& d, TripDirection dir, double x) {
  if (!std::isfinite(x)) return std::nullopt;
  for (auto& s : spans(d)) {
    if (s.bottom - s.top < kEps) continue;
    // A depth on a boundary belongs to the component that moves next. At 500 between collars and
    // pipe, pulling out finds the collars and running in finds the pipe. Pulling out at 0 finds
    // nothing.
    const bool holds = dir == TripDirection::pooh ? s.top + kEps < x && x <= s.bottom + kEps
                                                  : s.top - kEps <= x && x < s.bottom - kEps;
    if (holds) return s;
  }
  return std::nullopt;
}

int TripCalc::unitsFor(const TripDocument& d, const TripComponent& c, TripDirection dir, double x) {
  if (d.jobType == TripJobType::stripping) return 1;
  if (d.openHoleUnits && *d.openHoleUnits > 0 && d.shoeDepth && std::isfinite(*d.shoeDepth)) {
    // At the shoe itself the answer depends on where the step leads: running in enters open hole
    // and uses its units, pulling out is already on the cased side.
    const bool below = dir == TripDirection::pooh ? x > *d.shoeDepth + kEps : x >= *d.shoeDepth - kEps;
    if (below) return *d.openHoleUnits;
  }
  return std::max(c.rowUnits, 1);
}

std::optional<TripRowPlan> TripCalc::proposeNext(const TripDocument& d) {
  if (d.rows.empty()) return std::nullopt;
  return proposeAfter(d, *d.rows.back(), d.rows.size());
}

std::optional<TripRowPlan> TripCalc::proposeAfter(const TripDocument& d, const TripRow& last, int rowCount) {
  // The end depth stops the plan once there is a row beyond the first, so a sheet holding just its
  // starting row can still get a proposal.
  if (rowCount > 1 && d.endDepth && last.bitDepth && std::fabs(*last.bitDepth - *d.endDepth) <= kEps)
    return std::nullopt;
  return proposeFrom(d, last.bitDepth, last.direction, last.mode);
}

std::optional<TripRowPlan> TripCalc::proposeFrom(const TripDocument& d, std::optional<double> x, TripDirection dir,
                                                 TripMode mode) {
  if (!x || !std::isfinite(*x)) return std::nullopt;
  const auto span = spanAt(d, dir, *x);
  if (!span) return std::nullopt;
  const TripComponent& c = *span->component;
  if (hasRealUnits(c)) return _planReal(d, *span, dir, mode, *x);
  const int n = std::max(unitsFor(d, c, dir, *x), 1);
  const auto next = depthAfter(d, *span, dir, n, *x);
  if (!next) return std::nullopt;
  const double moved = std::fabs(*next - *x);
  int count = n;
  // A full step keeps n as the count. A step cut short by a boundary is counted again from the
  // distance: 5 units of 93 cut to 200 count as 2.
  if (!(c.unitLengths.empty() && c.unitLength > 0 && std::fabs(moved - n * c.unitLength) <= kEps))
    count = unitsIn(&c, moved).value_or(n);
  return TripRowPlan{dir, mode, span->component, *next, count, std::nullopt};
}

std::optional<double> TripCalc::depthAfter(const TripDocument& d, const TripSpan& span, TripDirection dir, int n,
                                           double x) {
  const bool pooh = dir == TripDirection::pooh;
  const auto end = finite(d.endDepth);
  if (!pooh && end && x >= *end - kEps) return std::nullopt;
  double bound;
  if (pooh) {
    const double floor = end && *end < x - kEps ? *end : 0;
    // A step stops at the component's edge, so one row does not mix two components. From 650,
    // three units of 93 would reach 371, but a span top of 500 makes it 500.
    bound = std::max(span.top, floor);
  } else {
    const double ceil = end && *end > x + kEps ? *end : kInf;
    bound = std::min(span.bottom, ceil);
  }
  const TripComponent& c = *span.component;
  double cand;
  if (!c.unitLengths.empty()) cand = _alongRealLengths(span, pooh, n, x);
  else if (c.unitLength > 0) cand = pooh ? x - n * c.unitLength : x + n * c.unitLength;
  else return std::nullopt;
  if (pooh && cand < bound) cand = bound;
  if (!pooh && cand > bound) cand = bound;
  // A step smaller than kEps is no step; returning nothing keeps a planner from proposing the same
  // depth again.
  if (std::isfinite(cand) && std::fabs(cand - x) >= kEps) return tripRound3(cand);
  return std::nullopt;
}

// Steps between piece boundaries, not by raw distance, so a start inside a piece lands on a joint.
// Pieces of 90, 95 and 92 from 0 give 0, 90, 185, 277: two out from 277 reach 90, two in from 90
// reach 277. Past the listed pieces len is repeated.
double TripCalc::_alongRealLengths(const TripSpan& span, bool pullingOut, int n, double x) {
  const TripComponent& c = *span.component;
  const double len = c.unitLength > 0 ? c.unitLength : meanOf(c.unitLengths);
  const double limit = x + (static_cast<double>(n) + 1) * len;
  const bool rising =
      len >= 0 && std::all_of(c.unitLengths.begin(), c.unitLengths.end(), [](double p) { return p >= 0; });
  std::vector<double> b{span.top};
  const auto pieces = static_cast<int>(c.unitLengths.size());
  int firstBeyond = -1;  // running in: the first boundary beyond x
  // The cap ends the loop when lengths of zero or below keep the boundaries from ever passing
  // limit.
  while (static_cast<int>(b.size()) < kMaxBoundaries && b.back() <= limit) {
    const int i = static_cast<int>(b.size()) - 1;
    b.push_back(b.back() + (i < pieces ? c.unitLengths[static_cast<size_t>(i)] : len));
    // With boundaries that only rise, the rest of the list cannot change the answer.
    if (!rising) continue;
    const int last = static_cast<int>(b.size()) - 1;
    if (pullingOut && b.back() >= x - kEps) break;
    if (!pullingOut) {
      if (firstBeyond < 0 && b.back() > x + kEps) firstBeyond = last;
      if (firstBeyond >= 0 && last >= static_cast<long long>(firstBeyond) + n - 1) break;
    }
  }
  const int lastIndex = static_cast<int>(b.size()) - 1;
  if (pullingOut) {
    int k = -1;
    for (int i = lastIndex; i >= 0; --i)
      if (b[static_cast<size_t>(i)] < x - kEps) {
        k = i;
        break;
      }
    if (k < 0) return span.top;
    // Index 0 is the span's top, so asking for more pieces than remain ends there. The 64-bit
    // arithmetic keeps a large n from overflowing.
    return b[static_cast<size_t>(std::max(static_cast<long long>(k) - n + 1, 0LL))];
  }
  int k = -1;
  for (int i = 0; i <= lastIndex; ++i)
    if (b[static_cast<size_t>(i)] > x + kEps) {
      k = i;
      break;
    }
  if (k < 0) return b.back();
  return b[static_cast<size_t>(std::min(static_cast<long long>(k) + n - 1, static_cast<long long>(lastIndex)))];
}

// Plans a row from measured pieces, taking neighbours of one kind until a count, a length or the
// end depth stops it. The caller has already checked hasRealUnits, so the boundaries match the
// component's length.
std::optional<TripRowPlan> TripCalc::_planReal(const TripDocument& d, const TripSpan& span, TripDirection dir,
                                               TripMode mode, double x) {
  const TripComponent& c = *span.component;
  const bool rih = dir == TripDirection::rih;
  const int pieces = static_cast<int>(c.unitLengths.size());
  std::vector<double> b(static_cast<size_t>(pieces) + 1);
  b[0] = span.top;
  for (int i = 0; i < pieces; ++i)
    b[static_cast<size_t>(i) + 1] = b[static_cast<size_t>(i)] + c.unitLengths[static_cast<size_t>(i)];
  int first = -1;
  for (int i = pieces; i >= 0; --i) {
    const double bi = b[static_cast<size_t>(i)];
    // Finds the piece that moves next. With boundaries 0, 90 and 185 and a depth of 120, both
    // directions choose the second piece, which then counts as one whole unit although part of it
    // has already moved.
    if (rih ? bi <= x + kEps : bi < x - kEps) {
      first = i;
      break;
    }
  }
  if (first < 0 || first >= pieces) return std::nullopt;
  const TripUnit kind = c.unitAt(first);
  int limit = 0;
  // Joints inside a component not counted in joints are taken as one run, since the large limit
  // leaves the change of kind or the end depth to stop them. Tools ignore limit and go by
  // toolLength.
  if (kind == TripUnit::joint) limit = c.unit == TripUnit::joint ? unitsFor(d, c, dir, x) : 1048576;
  else if (kind == TripUnit::stand) limit = unitsFor(d, c, dir, x);
  const double toolLength = c.unitLength > 0 ? c.unitLength : 93;
  const auto end = finite(d.endDepth);
  int taken = 0;
  double sum = 0;
  int idx = first, lastTaken = first;
  while (idx >= 0 && idx < pieces) {
    const double len = c.unitLengths[static_cast<size_t>(idx)];
    if (c.unitAt(idx) != kind) break;
    // Tools share a row while they fit the length; the first is taken even if it is longer. With
    // 93, tools of 30, 40 and 35 give two, as 105 would be too long.
    if (kind == TripUnit::tool && taken >= 1 && len + sum > toolLength + kEps) break;
    if (kind != TripUnit::tool && taken >= std::max(limit, 1)) break;
    // A further piece that would pass the end depth is left out. The first is exempt, and its
    // depth is cut to the end below, so a 90 piece toward an end at 60 stops at 60.
    if (end && taken >= 1) {
      const double reach = rih ? b[static_cast<size_t>(idx) + 1] : b[static_cast<size_t>(idx)];
      if (rih ? reach > *end + kEps : reach < *end - kEps) break;
    }
    ++taken;
    sum += len;
    lastTaken = idx;
    idx += rih ? 1 : -1;
  }
  if (taken == 0) return std::nullopt;
  double next = rih ? b[static_cast<size_t>(lastTaken) + 1] : b[static_cast<size_t>(lastTaken)];
  if (end) {
    if (rih && *end > x + kEps) next = std::min(next, *end);
    if (!rih && *end < x - kEps) next = std::max(next, *end);
  }
  next = tripRound3(next);
  if (!std::isfinite(next) || std::fabs(next - x) < kEps) return std::nullopt;
  return TripRowPlan{dir, mode, span.component, next, taken, kind};
}

// ---- string length and unit counts ----

std::optional<int> TripCalc::unitsIn(const TripComponent* c, double length) {
  if (!c) return std::nullopt;
  const double ul = c->unitLength > 0 ? c->unitLength : meanOf(c->unitLengths);
  if (!(ul > 0) || !std::isfinite(length)) return std::nullopt;
  // Rounds to the nearest unit with halves going up; the tiny addition keeps a half that came out
  // slightly low from dropping. 200 over 93 is 2.15 and gives 2.
  const double v = std::floor(length / ul + 0.5 + 0.000000001);
  if (std::isnan(v)) return std::nullopt;
  return clampInt(v);
}

std::optional<int> TripCalc::unitsOfRow(const TripDocument& d, int i, std::optional<double> moved) {
  if (i <= 0 || i >= d.rows.size()) return std::nullopt;
  const TripRow& row = *d.rows[i];
  // A count stored on the row wins over one worked out from the distance.
  if (row.units) return row.units;
  const auto depth = finite(row.bitDepth);
  const auto prev = finite(d.rows[i - 1]->bitDepth);
  if (!depth || !prev) return std::nullopt;
  const double m = moved ? *moved : std::fabs(*depth - *prev);
  const auto comp = d.componentById(row.componentId);
  auto count = unitsIn(comp.get(), m);
  if (!count) return std::nullopt;
  // A real movement counts as at least one unit: 20 with units of 93 would round to 0 and becomes
  // 1. A row that stayed put keeps 0.
  if (m > kEps) return std::max(*count, 1);
  return count;
}

std::optional<TripUnit> TripCalc::unitOfRow(const TripDocument& d, int i) {
  if (i <= 0 || i >= d.rows.size()) return std::nullopt;
  const TripRow& row = *d.rows[i];
  if (row.unit) return row.unit;
  if (const auto c = d.componentById(row.componentId)) return c->unit;
  return std::nullopt;
}

// Running unit number for each row, kept apart by component and unit: two rows of 3 collars show 3
// and 6, and pipe then starts its own count. Row 0 stays empty, and a row with no known count
// repeats the total so far.
std::vector<std::optional<int>> TripCalc::numsOf(const TripDocument& d) {
  std::vector<std::optional<int>> out(static_cast<size_t>(d.rows.size()));
  QHash<QString, long long> running;
  for (int i = 1; i < d.rows.size(); ++i) {
    const TripRow& row = *d.rows[i];
    const auto unit = unitOfRow(d, i);
    // The "c" prefix keeps a component whose id is "-" apart from rows that have no component.
    const QString key = (row.componentId ? QStringLiteral("c") + *row.componentId : QStringLiteral("-")) +
                        QLatin1Char('|') + (unit ? tripName(*unit) : QStringLiteral("-"));
    long long& total = running[key];
    total += unitsOfRow(d, i).value_or(0);
    out[static_cast<size_t>(i)] = clampInt(static_cast<double>(total));
  }
  return out;
}

double TripCalc::stringLength(const TripDocument& d) {
  double sum = 0;
  for (const auto& c : d.components) sum += c->length;
  return sum;
}

// Without a usable start depth, pulling out begins with the whole string in the hole and running
// in begins at 0.
double TripCalc::startDepthOf(const TripDocument& d, TripDirection dir) {
  if (d.startDepth && std::isfinite(*d.startDepth)) return *d.startDepth;
  if (dir == TripDirection::pooh) return tripRound3(stringLength(d));
  return 0;
}

bool TripCalc::hasRealUnits(const TripComponent& c) {
  if (c.unitLengths.empty()) return false;
  double sum = 0;
  for (double l : c.unitLengths) sum += l;
  // Listed pieces count as measured when their sum is less than 0.5 from the component's length:
  // 277.3 against 277 does, 276.4 does not. Otherwise planning goes through depthAfter.
  return std::fabs(sum - c.length) < 0.5;
}
