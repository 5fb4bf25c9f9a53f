/*
 * Edits a trip sheet's rows and string so that depths, planned rows and component lengths stay
 * consistent. Operations take a document pointer and return another document, or the same pointer
 * when there is nothing to do. Row edits change one row and then move the later rows through
 * shiftAfter, so the later intervals keep their length; new rows come from TripCalc's proposals,
 * with one more unit as the fallback. Edits to a component finish in settle, which compares the
 * documents before and after, repairs references and reports what changed in the string. Rows with
 * a trip tank reading are treated as recorded: replanning replaces only unread rows, and some
 * component edits are refused because of them.
 */
#include "features/trip_sheet/calc/trip_sync.h"

#include "core/utils/json.h"
#include "features/trip_sheet/calc/trip_calc.h"
#include "features/trip_sheet/models/trip_pieces.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

// Depth changes smaller than this are treated as no change, so rounding noise does not rewrite
// rows.
constexpr double kTiny = 1e-6;
// Two lengths in feet that differ by no more than about this count as the same length.
constexpr double kLengthEps = 5e-4;

// A depth that is not finite reads as absent, so the arithmetic below never starts from NaN or
// infinity.
std::optional<double> depthOf(const TripRowP& r) {
  if (r->bitDepth && std::isfinite(*r->bitDepth)) return r->bitDepth;
  return std::nullopt;
}

// A row is recorded once its trip tank value is finite; this test decides which rows a replan may
// discard.
bool isRead(const TripRowP& r) { return r->tripTank && std::isfinite(*r->tripTank); }

// Includes the baseline, unlike anyReadAfterBaseline: a sheet whose only reading is the opening
// tank level passes here and fails there.
bool anyRead(const TripDocument& d) {
  return std::any_of(d.rows.begin(), d.rows.end(), [](const TripRowP& r) { return isRead(r); });
}

// Starts at row 1, because a reading on the baseline alone can be carried over to a newly planned
// sheet.
bool anyReadAfterBaseline(const TripDocument& d) {
  for (int i = 1; i < d.rows.size(); ++i)
    if (isRead(d.rows[i])) return true;
  return false;
}

TripDocumentP withRows(const TripDocumentP& d, std::vector<TripRowP> rows) {
  return d->with([&](TripDocument& x) { x.rows = FixedList<TripRowP>(std::move(rows)); });
}

// Swaps one row and leaves the depths of the others alone; a caller that moves the row's depth has
// to call shiftAfter as well.
TripDocumentP setRow(const TripDocumentP& d, int i, TripRowP row) {
  return d->with([&](TripDocument& x) { x.rows = d->rows.replaced(i, std::move(row)); });
}

// Sets no reading, so a row built here starts out unread and can be replaced by a later replan.
TripRowP newRow(std::optional<double> depth, TripDirection dir, TripMode mode, std::optional<QString> comp,
                std::optional<int> units, std::optional<TripUnit> unit) {
  TripRow r;
  r.bitDepth = depth;
  r.direction = dir;
  r.mode = mode;
  r.componentId = std::move(comp);
  r.units = units;
  r.unit = unit;
  return TripRow::make(std::move(r));
}

// The plan must carry a component, since its id is read without a check.
TripRowP rowOfPlan(const TripRowPlan& p) {
  return newRow(p.bitDepth, p.direction, p.mode, p.component->id, p.units, p.unit);
}

// Names match without regard to case or outer spaces, so " Drill Pipe" finds "drill pipe". With
// duplicate names the first in string order wins.
TripComponentP named(const TripDocument& d, const QString& name) {
  const QString want = name.trimmed().toLower();
  for (const auto& c : d.components)
    if (c->name.trimmed().toLower() == want) return c;
  return nullptr;
}

// The kind guessed from the name sets the unit and the units per row. Displacements are marked
// unknown, since a name says nothing about the steel. Casing and tubing get 40 ft units; other
// kinds take the caller's fallback.
TripComponentP newComponent(const QString& name, double fallback) {
  const TripComponentKind kind = TripComponentKindDefaults::guess(name);
  TripComponent c;
  c.name = name;
  c.kind = kind;
  c.steelKnown = false;
  c.closedEndKnown = false;
  c.unit = TripComponentKindDefaults::unit(kind);
  c.rowUnits = TripComponentKindDefaults::rowUnits(kind);
  c.unitLength = kind == TripComponentKind::casing || kind == TripComponentKind::tubing ? 40 : fallback;
  return TripComponent::make(std::move(c));
}

// Running in, a new component is the top of the string (the part going in now); pulling
// out it is the bottom.
TripDocumentP withComponent(const TripDocumentP& d, const TripComponentP& c, TripDirection dir) {
  return d->with([&](TripDocument& x) {
    x.components = dir == TripDirection::rih ? d->components.inserted(0, c) : d->components.appended(c);
  });
}

