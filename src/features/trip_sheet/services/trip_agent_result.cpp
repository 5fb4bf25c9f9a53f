/*
 * Turns a trip document into the JSON, Markdown and sentences handed back to the model, without
 * changing the document. of() runs the calculator first, then walks the components once, gathering
 * the list, the problems and the fixes side by side, and puts the row table in last. Unknown
 * values become null or an empty cell rather than zero, so a gap can't be taken for a measurement.
 * noRowsError() works apart from of(): it checks whether the sheet holds nothing beyond its
 * baseline and words the refusal.
 */
#include "features/trip_sheet/services/trip_agent_result.h"

#include "agent/bridge/app_screens.h"
#include "core/utils/json.h"
#include "core/utils/number_text.h"
#include "core/utils/size_text.h"
#include "features/trip_sheet/calc/trip_calc.h"
#include "features/trip_sheet/export/trip_sheet_report.h"
#include "features/trip_sheet/grid/trip_sheet_cells.h"
#include "features/trip_sheet/widgets/trip_words.h"

#include <cmath>

namespace {

// Scales by 10^n, rounds to a whole number and scales back: 0.0077654 with n = 6 becomes 7765.4,
// then 7765, then 0.007765.
double rounded(double x, int n) {
  const double f = std::pow(10.0, n);
  return std::round(x * f) / f;  // halves away from zero
}
// JSON has no NaN or infinity, so a non-finite number is sent as null, just like a missing one.
Json optNumber(std::optional<double> x) { return x && std::isfinite(*x) ? Json(*x) : Json(nullptr); }
std::string s(const QString& t) { return t.toStdString(); }

// Row 0 is the baseline and is skipped, so a sheet holding nothing else gives -1, the same as one
// that is fully read.
int firstUnread(const TripDocument& d) {
  for (int i = 1; i < d.rows.size(); ++i)
    if (!d.rows[i]->tripTank) return i;
  return -1;
}

}  // namespace

QString TripAgentResult::depth(std::optional<double> feet) {
  if (!feet || !std::isfinite(*feet)) return {};
  // The 1e15 limit keeps the cast well inside the range of long long; larger whole numbers take
  // the decimal path below.
  if (*feet == std::floor(*feet) && std::fabs(*feet) < 1e15) return QString::number(static_cast<long long>(*feet));
  return numtext::fixed(*feet, 1);
}

QStringList TripAgentResult::problemsOf(const TripComponent& c) {
  const auto problems = c.problems();
  // A component without a size would otherwise be reported twice for the same displacement, so
  // noSize silences noDisplacement. A missing ID is still listed beside it, since it concerns the
  // closed-end figure.
  const bool noSize = std::find(problems.begin(), problems.end(), TripProblem::noSize) != problems.end();
  QStringList out;
  for (TripProblem p : problems) {
    if (p == TripProblem::noSize) out << c.name + QStringLiteral(": no pipe size, its displacement is not counted");
    else if (p == TripProblem::noDisplacement && !noSize)
      out << c.name + QStringLiteral(": no ID or weight, its displacement is not counted");
    else if (p == TripProblem::noId)
      out << c.name + QStringLiteral(": no ID, its closed-end (wet) displacement is not counted");
  }
  return out;
}

// Offers one fix per component, the most basic first: size, then ID or weight, then ID.
// problemsOf() may list several problems for the same component.
std::optional<QString> TripAgentResult::fixOf(const TripComponent& c) {
  const auto problems = c.problems();
  if (problems.empty()) return std::nullopt;
  auto has = [&](TripProblem p) { return std::find(problems.begin(), problems.end(), p) != problems.end(); };
  if (has(TripProblem::noSize)) return QStringLiteral("Set the ") + c.name + QStringLiteral("'s size");
  if (has(TripProblem::noDisplacement)) return QStringLiteral("Give the ") + c.name + QStringLiteral("'s ID or weight");
  return QStringLiteral("Give the ") + c.name + QStringLiteral("'s ID");
}

