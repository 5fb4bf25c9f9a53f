// Damaged stored trip sheets, current and first-version: keys dropped, kinds swapped, huge
// and negative numbers, long lists. Every read gives a document or a clean read error,
// and every document read computes, plans and shows.

#include "core/utils/json.h"
#include "features/trip_sheet/calc/trip_sync.h"
#include "features/trip_sheet/grid/trip_sheet_cells.h"
#include "features/trip_sheet/models/trip_legacy.h"
#include "features/trip_sheet/widgets/trip_words.h"
#include "trip_test_env.h"

#include <cmath>
#include <limits>
#include <random>

using namespace triptest;

namespace {

Json currentSheet() {
  auto dp = comp("5in DP", TripComponentKind::drillPipe, 930, 93, 5, 0.0076, 0.0254);
  auto bha = comp("BHA", TripComponentKind::bha, 120, 30, 1, 0.03)->with([](TripComponent& c) {
    c.unitLengths = {30, 40, 50};
    c.unitKinds = {TripUnit::tool, TripUnit::tool, TripUnit::tool};
  });
  auto d = TripSync::start(doc({dp, bha}));
  d = d->with([&](TripDocument& x) {
    x.rows = d->rows.replaced(0, d->rows[0]->with([](TripRow& r) { r.tripTank = 40; }))
                 .replaced(1, d->rows[1]->with([](TripRow& r) {
                   r.tripTank = 37;
                   r.refill = 2;
                   r.overrides = r.overrides.with("theo", "3.2");
                   r.custom = r.custom.with("k", "=2");
                 }));
    x.columns = FixedList<TripColumn>({TripColumn{"k", "K", "={tt@+0}*2"}});
    x.openHoleUnits = 2;
    x.shoeDepth = 500;
    x.endDepth = 0;
    x.tripTanks = FixedList<TripTank>({x.tripTanks[0].withLimits(60, 5, 55)});
  });
  return d->toJson();
}

Json oldSheet() {
  return *json::parse(R"({
    "id": "old", "operation": "pooh", "condition": "wet", "calculationMethod": "dynamicMethod",
    "initialTripTankVolume": 40, "createdAt": "2024-05-01T10:00:00.000",
    "components": [
      {"id": "dp", "name": "DP", "od": 5, "idInner": 4.276, "displacementDry": 0.0076, "displacementWet": 0.0254,
       "averageLength": 31, "jointsPerStand": 3, "sequence": [{"type": "stand", "count": 4}, {"type": "joint", "count": 2}]},
      {"id": "bha", "name": "BHA", "componentType": "bha", "averageLength": 30, "sequence": [{"type": "joint", "count": 3}]}
    ],
    "tripRows": [{"tripTankVolume": 39, "newZeroVolume": 45, "remarks": "a"}, {"tripTankVolume": 43}, {"count": 2}],
    "tripTanks": [{"id": "t", "name": "T", "capacity": 50, "emptyLimit": 2, "fullLimit": 48}, {"name": "U"}]
  })");
}

void collect(Json& j, std::vector<Json*>& out) {
  out.push_back(&j);
  if (j.is_object() || j.is_array())
    for (auto& child : j) collect(child, out);
}

Json replacement(std::mt19937& rng) {
  const double inf = std::numeric_limits<double>::infinity();
  const Json values[] = {
      Json("x"),          Json(""),         Json(1e308),       Json(-1e308),          Json(0),     Json(-1),
      Json(2147483648.0), Json(2000000000), Json(-2000000000), Json(1e-300),          Json(0.5),   Json(true),
      Json(nullptr),      Json::array(),    Json::object(),    Json::array({1, "a"}), Json(inf),   Json(-inf),
      Json(std::nan("")), Json("2"),        Json("stand"),     Json("rih"),           Json("wet"), Json(2)};
  return values[rng() % std::size(values)];
}

void mutate(Json& root, std::mt19937& rng) {
  std::vector<Json*> nodes;
  collect(root, nodes);
  Json& node = *nodes[rng() % nodes.size()];
  switch (rng() % 4) {
    case 0:  // drop a key
      if (node.is_object() && !node.empty()) {
        auto it = node.begin();
        std::advance(it, static_cast<long>(rng() % node.size()));
        node.erase(it.key());
        return;
      }
      [[fallthrough]];
    case 1:  // a long list
      if (node.is_array() && !node.empty()) {
        const Json item = node[rng() % node.size()];
        const size_t n = 50 + rng() % 400;
        for (size_t k = 0; k < n; ++k) node.push_back(item);
        return;
      }
      [[fallthrough]];
    case 2:  // a number made huge, negative or tiny
      if (node.is_number()) {
        const double f[] = {1e12, -1, -1e9, 1e-9, 3.7};
        node = node.get<double>() * f[rng() % std::size(f)];
        return;
      }
      [[fallthrough]];
    default: node = replacement(rng);
  }
}

// What every document read must survive.
void exercise(const TripDocumentP& d) {
  const auto res = TripCalc::compute(*d);
  ASSERT_EQ(res.size(), static_cast<size_t>(d->rows.size()));
  TripCalc::summarize(*d, res);
  TripCalc::tankWarning(*d, res);
  TripCalc::numsOf(*d);
  TripCalc::proposeNext(*d);
  TripSheetCells cells(d);
  const int shownRows = std::min(static_cast<int>(cells.rowKeys().size()), 30);
  for (int r = 0; r < shownRows; ++r)
    for (const QString& key : cells.columns() + QStringList{"c:k", "number"}) {
      cells.shown(cells.rowKeys()[r], key, TripWordsEn::instance());
      cells.value(cells.rowKeys()[r], key);
    }
  // What is written reads back as it was.
  const TripDocumentP again = TripLegacy::read(d->toJson());
  const std::string a = again->toJson().dump(), b = d->toJson().dump();
  if (a != b) {
    size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    const size_t from = k > 120 ? k - 120 : 0;
    ADD_FAILURE() << "read back differs at " << k << ":\n  " << a.substr(from, 240) << "\n  " << b.substr(from, 240);
  }
}

}  // namespace

TEST(TripFuzz, DamagedRecordsReadOrFailCleanly) {
  const Json bases[] = {currentSheet(), oldSheet()};
  for (const Json& base : bases) ASSERT_NO_THROW(exercise(TripLegacy::read(base)));
  int documents = 0, refused = 0;
  for (unsigned seed = 1; seed <= 800; ++seed) {
    std::mt19937 rng(seed);
    Json j = bases[seed % 2];
    const int mutations = 1 + static_cast<int>(rng() % 3);
    for (int m = 0; m < mutations; ++m) mutate(j, rng);
    TripDocumentP d;
    try {
      d = TripLegacy::read(j);
    } catch (const TripReadError&) {
      ++refused;
      continue;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "seed " << seed << ": " << e.what() << "\n" << j.dump();
      continue;
    }
    ++documents;
    ASSERT_NO_FATAL_FAILURE(exercise(d)) << "seed " << seed << "\n" << j.dump();
  }
  // Both outcomes occur: the mutations reach the readers' checks and their fallbacks.
  EXPECT_GT(documents, 100);
  EXPECT_GT(refused, 100);
}