// Matches by id, so the component keeps its place in the string and the rows that refer to it need
// no change.
TripDocumentP replaceComponent(const TripDocumentP& d, const TripComponentP& c) {
  auto list = d->components.copy();
  for (auto& x : list)
    if (x->id == c->id) x = c;
  return d->with([&](TripDocument& x) { x.components = FixedList<TripComponentP>(std::move(list)); });
}

// True when the rows after the baseline share one direction; fewer than two rows also count as one
// way. The baseline is not compared, since settle makes it follow row 1.
bool oneWay(const TripDocument& d) {
  if (d.rows.size() < 2) return true;
  const TripDirection dir = d.rows[1]->direction;
  for (int i = 2; i < d.rows.size(); ++i)
    if (d.rows[i]->direction != dir) return false;
  return true;
}

// What the rows say about one component. The two lists run in parallel, one entry per unit, and
// are meaningful only while counted is true; feet is kept up in either case.
struct Coverage {
  bool counted = true;
  double feet = 0;
  std::vector<TripUnit> kinds;
  std::vector<double> lengths;
};

// For every component, the feet its rows cover and, when every row has a unit count, the
// length of each unit met from the component's bottom end upward.
std::vector<std::pair<QString, Coverage>> coverage(const TripDocument& d) {
  std::vector<std::pair<QString, Coverage>> out;
  if (d.rows.size() < 2) return out;
  QHash<QString, int> at;
  const int n = d.rows.size();
  // Running in, the first row carries the bottom of the string; pulling out, the last row does.
  // Walking the rows backward when pulling out gives the same bottom-up order of units for both
  // directions.
  const bool forward = d.rows[1]->direction == TripDirection::rih;
  for (int step = 0; step < n - 1; ++step) {
    const int i = forward ? 1 + step : n - 1 - step;
    const TripRowP& row = d.rows[i];
    const auto depth = depthOf(row);
    const auto prev = depthOf(d.rows[i - 1]);
    // A row without a component, or without a depth at both ends of its interval, covers nothing.
    if (!row->componentId || !depth || !prev) continue;
    const double g = std::fabs(*depth - *prev);
    const int count = TripCalc::unitsOfRow(d, i).value_or(0);
    TripUnit unit = TripUnit::stand;
    if (row->unit) unit = *row->unit;
    else if (const auto c = d.componentById(row->componentId)) unit = c->unit;
    // The map holds positions in the vector rather than pointers, because growing the vector can
    // move its elements.
    auto it = at.find(*row->componentId);
    if (it == at.end()) {
      it = at.insert(*row->componentId, static_cast<int>(out.size()));
      out.emplace_back(*row->componentId, Coverage{});
    }
    Coverage& cov = out[static_cast<size_t>(*it)].second;
    cov.feet += g;
    // One row without a usable count turns this off for good, as a partial list of units would no
    // longer add up to feet.
    cov.counted = cov.counted && count > 0;
    // Past the piece cap the per-unit lists are dropped: the length alone follows.
    if (cov.counted && static_cast<long long>(cov.lengths.size()) + count > TripPieces::kMaxPieces) cov.counted = false;
    if (!cov.counted) {
      cov.lengths.clear();
      cov.kinds.clear();
      continue;
    }
    // The row's distance is split evenly over its units: 186 ft with a count of 2 adds 93 and 93.
    // The count is above zero here, because counted would otherwise be false.
    cov.lengths.insert(cov.lengths.end(), static_cast<size_t>(count), g / count);
    cov.kinds.insert(cov.kinds.end(), static_cast<size_t>(count), unit);
  }
  return out;
}

const Coverage* find(const std::vector<std::pair<QString, Coverage>>& cov, const QString& id) {
  for (const auto& [k, v] : cov)
    if (k == id) return &v;
  return nullptr;
}

// A result that reports no changed or removed component and no refusal; settle fills in the first
// two afterwards.
TripSyncResult plain(const TripDocumentP& d) { return TripSyncResult{d, {}, {}, std::nullopt, {}, 0}; }

}  // namespace

// ---- basic helpers ----

TripDocumentP TripSync::shiftAfter(const TripDocumentP& d, int i, double change) {
  // Written as a negated comparison so that a NaN change also leaves the document alone.
  if (!(std::fabs(change) >= kTiny)) return d;
  auto rows = d->rows.copy();
  for (int k = std::max(i + 1, 0); k < static_cast<int>(rows.size()); ++k) {
    const auto depth = depthOf(rows[static_cast<size_t>(k)]);
    if (!depth) continue;
    rows[static_cast<size_t>(k)] =
        rows[static_cast<size_t>(k)]->with([&](TripRow& r) { r.bitDepth = tripRound3(*depth + change); });
  }
  return withRows(d, std::move(rows));
}

