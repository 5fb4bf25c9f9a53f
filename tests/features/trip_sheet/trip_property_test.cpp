// Random sequences of the controller's operations: every state keeps one result per row,
// and undoing every step gives back the first document.

#include "core/auth/app_owner.h"
#include "core/utils/json.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "trip_test_env.h"

#include <functional>
#include <limits>
#include <random>

using namespace triptest;

namespace {

using PropertyTrip = AutoSaved<TripController>;

// The string is 2325 ft long: 20 stands of drill pipe, 3 of HWDP and 6 collars of 31 ft. The
// column's key "k" is the one setCustom writes to in the random operations.
TripDocumentP firstDocument() {
  const auto dp = comp("5in DP", TripComponentKind::drillPipe, 1860, 93, 5, 0.0076, 0.0254);
  const auto hw = comp("HWDP", TripComponentKind::hwdp, 279, 93, 3, 0.012, 0.02);
  const auto dc = comp("8in DC", TripComponentKind::collar, 186, 31, 1, 0.05, 0.06);
  return doc({dp, hw, dc})->with([](TripDocument& x) {
    x.columns = FixedList<TripColumn>({TripColumn{"k", "K", "={tt@+0}-{tt@-1}"}});
    x.tolerance = 1.5;
  });
}

}  // namespace

TEST(TripControllerProperty, RandomSequencesUndoBackToTheStart) {
  AppOwner::set("trip-property");
  // Mixes plain numbers with blanks, words, a fraction sign, Arabic digits, a value too large for
  // a double, a negative and a number with its unit.
  const char* texts[] = {"", " ", "abc", "½", "٣٫٥", "1e400", "12.5", "-3", "40", "0", "93 ft"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // The engine's output is fixed by the standard and pick() uses a plain remainder, so the seed
    // in a failure message replays the same run in the same build. The order in which call
    // arguments draw from it is left to the compiler.
    std::mt19937 rng(seed);
    // The max keeps the remainder from dividing by zero: on an empty sheet pick(0) returns 0.
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(std::max(n, 1))); };
    PropertyTrip c;
    c.loadTrip(firstDocument());
    c.startSheet();
    c.setReading(0, "40");
    // Taken after the sheet is started and its first row read. Loading it again makes this state
    // the one where undo stops, not the bare document.
    const TripDocumentP first = c.trip();
    const Json firstJson = first->toJson();
    c.loadTrip(first);  // the start of the history
    const auto row = [&] {
      // Three draws in ten give an index outside the sheet: -1, one past the end or the largest
      // int. The controller has to keep its results in step for these as well.
      const int n = c.trip()->rows.size();
      const int r = pick(10);
      if (r == 0) return -1;
      if (r == 1) return n;
      if (r == 2) return std::numeric_limits<int>::max();
      return pick(n);
    };
    const auto text = [&] { return QString::fromUtf8(texts[pick(std::size(texts))]); };
    // The lambdas capture this seed's controller by reference, so the list is built anew for each
    // seed. The second entry reads the first unread row, or row 0 if there is none, with 33.7 to
    // 40, so that sheets also fill up with believable readings.
    const std::vector<std::function<void()>> ops = {
        [&] { c.setReading(row(), text(), pick(2) == 0); },
        [&] { c.setReading(c.firstUnread() < 0 ? 0 : c.firstUnread(), QString::number(40 - pick(10) * 0.7)); },
        [&] { c.setDepth(row(), QString::number(pick(2500))); },
        [&] { c.setUnits(row(), pick(7) - 1); },
        [&] { c.setRowUnit(row(), static_cast<TripUnit>(pick(3))); },
        [&] { c.setRefill(row(), text()); },
        [&] {
          c.setOverride(row(), pick(2) ? "cumDiff" : "theo", pick(2) ? std::optional<QString>(text()) : std::nullopt);
        },
        [&] { c.setCustom(row(), "k", pick(2) ? text() : QStringLiteral("=1+{depth@+0}")); },
        [&] { c.setMode(row(), static_cast<TripMode>(pick(2))); },
        [&] { c.setDirection(row(), static_cast<TripDirection>(pick(2))); },
        [&] { c.insertRow(row(), pick(2) == 0); },
        [&] { c.appendRow(); },
        [&] { c.addRow(pick(2) ? std::optional<double>(pick(2500)) : std::nullopt); },
        [&] { c.removeRow(row()); },
        [&] {
          // The ids are gathered before the call, so no row is removed while the rows are being
          // walked. The set may be empty.
          QSet<QString> ids;
          for (const auto& r : c.trip()->rows)
            if (pick(4) == 0) ids.insert(r->id);
          c.removeRows(ids);
        },
        [&] { c.setRowType(row(), pick(2) ? "HWDP" : "Jar"); },
        [&] { c.setRowSize(row(), text()); },
        [&] { c.setRowComponent(row(), c.trip()->components.empty() ? "x" : c.trip()->components[0]->id); },
        [&] { c.addRowOfType("Motor"); },
        [&] { c.setOperation(static_cast<TripDirection>(pick(2))); },
        [&] { c.setCondition(static_cast<TripMode>(pick(2))); },
        [&] { c.setOperationAndCondition(static_cast<TripDirection>(pick(2)), static_cast<TripMode>(pick(2))); },
        [&] { c.restart(); },
        [&] { c.clearSheet(); },
        [&] { c.reZero(row(), 30 + pick(10)); },
        [&] { c.clearReZero(row()); },
        [&] { c.setTankLevel(text()); },
        [&] { c.correctTankLevel(text()); },
        [&] {
          // k can be one past the last component; the guard then skips the update, while
          // removeComponent below receives such an index unguarded. Lengths change by -150 to +149
          // ft, so repeated draws can hand in a length below zero.
          const int k = pick(c.trip()->components.size() + 1);
          if (k < c.trip()->components.size())
            c.updateComponent(k, c.trip()->components[k]->with([&](TripComponent& x) { x.length += pick(300) - 150; }));
        },
        [&] { c.removeComponent(pick(c.trip()->components.size() + 1)); },
        [&] { c.setEntryMore(pick(2) == 0); },
        [&] { c.undo(); },
        [&] { c.redo(); },
    };
    const int count = 1 + pick(100);
    for (int step = 0; step < count; ++step) {
      ops[static_cast<size_t>(pick(static_cast<int>(ops.size())))]();
      // Checked after every step, so a failure names the first operation that broke the match.
      ASSERT_EQ(c.results().size(), static_cast<size_t>(c.trip()->rows.size())) << "seed " << seed << " step " << step;
    }
    while (c.canUndo()) c.undo();
    // Undo and redo are among the operations, so the unwinding may begin in the middle of the
    // history; it must still end at the same JSON text.
    EXPECT_EQ(c.trip()->toJson().dump(), firstJson.dump()) << "seed " << seed;
  }
  // The owner is set statically and would otherwise carry over into later tests.
  AppOwner::set(AppOwner::kGuest);
}
