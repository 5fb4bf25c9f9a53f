/*
 * Records one request on the trip sheet in two stages: settle on a target row, then write to it
 * through the controller. The row number is tried first, then the stand number, then the bit
 * depth; with none of them the next row without a reading is used, and a row is added when the
 * existing ones are full. Errors come back as JSON for the model, and an empty result means
 * success.
 */
#include "features/trip_sheet/services/trip_agent_rows.h"

#include "core/utils/json.h"
#include "core/utils/number_or_text.h"
#include "features/trip_sheet/calc/trip_calc.h"
#include "features/trip_sheet/controllers/trip_controller.h"

#include <QRegularExpression>
#include <cmath>

namespace {

std::optional<double> num(const Json& input, const char* key) { return numberOrNumberText(json::find(input, key)); }

// Presence decides, not usability: once a is found, b isn't consulted, even if a holds no readable
// number.
std::optional<double> firstOf(const Json& input, const char* a, const char* b) {
  if (json::find(input, a)) return num(input, a);
  return num(input, b);
}

// The controller's setters take text. Fifteen significant digits keep 0.1 as "0.1", without the
// binary tail that 17 digits would show.
QString decimal(double v) { return QString::number(v, 'g', 15); }

bool hasReading(const TripDocument& d, int row) { return d.rows[row]->tripTank.has_value(); }

}  // namespace

std::optional<Json> TripAgentRows::addRow(TripController& trip, const Json& input, const QString& request) {
  const std::optional<double> reading = firstOf(input, "tank_volume_bbl", "trip_tank_bbl");
  const std::optional<double> refill = firstOf(input, "refill_bbl", "dump_bbl");
  const std::optional<double> depth = num(input, "bit_depth_ft");
  const std::optional<QString> modeText = json::text(input, "mode");
  const std::optional<QString> dirText = json::text(input, "direction");
  const std::optional<double> rowNumber = num(input, "row_number");
  const std::optional<double> standNumber = num(input, "stand_number");
  // A row or stand number alone isn't enough, because it picks a row but gives nothing to write
  // there.
  if (!reading && !refill && !modeText && !dirText && !depth)
    return Json{{"error",
                 "add_row needs tank_volume_bbl (the trip tank reading), and may take bit_depth_ft, refill_bbl, mode, "
                 "direction and row_number."}};
  // A tank never reads less than empty.
  if (reading && *reading < 0)
    return Json{{"error", "tank_volume_bbl cannot be negative; nothing was recorded."}, {"field", "tank_volume_bbl"}};

  const TripDocument& d = *trip.trip();
  const int count = d.rows.size();
  int target = -1;
  if (rowNumber) {
    // Fractions are cut off, so 2.9 means row 2.
    const int r = static_cast<int>(std::trunc(*rowNumber));
    if (r < 0 || r > count - 1)
      return Json{{"error", json::toStd(QStringLiteral("row_number must be 0 (baseline) to %1.").arg(count - 1))},
                  {"field", "row_number"}};
    target = r;
  } else if (standNumber) {
    const long long wanted = static_cast<long long>(std::trunc(*standNumber));
    long long total = 0;
    // Adds up the units moved per row until the wanted stand is reached. At 3 units a row the
    // totals run 3, 6, 9, so stand 7 lands on row 3. A row with no unit count adds nothing.
    for (int r = 1; r < count && target < 0; ++r) {
      total += TripCalc::unitsOfRow(d, r).value_or(0);
      if (total >= wanted) target = r;
    }
    if (target < 0)
      return Json{{"error", json::toStd(QStringLiteral("No row reaches stand %1 yet.").arg(wanted))},
                  {"field", "stand_number"}};
  } else if (!depth) {
    static const QRegularExpression start(QStringLiteral("\\b(start|starting|baseline|initial|first reading)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    bool anyRead = false;
    for (int r = 0; r < count; ++r) anyRead = anyRead || hasReading(d, r);
    // An empty baseline takes the reading when nothing has been read yet, or when the user's words
    // point to the start. Otherwise a reading given after row 1 is filled goes to row 2, even with
    // the baseline still empty.
    if (reading && count > 0 && !hasReading(d, 0) && (!anyRead || start.match(request).hasMatch())) {
      target = 0;
    } else {
      int r = 1;
      while (r < count && hasReading(d, r)) ++r;
      // Past the end, r falls back to the last row. If that is read too, a row is added; a sheet
      // without rows gives r = -1 and ends in the "no row" error below.
      if (r >= count) r = count - 1;
      if (r >= 0 && hasReading(d, r)) {
        if (!trip.addRow())
          return Json{{"error", "The trip is at its end depth; give bit_depth_ft for another row."},
                      {"field", "bit_depth_ft"}};
        r = trip.trip()->rows.size() - 1;
      }
      target = r;
    }
  } else {
    // Searching from the end lets the later row win when two share a depth. The comparison is
    // strict: 5000.4 matches a row at 5000, 5000.5 does not.
    for (int r = count - 1; r >= 0 && target < 0; --r) {
      const std::optional<double> at = d.rows[r]->bitDepth;
      if (at && std::fabs(*at - *depth) < kDepthMatchFt) target = r;
    }
    if (target < 0) {
      int r = 1;
      while (r < count && hasReading(d, r)) ++r;
      // No row is near this depth, so the first unread row is moved to it; a new row is added when
      // there is none.
      if (r < count) {
        trip.setDepth(r, decimal(*depth));
        target = r;
      } else {
        if (!trip.addRow(*depth))
          return Json{{"error", "The trip is at its end depth; give bit_depth_ft for another row."},
                      {"field", "bit_depth_ft"}};
        target = trip.trip()->rows.size() - 1;
      }
    }
  }
  if (target < 0) return Json{{"error", "There is no row to write to."}};
  if (dirText) {
    const TripDirection dir = dirText->toLower() == QLatin1String("rih") ? TripDirection::rih : TripDirection::pooh;
    if (trip.trip()->rows[target]->direction != dir) trip.setDirection(target, dir);
  }
  if (modeText) trip.setMode(target, modeText->toLower() == QLatin1String("wet") ? TripMode::wet : TripMode::dry);
  if (refill) trip.setRefill(target, decimal(*refill));
  if (reading && !trip.setReading(target, decimal(*reading), true))
    return Json{{"error", "The reading is below empty or above the active tank's capacity; nothing was recorded."},
                {"field", "tank_volume_bbl"}};
  return std::nullopt;
}