// Length of one unit of the given kind. Real pieces of that kind come first, as their average:
// joints of 31 and 32 ft give 31.5. Without them the nominal unit length is used, and without that
// the fallback.
double TripSync::unitFeet(const TripComponent* c, TripUnit unit, double fallback) {
  if (!c) return fallback;
  double sum = 0;
  int count = 0;
  for (int k = 0; k < static_cast<int>(c->unitLengths.size()); ++k)
    if (c->unitAt(k) == unit) {
      sum += c->unitLengths[static_cast<size_t>(k)];
      ++count;
    }
  if (count > 0) return sum / count;
  // The fallback is taken as a stand's length, so a joint gets a third of it: 93 gives 31.
  if (!(c->unitLength > 0)) return unit == TripUnit::joint ? fallback / 3 : fallback;
  if (unit == c->unit || unit == TripUnit::tool || c->unit == TripUnit::tool) return c->unitLength;
  // A stand counts as three joints: a nominal 31 ft joint gives a 93 ft stand, and a 93 ft stand
  // gives a 31 ft joint. Tools are never converted, which the line above takes care of.
  return unit == TripUnit::stand ? c->unitLength * 3 : c->unitLength / 3;
}

// ---- starting and planning ----

TripDocumentP TripSync::start(const TripDocumentP& d, std::optional<TripDirection> direction,
                              std::optional<TripMode> mode) {
  if (!d->rows.empty()) return d;
  const TripDirection dir = direction.value_or(d->startDirection());
  const TripMode m = mode.value_or(d->startMode());
  const double startDepth = TripCalc::startDepthOf(*d, dir);
  const double length = TripCalc::stringLength(*d);
  // A trip counts as whole-string when it moves the full string between surface and its length,
  // within half a foot. Pulling a 10000 ft string from 9999.8 with no end depth qualifies; with an
  // end depth of 5000 it does not. Wiper trips never qualify. settle changes component lengths
  // only when this flag is set.
  bool whole = false;
  if (!d->components.empty() && length > 0 && d->jobType != TripJobType::wiper) {
    const auto end = d->endDepth;
    if (dir == TripDirection::pooh) whole = std::fabs(startDepth - length) < 0.5 && (!end || *end < 0.5);
    else whole = startDepth < 0.5 && (!end || std::fabs(*end - length) < 0.5);
  }
  const TripRowP baseline = newRow(startDepth, dir, m, std::nullopt, std::nullopt, std::nullopt);
  return planRest(d->with([&](TripDocument& x) {
    x.rows = FixedList<TripRowP>({baseline});
    x.wholeString = whole;
  }));
}

// Returns null when there is nothing to propose, and appendRow relies on that to switch to its own
// fallback.
TripDocumentP TripSync::appendProposal(const TripDocumentP& d) {
  const auto plan = TripCalc::proposeNext(*d);
  if (!plan) return nullptr;
  return d->with([&](TripDocument& x) { x.rows = d->rows.appended(rowOfPlan(*plan)); });
}

// Extends the sheet from its last row until no plan follows, a running-in trip reaches its depth,
// or kMaxPlannedRows have been added. Existing rows stay as they are.
TripDocumentP TripSync::planRest(const TripDocumentP& d) {
  if (d->rows.empty()) return d;
  const double length = TripCalc::stringLength(*d);
  const auto end = d->endDepth;
  // Used only when running in: the deepest of string length, end depth and baseline depth. A 9000
  // ft string with an end depth of 9500 is planned on to 9500.
  const double target = std::max({length, end.value_or(0), depthOf(d->rows.front()).value_or(0)});
  std::vector<TripRowP> rows;
  bool grew = false;
  for (int n = 0; n < kMaxPlannedRows; ++n) {
    const TripRow& last = rows.empty() ? *d->rows.back() : *rows.back();
    const int count = d->rows.size() + static_cast<int>(rows.size());
    const double lastDepth = last.bitDepth.value_or(0);
    const bool rih = last.direction == TripDirection::rih;
    // The count condition keeps this stop from firing on a lone baseline. Pulling out has no depth
    // check here and ends when proposeAfter returns nothing.
    if (rih && target > 0 && lastDepth >= target - kTiny && count >= 2) break;
    if (!end && rih && length > 0 && lastDepth >= length - kTiny) break;
    const auto plan = TripCalc::proposeAfter(*d, last, count);
    if (!plan) break;
    // The rows are copied only once a first plan exists, so a sheet that is already complete comes
    // back as the same document. From then on the growing list supplies the last row and the
    // count.
    if (!grew) {
      rows = d->rows.copy();
      grew = true;
    }
    rows.push_back(rowOfPlan(*plan));
  }
  if (!grew) return d;
  return withRows(d, std::move(rows));
}