QString TripAgentResult::table(const TripDocument& d) {
  const int count = d.rows.size();
  bool anyRead = false;
  // A reading on the baseline doesn't count here: until a later row is read, the table shows the
  // plan from the top.
  for (int i = 1; i < count; ++i) anyRead = anyRead || d.rows[i]->tripTank.has_value();
  int end = count;
  if (!anyRead) {
    end = std::min(count, 21);
  } else {
    const int unread = firstUnread(d);
    // One past the unread row, so the row to be read next is the last line of the table.
    end = unread < 0 ? count : unread + 1;
  }
  // With row 30 the first unread, end is 31 and start is 11, which shows rows 11 to 30. Up to an
  // end of 21 the baseline stays in view.
  const int start = end <= 21 ? 0 : end - 20;
  const TripSheetCells cells(TripDocument::make(d));
  const TripWords& en = TripWordsEn::instance();
  QStringList header{QStringLiteral("#")};
  for (const QString& k : cells.columns()) header << cells.title(k, en);
  std::vector<QStringList> lines;
  for (int i = start; i < end; ++i) {
    QStringList line{QString::number(i)};
    const TripRow& row = *d.rows[i];
    for (const QString& k : cells.columns()) {
      // The grid's cell texts are used from row 1 on. The baseline is filled in by hand with its
      // type, depth and tank level, and its other cells stay empty so the columns still line up.
      if (i > 0) {
        line << cells.shown(row.id, k, en);
      } else if (k == QLatin1String("type")) {
        line << QStringLiteral("Start");
      } else if (k == QLatin1String("depth")) {
        line << depth(row.bitDepth);
      } else if (k == QLatin1String("tt")) {
        line << (row.tripTank ? numtext::fixed(*row.tripTank, 1) : QString());
      } else {
        line << QString();
      }
    }
    lines.push_back(line);
  }
  return ScreenTable::markdown(header, lines);
}

Json TripAgentResult::of(const TripDocument& d, const QStringList& errors) {
  const auto results = TripCalc::compute(d);
  const TripSummary sum = TripCalc::summarize(d, results);
  const auto proposal = TripCalc::proposeNext(d);
  const int unread = firstUnread(d);
  Json j = Json::object();
  j["job_type"] = s(tripName(d.jobType));
  j["direction"] = s(tripName(d.startDirection()));
  j["mode"] = s(tripName(d.startMode()));
  Json comps = Json::array();
  QStringList problems, fixes;
  for (const TripComponentP& c : d.components) {
    Json m = Json::object();
    m["name"] = s(c->name);
    m["size"] = s(SizeText::inches(c->od));
    m["od_in"] = c->od > 0 ? Json(c->od) : Json(nullptr);
    m["id_in"] = c->innerDiameter > 0 ? Json(c->innerDiameter) : Json(nullptr);
    // The known flag decides, not the value: null tells the model the displacement is missing,
    // where 0 would claim the pipe displaces nothing.
    m["steel_displacement_bbl_ft"] = c->steelKnown ? Json(rounded(c->steelDisplacement, 6)) : Json(nullptr);
    m["closed_end_displacement_bbl_ft"] =
        c->closedEndKnown ? Json(rounded(c->closedEndDisplacement, 6)) : Json(nullptr);
    m["length_ft"] = rounded(c->length, 3);
    m["unit"] = s(tripName(c->unit));
    m["units"] = s(TripSheetReports::unitsOf(*c));
    m["unit_length_ft"] = rounded(c->unitLength, 3);
    m["per_row"] = c->rowUnits;
    comps.push_back(m);
    problems << problemsOf(*c);
    if (const auto fix = fixOf(*c)) fixes << *fix;
  }
  j["components"] = comps;
  j["string_length_ft"] = rounded(TripCalc::stringLength(d), 3);
  j["tolerance_bbl"] = d.tolerance;
  // The baseline isn't a planned row. The max() keeps a document without rows at 0 instead of -1.
  j["rows_total"] = std::max(0, d.rows.size() - 1);
  j["rows_recorded"] = sum.rowsRecorded;
  j["baseline_trip_tank_bbl"] = d.rows.empty() ? Json(nullptr) : optNumber(d.rows[0]->tripTank);
  // With the baseline alone, the last row would merely repeat the start depth, so the key is left
  // out.
  if (d.rows.size() >= 2) j["last_bit_depth_ft"] = optNumber(d.rows.back()->bitDepth);
  j["net_discrepancy_bbl"] = rounded(sum.netDiscrepancy, 3);
  j["total_expected_bbl"] = rounded(sum.totalExpected, 3);
  if (!sum.exact)
    j["total_expected_note"] = "Leaves out the parts named in problems: their displacement is not known, not zero.";
  j["total_actual_bbl"] = rounded(sum.totalActual, 3);
  j["status"] = s(TripSheetReports::statusName(sum.status));
  if (!problems.isEmpty()) {
    Json a = Json::array();
    for (const QString& p : problems) a.push_back(s(p));
    j["problems"] = a;
  }
  // The fixes are closed with an open choice, so the user can ask for something other than what
  // was worked out here.
  if (!fixes.isEmpty()) {
    Json a = Json::array();
    for (const QString& f : fixes) a.push_back(s(f));
    a.push_back("Tell me what to change");
    j["sure_next_steps"] = a;
  }
  if (!errors.isEmpty()) {
    Json a = Json::array();
    for (const QString& e : errors) a.push_back(s(e));
    j["errors"] = a;
  }
  // A row already on the sheet wins over a proposed one and carries its row_number. A proposal has
  // no number because its row doesn't exist yet, and with neither the key is absent.
  if (unread >= 1) {
    const TripRow& r = *d.rows[unread];
    j["next_row"] = Json{{"row_number", unread},
                         {"bit_depth_ft", optNumber(r.bitDepth)},
                         {"direction", s(tripName(r.direction))},
                         {"mode", s(tripName(r.mode))}};
  } else if (proposal) {
    j["next_row"] = Json{{"bit_depth_ft", proposal->bitDepth},
                         {"direction", s(tripName(proposal->direction))},
                         {"mode", s(tripName(proposal->mode))}};
  }
  if (!d.rows.empty()) j["table"] = s(table(d));
  return j;
}