// Plans the sheet afresh, keeping the old baseline's direction, mode and tank reading; its depth
// is worked out again. Needs at least one row, and discards the rest, so callers first check that
// the rows to be lost hold no readings.
TripDocumentP TripSync::_restart(const TripDocumentP& d) {
  const TripRowP old = d->rows.front();
  TripDocumentP fresh = start(d->with([](TripDocument& x) { x.rows = {}; }), old->direction, old->mode);
  if (isRead(old) && !fresh->rows.empty())
    fresh = setRow(fresh, 0, fresh->rows.front()->with([&](TripRow& r) { r.tripTank = old->tripTank; }));
  return fresh;
}

// Replaces the unread tail and keeps everything up to the last reading, including unread rows
// before it. With readings on rows 1 and 3 of six, rows 4 and up are planned again.
TripDocumentP TripSync::_replanUnread(const TripDocumentP& d) {
  if (d->rows.size() <= 1) return d;
  if (!anyReadAfterBaseline(*d)) return _restart(d);
  int lastRead = d->rows.size() - 1;
  while (lastRead > 0 && !isRead(d->rows[lastRead])) --lastRead;
  if (lastRead == d->rows.size() - 1) return d;
  std::vector<TripRowP> kept(d->rows.begin(), d->rows.begin() + lastRead + 1);
  return planRest(withRows(d, std::move(kept)));
}

// ---- row edits ----

TripDocumentP TripSync::depthOnRow(const TripDocumentP& d, int i, std::optional<double> depth) {
  if (!d->rows.valid(i)) return d;
  if (depth && !std::isfinite(*depth)) depth.reset();
  const TripRowP& row = d->rows[i];
  const auto old = depthOf(row);
  const double change = depth && old ? *depth - *old : 0;
  TripRowP changed;
  if (i >= 1) {
    const auto prev = depthOf(d->rows[i - 1]);
    // The component is looked up at the previous row's depth, because that is where this row's
    // movement begins.
    const TripComponentP at = prev ? TripCalc::componentAt(*d, row->direction, *prev) : nullptr;
    changed = row->with([&](TripRow& r) {
      r.bitDepth = depth;
      // A stored count and unit belong to the old distance, so they are cleared and no longer
      // override what the new depth implies.
      r.units.reset();
      r.unit.reset();
      if (at) r.componentId = at->id;
    });
  } else {
    changed = row->with([&](TripRow& r) { r.bitDepth = depth; });
  }
  return shiftAfter(setRow(d, i, changed), i, change);
}

// Sets a row's unit or count and derives the depth from it; whichever of the two is not given
// keeps its current value. A count of zero or less, or a previous row without a depth, leaves the
// document unchanged.
TripDocumentP TripSync::countOnRow(const TripDocumentP& d, int i, double fallback, std::optional<TripUnit> unit,
                                   std::optional<int> units) {
  if (i <= 0 || i >= d->rows.size()) return d;
  const auto prev = depthOf(d->rows[i - 1]);
  if (!prev) return d;
  const TripRowP& row = d->rows[i];
  const auto curUnit = TripCalc::unitOfRow(*d, i);
  const auto curCount = TripCalc::unitsOfRow(*d, i);
  const TripUnit newUnit = unit ? *unit : curUnit.value_or(TripUnit::stand);
  const int newCount = units ? *units : curCount.value_or(1);
  if (newCount <= 0) return d;
  const auto old = depthOf(row);
  const double oldStep = old ? std::fabs(*old - *prev) : 0;
  double distance;
  // With the unit unchanged, the row's own step is scaled, which preserves its actual unit length:
  // 2 stands over 186 ft become 3 stands over 279 ft. Otherwise the distance is rebuilt from the
  // component's unit length.
  if (curUnit && newUnit == *curUnit && curCount && *curCount > 0 && oldStep > 0) {
    distance = oldStep * newCount / *curCount;
  } else {
    const auto comp = d->componentById(row->componentId);
    distance = comp ? newCount * unitFeet(comp.get(), newUnit, fallback) : newCount * fallback;
  }
  const double newDepth = tripRound3(*prev + tripSign(row->direction) * distance);
  // A huge count can overflow the distance, and such a depth is not stored.
  if (!std::isfinite(newDepth)) return d;
  const auto next = setRow(d, i, row->with([&](TripRow& r) {
    r.bitDepth = newDepth;
    r.units = newCount;
    r.unit = newUnit;
  }));
  return old ? shiftAfter(next, i, newDepth - *old) : next;
}

// Closes the gap the row leaves. From 300, 200, 100, deleting 200 gives a change of 100, and the
// last row becomes 200, so its own interval is still 100 ft. The baseline cannot be deleted.
TripDocumentP TripSync::deleteRow(const TripDocumentP& d, int i) {
  if (i <= 0 || i >= d->rows.size()) return d;
  const auto prev = depthOf(d->rows[i - 1]);
  const auto here = depthOf(d->rows[i]);
  const double change = prev && here ? *prev - *here : 0;
  // After the removal the old next row sits at index i, so the shift starts behind i - 1.
  return shiftAfter(d->with([&](TripDocument& x) { x.rows = d->rows.removed(i); }), i - 1, change);
}

// Adds a row of one unit next to row i, with its direction, mode and component. Running in through
// 0, 90 and 180 with 90 ft units, inserting below the 90 row adds 180 and moves the old 180 to
// 270.
TripDocumentP TripSync::insertRow(const TripDocumentP& d, int i, bool above, double fallback) {
  if (i <= 0 || i >= d->rows.size()) return d;
  const TripRowP& ref = d->rows[i];
  const auto comp = d->componentById(ref->componentId);
  TripUnit unit = TripUnit::stand;
  if (const auto u = TripCalc::unitOfRow(*d, i)) unit = *u;
  else if (comp) unit = comp->unit;
  const double distance = comp ? unitFeet(comp.get(), unit, fallback) : fallback;
  // Since i is at least 1, p is too, so row p - 1 exists and nothing is inserted before the
  // baseline.
  const int p = above ? i : i + 1;
  const double sign = tripSign(ref->direction);
  const double depth = tripRound3(depthOf(d->rows[p - 1]).value_or(0) + sign * distance);
  const TripRowP row = newRow(depth, ref->direction, ref->mode, ref->componentId, 1, unit);
  return shiftAfter(d->with([&](TripDocument& x) { x.rows = d->rows.inserted(p, row); }), p, sign * distance);
}

TripDocumentP TripSync::appendRow(const TripDocumentP& d, double fallback) {
  if (d->rows.empty()) return start(d);
  if (auto next = appendProposal(d)) return next;
  const int lastIndex = d->rows.size() - 1;
  const TripRowP& last = d->rows.back();
  TripComponentP comp = d->componentById(last->componentId);
  // Without a component of its own to continue, the row takes the last in the list, the bottom of
  // the string.
  if (!comp && !d->components.empty()) comp = d->components.back();
  std::optional<TripUnit> unit = lastIndex > 0 ? TripCalc::unitOfRow(*d, lastIndex) : std::nullopt;
  // The baseline moves nothing and so has no unit; the component's own unit is used instead.
  if (lastIndex == 0 && comp) unit = comp->unit;
  const double distance = comp ? unitFeet(comp.get(), unit.value_or(comp->unit), fallback) : fallback;
  const double depth = tripRound3(depthOf(last).value_or(0) + tripSign(last->direction) * distance);
  const TripRowP row =
      newRow(depth, last->direction, last->mode, comp ? std::optional<QString>(comp->id) : std::nullopt, 1, unit);
  return d->with([&](TripDocument& x) { x.rows = d->rows.appended(row); });
}

TripDocumentP TripSync::appendRows(const TripDocumentP& d0, int count, double fallback) {
  if (count <= 0) return d0;
  TripDocumentP d = d0;
  if (d->rows.empty()) {
    d = start(d);
    // Starting the sheet uses up one of the requested rows.
    --count;
    if (d->rows.empty()) return d0;
  }
  // Grows one list rather than making a document per row; proposeAfter needs only the last row and
  // the count.
  std::vector<TripRowP> rows = d->rows.copy();
  rows.reserve(rows.size() + static_cast<size_t>(std::max(count, 0)));
  for (int n = 0; n < count; ++n) {
    const TripRow& last = *rows.back();
    if (const auto plan = TripCalc::proposeAfter(*d, last, static_cast<int>(rows.size()))) {
      rows.push_back(rowOfPlan(*plan));
      continue;
    }
    // As appendRow: the last row's unit (its own, else its component's), one unit further.
    const TripComponentP own = d->componentById(last.componentId);
    TripComponentP comp = own;
    if (!comp && !d->components.empty()) comp = d->components.back();
    std::optional<TripUnit> unit;
    if (rows.size() == 1) unit = comp ? std::optional(comp->unit) : std::nullopt;
    else unit = last.unit ? last.unit : own ? std::optional(own->unit) : std::nullopt;
    const double distance = comp ? unitFeet(comp.get(), unit.value_or(comp->unit), fallback) : fallback;
    const double depth = tripRound3(depthOf(rows.back()).value_or(0) + tripSign(last.direction) * distance);
    rows.push_back(
        newRow(depth, last.direction, last.mode, comp ? std::optional<QString>(comp->id) : std::nullopt, 1, unit));
  }
  return withRows(d, std::move(rows));
}