// Applies when there are components, exactly one row (the baseline) and a positive string length.
// Writing !(length > 0) also turns away NaN.
std::optional<Json> TripAgentResult::noRowsError(const TripDocument& d) {
  const double length = TripCalc::stringLength(d);
  if (d.components.empty() || d.rows.size() != 1 || !(length > 0)) return std::nullopt;
  const TripDirection dir = d.startDirection();
  const double start = TripCalc::startDepthOf(d, dir);
  const auto end = d.endDepth;
  QString reason;
  const bool out = dir == TripDirection::pooh;
  if (out) {
    reason = QStringLiteral("it pulls out from ") + depth(start) + QStringLiteral(" ft") +
             (end ? QStringLiteral(" to ") + depth(end) + QStringLiteral(" ft") : QStringLiteral(" to surface")) +
             QStringLiteral(", so there is nothing to pull");
  } else {
    // For a 5000 ft string started at 5000 ft this reads "it runs in from 5000 ft and the string
    // is 5000 ft long, so it is already at its deepest".
    reason = QStringLiteral("it runs in from ") + depth(start) + QStringLiteral(" ft and the string is ") +
             depth(length) + QStringLiteral(" ft long") +
             (end ? QStringLiteral(", end depth ") + depth(end) + QStringLiteral(" ft") : QString()) +
             QStringLiteral(", so it is already at its deepest");
  }
  QString message =
      QStringLiteral("The trip sheet has no rows to plan: ") + reason + QStringLiteral(". Nothing was planned. ");
  // The hint on choosing a start is for running in, where 0 ft is the fallback; pulling out has no
  // such default to offer.
  if (!out)
    message += QStringLiteral(
        "A run in starts at 0 ft unless the user gave the start depth; the shoe or the end depth is not the start. ");
  message += QStringLiteral(
      "Call perform_action fill_trip_sheet again with sheet \"current\" and start_depth_ft set to the start the user "
      "gave");
  if (!out) message += QStringLiteral(" (0 when none)");
  message += QLatin1Char('.');
  Json e = Json::object();
  e["error"] = s(message);
  e["field"] = "start_depth_ft";
  e["start_depth_ft"] = start;
  e["string_length_ft"] = rounded(length, 3);
  if (end) e["end_depth_ft"] = *end;
  e["direction"] = s(tripName(dir));
  return e;
}