TripDocumentP TripSync::newRowOfType(const TripDocumentP& d, const QString& typed, double fallback) {
  const QString name = typed.trimmed();
  if (name.isEmpty()) return d;
  TripDocumentP doc = d->rows.empty() ? start(d) : d;
  if (doc->rows.empty()) return d;
  // A known name reuses its component; a new one adds a component at the end of the string that
  // the last row's direction calls for. The row then moves one unit of it.
  TripComponentP comp = named(*doc, name);
  if (!comp) {
    comp = newComponent(name, fallback);
    doc = withComponent(doc, comp, doc->rows.back()->direction);
  }
  const TripRowP& last = doc->rows.back();
  const double depth =
      tripRound3(depthOf(last).value_or(0) + tripSign(last->direction) * unitFeet(comp.get(), comp->unit, fallback));
  const TripRowP row = newRow(depth, last->direction, last->mode, comp->id, 1, comp->unit);
  return doc->with([&](TripDocument& x) { x.rows = doc->rows.appended(row); });
}

// A name already in the string moves just this row to that component. A new name renames the row's
// component, which shows on every row that uses it; only a row without a component gets a new one.
TripDocumentP TripSync::typeOnRow(const TripDocumentP& d, int i, const QString& typed, double fallback) {
  const QString name = typed.trimmed();
  if (i <= 0 || i >= d->rows.size() || name.isEmpty()) return d;
  const TripRowP& row = d->rows[i];
  if (const auto existing = named(*d, name)) {
    if (row->componentId && existing->id == *row->componentId) return d;
    return setRow(d, i, row->with([&](TripRow& r) { r.componentId = existing->id; }));
  }
  if (const auto own = d->componentById(row->componentId))
    return replaceComponent(d, own->with([&](TripComponent& c) { c.name = name; }));
  const TripComponentP comp = newComponent(name, fallback);
  const TripDocumentP doc = withComponent(d, comp, row->direction);
  return setRow(doc, i, row->with([&](TripRow& r) { r.componentId = comp->id; }));
}

// The size belongs to the component, so the change reaches all rows that share it.
TripDocumentP TripSync::sizeOnRow(const TripDocumentP& d, int i, double od) {
  if (i <= 0 || i >= d->rows.size() || !(od > 0) || !std::isfinite(od)) return d;
  const auto comp = d->componentById(d->rows[i]->componentId);
  if (!comp) return d;
  return replaceComponent(d, withSize(comp, od));
}

TripComponentP TripSync::withSize(const TripComponentP& c, double od) {
  if (std::fabs(c->od - od) < 1e-9) return c;
  // Displacement entered without a source is kept as it stands, and only the diameter changes.
  if (c->source.isEmpty() && c->steelKnown && c->steelDisplacement > 0)
    return c->with([&](TripComponent& x) { x.od = od; });
  const double id = c->innerDiameter;
  if (id > 0 && od > id) {
    return c->with([&](TripComponent& x) {
      x.od = od;
      // With an outer diameter of 5 and an inner one of 4, steel is 9 / 1029.4 = 0.00874 and
      // closed end 25 / 1029.4 = 0.02429, the bore added to the steel.
      x.steelDisplacement = (od * od - id * id) / 1029.4;
      x.closedEndDisplacement = id * id / 1029.4 + x.steelDisplacement;
      x.steelKnown = true;
      x.closedEndKnown = true;
    });
  }
  // Without a usable bore the old displacements no longer fit the new diameter, so they are zeroed
  // and marked unknown.
  return c->with([&](TripComponent& x) {
    x.od = od;
    x.steelDisplacement = 0;
    x.closedEndDisplacement = 0;
    x.steelKnown = false;
    x.closedEndKnown = false;
  });
}

// ---- component edits ----

double TripSync::readFeet(const TripDocument& d, const QString& id) {
  double sum = 0;
  for (int i = 1; i < d.rows.size(); ++i) {
    const TripRowP& r = d.rows[i];
    if (!isRead(r) || !r->componentId || *r->componentId != id) continue;
    const auto here = depthOf(r);
    const auto prev = depthOf(d.rows[i - 1]);
    if (here && prev) sum += std::fabs(*here - *prev);
  }
  return sum;
}

TripSyncResult TripSync::componentEdited(const TripDocumentP& d, int k, const TripComponentP& component) {
  if (!d->components.valid(k)) return plain(d);
  const TripComponentP old = d->components[k];
  TripDocumentP cand = d->with([&](TripDocument& x) { x.components = d->components.replaced(k, component); });
  // Edits that leave length and units alone, such as a rename, skip the replanning and go straight
  // to settle.
  const bool sameShape = std::fabs(component->length - old->length) <= kLengthEps &&
                         component->unitLength == old->unitLength && component->rowUnits == old->rowUnits &&
                         component->unitLengths.size() == old->unitLengths.size() &&
                         component->unitCounts() == old->unitCounts();
  if (!sameShape && d->rows.size() >= 2) {
    const double read = readFeet(*d, old->id);
    if (read > component->length + kLengthEps)
      return TripSyncResult{d, {}, {}, TripSyncRefusal::shorterThanRead, old->name, read};
    // A reading on the baseline is enough to avoid a full restart here.
    if (anyRead(*cand)) {
      int c = -1;
      for (int i = 1; i < cand->rows.size(); ++i) {
        const TripRowP& r = cand->rows[i];
        if (r->componentId && *r->componentId == old->id && !isRead(r)) {
          c = i;
          break;
        }
      }
      bool readAfter = false;
      if (c >= 0)
        for (int i = c; i < cand->rows.size(); ++i) readAfter = readAfter || isRead(cand->rows[i]);
      // The sheet is cut at the component's first unread row and planned again with the new shape,
      // but only if no reading follows. Otherwise the rows stay, since cutting would lose recorded
      // data. The search starts at row 1, so the baseline survives.
      if (c >= 0 && !readAfter)
        cand = planRest(withRows(cand, std::vector<TripRowP>(cand->rows.begin(), cand->rows.begin() + c)));
    } else {
      cand = _restart(cand);
    }
  }
  return settle(d, cand);
}

TripSyncResult TripSync::componentRemoved(const TripDocumentP& d, int k) {
  if (!d->components.valid(k)) return plain(d);
  const TripComponentP comp = d->components[k];
  // A component with a recorded row cannot be removed, as the reading would lose what it was
  // measured against.
  for (const auto& r : d->rows)
    if (isRead(r) && r->componentId && *r->componentId == comp->id)
      return TripSyncResult{d, {}, {}, TripSyncRefusal::hasReadings, comp->name, 0};
  TripDocumentP cand = d->with([&](TripDocument& x) { x.components = d->components.removed(k); });
  if (d->rows.size() >= 2) {
    if (anyRead(*cand)) {
      // Goes from the last row up, so a deletion does not disturb the indices still to be visited.
      // deleteRow closes each gap.
      for (int i = cand->rows.size() - 1; i >= 1; --i)
        if (cand->rows[i]->componentId && *cand->rows[i]->componentId == comp->id) cand = deleteRow(cand, i);
    } else if (!cand->components.empty()) {
      cand = _restart(cand);
    } else {
      cand = withRows(cand, {cand->rows.front()});
    }
  }
  return settle(d, cand);
}

// Swaps the whole string while recorded rows keep their depths and readings. Each row is assigned
// the new component found at the previous row's depth, then the unread tail is planned again.
TripDocumentP TripSync::replaceString(const TripDocumentP& d, const std::vector<TripComponentP>& components) {
  TripDocumentP next = d->with([&](TripDocument& x) {
    x.components = FixedList<TripComponentP>(components);
    x.oldImport = false;
  });
  auto rows = next->rows.copy();
  for (int i = 1; i < static_cast<int>(rows.size()); ++i) {
    const auto prev = depthOf(rows[static_cast<size_t>(i) - 1]);
    // Without a starting depth, or a span at that depth, the row keeps the component id it had.
    if (!prev) continue;
    const TripRowP& row = rows[static_cast<size_t>(i)];
    if (const auto span = TripCalc::spanAt(*next, row->direction, *prev)) {
      const QString id = span->component->id;
      rows[static_cast<size_t>(i)] = row->with([&](TripRow& r) { r.componentId = id; });
    }
  }
  return _replanUnread(withRows(next, std::move(rows)));
}

TripDocumentP TripSync::repairOpened(const TripDocumentP& d) {
  bool changed = false;
  std::vector<TripComponentP> comps;
  comps.reserve(static_cast<size_t>(d->components.size()));
  for (const auto& c : d->components) {
    comps.push_back(TripPieces::repair(c));
    // A component counts as repaired when repair hands back a different pointer; if none does, the
    // document is returned untouched.
    changed = changed || comps.back() != c;
  }
  if (!changed) return d;
  const TripDocumentP repaired = _replanUnread(d->with([&](TripDocument& x) {
    x.components = FixedList<TripComponentP>(std::move(comps));
    x.oldImport = true;
  }));
  // Done last, so the replanning above cannot overwrite the two values taken from the document
  // passed in.
  return repaired->with([&](TripDocument& x) {
    x.modifiedAt = d->modifiedAt;
    x.isSaved = d->isSaved;
  });
}

// ---- settling ----

TripSyncResult TripSync::settle(const TripDocumentP& before, const TripDocumentP& after, bool cover, bool dropEmpty) {
  TripDocumentP doc = after;
  // 1. Rows that point at a component the string no longer has.
  {
    QSet<QString> ids;
    for (const auto& c : doc->components) ids.insert(c->id);
    // A first scan avoids copying the rows in the usual case where each reference is valid.
    bool unknown = false;
    for (int i = 1; i < doc->rows.size() && !unknown; ++i)
      unknown = doc->rows[i]->componentId && !ids.contains(*doc->rows[i]->componentId);
    if (unknown) {
      auto rows = doc->rows.copy();
      for (int i = 1; i < static_cast<int>(rows.size()); ++i) {
        const TripRowP& row = rows[static_cast<size_t>(i)];
        if (!row->componentId || ids.contains(*row->componentId)) continue;
        // The component at the previous row's depth is preferred, then the bottom of the string;
        // with no components left the reference is cleared.
        std::optional<QString> to;
        const auto prev = depthOf(rows[static_cast<size_t>(i) - 1]);
        const auto span = prev ? TripCalc::spanAt(*doc, row->direction, *prev) : std::nullopt;
        if (span) to = span->component->id;
        else if (!doc->components.empty()) to = doc->components.back()->id;
        rows[static_cast<size_t>(i)] = row->with([&](TripRow& r) { r.componentId = to; });
      }
      doc = withRows(doc, std::move(rows));
    }
  }
  // 2. The baseline follows row 1's direction and mode.
  if (doc->rows.size() >= 2) {
    const TripRowP& b = doc->rows[0];
    const TripRowP& r1 = doc->rows[1];
    if (b->direction != r1->direction || b->mode != r1->mode)
      doc = setRow(doc, 0, b->with([&](TripRow& r) {
        r.direction = r1->direction;
        r.mode = r1->mode;
      }));
  }
  // 3. On a whole-string trip the component lengths follow the depths the rows cover.
  QStringList removed;
  // Both documents must run one way: on a round trip the same pipe is covered twice, and its
  // summed feet would be double its length.
  if (cover && doc->wholeString && oneWay(*before) && oneWay(*doc)) {
    const auto covBefore = coverage(*before);
    const auto covAfter = coverage(*doc);
    std::vector<TripComponentP> comps;
    bool changed = false;
    for (const auto& c : doc->components) {
      const Coverage* a = find(covAfter, c->id);
      if (!a) {
        // A component no row covers is dropped only if rows covered it before this edit; one that
        // was never covered stays.
        if (dropEmpty && find(covBefore, c->id)) {
          removed << c->name;
          changed = true;
          continue;
        }
        comps.push_back(c);
        continue;
      }
      const Coverage* b = find(covBefore, c->id);
      // Unchanged coverage keeps the component as it is, real piece lengths included, instead of
      // replacing them with even splits.
      if (b && std::fabs(b->feet - a->feet) < kLengthEps && b->kinds == a->kinds) {
        comps.push_back(c);
        continue;
      }
      changed = true;
      comps.push_back(c->with([&](TripComponent& x) {
        // Three rows of 93 ft give 279; after one is deleted the length becomes 186. The piece
        // list is rebuilt only if the component had one and the rows are fully counted.
        x.length = tripRound3(a->feet);
        if (!c->unitLengths.empty() && a->counted) {
          x.unitLengths = a->lengths;
          x.unitKinds = a->kinds;
        } else {
          x.unitLengths.clear();
          x.unitKinds.clear();
        }
      }));
    }
    if (changed) doc = doc->with([&](TripDocument& x) { x.components = FixedList<TripComponentP>(std::move(comps)); });
    if (doc->rows.size() >= 2 && doc->rows[1]->direction == TripDirection::pooh && !before->rows.empty()) {
      const auto beforeLast = depthOf(before->rows.back());
      const auto last = depthOf(doc->rows.back());
      // A pull that ended at surface must still end there. After a deletion turns 300, 200, 100, 0
      // into 300, 200, 100, the whole sheet moves by -100 to 200, 100, 0, so the baseline matches
      // the shorter string.
      if (beforeLast && std::fabs(*beforeLast) < 0.5 && last && std::fabs(*last) > kTiny)
        doc = shiftAfter(doc, -1, -*last);
    }
  }
  // 4. and 5. What changed in the string.
  TripSyncResult out = plain(doc);
  QHash<QString, TripComponentP> old;
  for (const auto& c : before->components)
    if (!old.contains(c->id)) old.insert(c->id, c);
  for (const auto& c : doc->components) {
    const auto it = old.find(c->id);
    // Equal pointers settle the question cheaply; otherwise the JSON decides, so a copy with the
    // same content is not reported as changed.
    if (it == old.end() || (*it != c && (*it)->toJson() != c->toJson())) out.changedIds << c->id;
  }
  out.removedNames = removed;
  QSet<QString> kept;
  for (const auto& c : doc->components) kept.insert(c->id);
  // Adds components that the edit itself removed to those dropped for lack of coverage, each name
  // once.
  for (const auto& c : before->components)
    if (!kept.contains(c->id) && !out.removedNames.contains(c->name)) out.removedNames << c->name;
  return out;
}
