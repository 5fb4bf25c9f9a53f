/*
 * Turns the JSON result of a screen tool into a small markdown table. ScreenTables::of() drops
 * failed or unfilled results first, then picks the branch for the tool, which pairs labels with
 * the result keys they show. Most branches pass these pairs through rows() and row(), where a
 * figure is converted to the user's unit, and then to table(), which gives no table when no row is
 * left. Unit conversions, formulas and the list of all tanks build their cells directly. Nothing
 * is kept between calls.
 */
#include "agent/bridge/screen_tables.h"

#include "agent/bridge/tool_names.h"
#include "agent/bridge/app_screens.h"
#include "core/units/unit_table.h"
#include "core/units/unit_text.h"
#include "core/units/units_controller.h"
#include "core/utils/json.h"
#include "l10n/formula_screens_texts.h"
#include "l10n/grid_tools_texts.h"
#include "l10n/report_export_texts.h"
#include "l10n/reports_texts.h"
#include "l10n/shared_views_texts.h"
#include "l10n/tally_strings_texts.h"
#include "l10n/units_texts.h"

#include <QRegularExpression>
#include <cmath>
#include <vector>

namespace {

// One table line to look for: the label shown, the result key it is read from and the most
// decimals to print. The label also carries the stored unit, because row() finds the unit there.
struct Spec {
  QString label;
  const char* key;
  int decimals;
};

// Strings come out without JSON quotes and null as an empty cell; other values are written as
// compact JSON. The replace handler puts a substitute character in place of invalid UTF-8, where
// the default handler would throw.
QString tableTextOf(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return {};
  return QString::fromStdString(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// A row in the user's units when its label names a stored unit the user shows otherwise.
QStringList row(const QString& label, const Json& value, int decimals) {
  // Only numbers can be converted; a text value keeps its label and is shown as it came, even when
  // the label names a unit.
  if (value.is_number()) {
    if (const auto api = UnitText::apiUnitOf(label)) {
      const auto kind = UnitText::kindOfApi(*api);
      const AppUnit user = UnitsController::instance().unitFor(*kind);
      // When the user's unit is the base unit, control falls through to the plain row at the end.
      // Otherwise label, figure and decimals have to change together, or the heading would name
      // one unit and the figure be in another.
      if (!user.isBase()) {
        const double shown = user.fromBase(value.get<double>());
        return {UnitText::relabelAny(label), ScreenTables::figure(shown, UnitFormat::decimalsFor(user, decimals))};
      }
    }
  }
  return {label, ScreenTables::figure(value, decimals)};
}

// Rows follow the order of the specs, not that of the JSON. A missing or null key drops its row,
// so a partial result gives a shorter table instead of blank cells.
std::vector<QStringList> rows(const Json& from, const std::vector<Spec>& specs) {
  std::vector<QStringList> out;
  if (!from.is_object()) return out;
  for (const Spec& s : specs) {
    const auto it = from.find(s.key);
    if (it != from.end() && !it->is_null()) out.push_back(row(s.label, *it, s.decimals));
  }
  return out;
}

// An empty body gives no table at all, so callers need not check whether rows() found anything.
std::optional<QString> table(const std::vector<QStringList>& body, const AppLocalizations& t) {
  if (body.empty()) return std::nullopt;
  return ScreenTable::markdown({reportsTexts(t).exResult(), reportsTexts(t).exValue()}, body);
}

// Only a real JSON true counts: a missing key, the number 1 or the text "true" gives false. The
// caller must pass an object.
bool isTrue(const Json& m, const char* key) {
  const auto it = m.find(key);
  return it != m.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

// With 2 decimals, 12.5 is first "12.50" and ends as "12.5", and 12 goes from "12.00" to "12". A
// negative count of decimals is treated as 0.
QString ScreenTables::figure(double value, int decimals) {
  if (!std::isfinite(value)) return QStringLiteral("–");
  QString text = QString::number(value, 'f', std::max(0, decimals));
  // Zeros may go only after a decimal point. Without this test 100 at 0 decimals would lose its
  // zeros and read "1".
  if (text.contains(u'.')) {
    static const QRegularExpression trailing(QStringLiteral(R"(\.?0+$)"));
    text.remove(trailing);
  }
  // A tiny negative value rounds to a signed zero: -0.001 with 2 decimals is "-0.00", then "-0"
  // after the trimming, and is shown as "0".
  if (text == u"-0") text = QStringLiteral("0");
  return text;
}

QString ScreenTables::figure(const Json& value, int decimals) {
  if (value.is_number()) return figure(value.get<double>(), decimals);
  return tableTextOf(value);
}

// Each label must name the unit its key is stored in, as "(psi)" does for "maasp_psi", since row()
// converts by the label alone. A wrong unit in a label would give a wrong figure without any
// error.
std::optional<QString> ScreenTables::of(const QString& tool, const Json& result, const AppLocalizations& t) {
  if (!result.is_object()) return std::nullopt;
  // An "error" key holding null does not count as a failure, so such a result still gets its
  // table.
  if (const auto e = result.find("error"); e != result.end() && !e->is_null()) return std::nullopt;
  if (isTrue(result, "nothing_was_filled")) return std::nullopt;

  if (tool == agenttools::navigateAndFill) {
    const auto it = result.find("calculated_results");
    if (it == result.end() || !it->is_object()) return std::nullopt;
    // Stays true only when every entry is the number 0, which includes an object with no entries.
    // Such results carry nothing worth showing and get no table.
    bool allZero = true;
    for (const auto& [k, v] : it->items())
      if (!(v.is_number() && v.get<double>() == 0)) allZero = false;
    if (allZero) return std::nullopt;
    // Zeros are taken out one by one too, so a result with a kill mud weight but 0 strokes shows
    // the weight and has no strokes row. Text and null values pass here; rows() drops the nulls
    // later.
    Json nonZero = Json::object();
    for (const auto& [k, v] : it->items())
      if (!(v.is_number() && v.get<double>() == 0)) nonZero[k] = v;
    return table(
        rows(nonZero, {{reportsTexts(t).exKillMw() + QStringLiteral(" (ppg)"), "kill_mud_weight_ppg", 2},
                       {QStringLiteral("ICP (psi)"), "initial_circulating_pressure_psi", 0},
                       {QStringLiteral("FCP (psi)"), "final_circulating_pressure_psi", 0},
                       {QStringLiteral("MAASP (psi)"), "maasp_psi", 0},
                       {reportsTexts(t).exMaaspAfterKill() + QStringLiteral(" (psi)"), "maasp_after_kill_psi", 0},
                       {tallyStringsTexts(t).stbDsStrokes(), "drill_string_strokes", 0},
                       {tallyStringsTexts(t).stbAnnStrokes(), "annular_strokes", 0},
                       {tallyStringsTexts(t).stbTotalStrokes(), "total_strokes", 0},
                       {tallyStringsTexts(t).stbTotalVolume() + QStringLiteral(" (bbl)"), "total_volume_bbl", 1}}),
        t);
  }
  if (tool == agenttools::holeVolumes)
    return table(
        rows(result, {{tallyStringsTexts(t).stbWellDepth() + QStringLiteral(" (ft)"), "well_depth_ft", 0},
                      {reportsTexts(t).exStringLength() + QStringLiteral(" (ft)"), "string_length_ft", 0},
                      {tallyStringsTexts(t).stbEmptyHoleVol() + QStringLiteral(" (bbl)"), "empty_hole_volume_bbl", 1},
                      {tallyStringsTexts(t).stbStringCap() + QStringLiteral(" (bbl)"), "string_capacity_bbl", 1},
                      {reportsTexts(t).exAnnulusVolume() + QStringLiteral(" (bbl)"), "annulus_volume_bbl", 1},
                      {tallyStringsTexts(t).stbSystemVol() + QStringLiteral(" (bbl)"), "total_system_volume_bbl", 1},
                      {tallyStringsTexts(t).stbBuStrokes(), "bottoms_up_strokes", 0},
                      {tallyStringsTexts(t).stbBuTime() + QStringLiteral(" (min)"), "bottoms_up_time_min", 1}}),
        t);
  if (tool == agenttools::mudPump) {
    // The pump type is text and goes in front by hand; the figures follow through rows(). With a
    // pump type present the table is shown even when no figure came with it.
    std::vector<QStringList> body;
    if (const auto it = result.find("pump_type"); it != result.end())
      body.push_back({tallyStringsTexts(t).stbPumpType(), tableTextOf(*it)});
    for (QStringList& r :
         rows(result,
              {{reportExportTexts(t).exOutput() + QStringLiteral(" (bbl/stroke)"), "pump_output_bbl_per_stroke", 4},
               {reportExportTexts(t).exOutput() + QStringLiteral(" (gal/stroke)"), "pump_output_gal_per_stroke", 2},
               {tallyStringsTexts(t).stbEfficiency() + QStringLiteral(" (%)"), "efficiency_pct", 0},
               {reportExportTexts(t).exOutput() + QStringLiteral(" (bbl/min)"), "pump_output_bbl_per_min", 2},
               {tallyStringsTexts(t).stbStrokesDisplace(), "strokes_to_displace", 0}}))
      body.push_back(std::move(r));
    return table(body, t);
  }
  if (tool == agenttools::tripSheet)
    return table(
        rows(result, {{tallyStringsTexts(t).stbRowsRecorded(), "rows_recorded", 0},
                      {tallyStringsTexts(t).stbRowsAll(), "rows_total", 0},
                      {reportsTexts(t).exExpected() + QStringLiteral(" (bbl)"), "total_expected_bbl", 2},
                      {reportsTexts(t).exActual() + QStringLiteral(" (bbl)"), "total_actual_bbl", 2},
                      {reportsTexts(t).exNetDiscrepancy() + QStringLiteral(" (bbl)"), "net_discrepancy_bbl", 2}}),
        t);
  // The user chose both units in this call, so the cells are built here without row(), which would
  // turn them into the preferred units.
  if (tool == agenttools::convertUnits) {
    const auto r = result.find("result");
    if (r == result.end()) return std::nullopt;
    auto member = [&](const char* key) {
      const auto it = result.find(key);
      return it == result.end() ? QString() : tableTextOf(*it);
    };
    const auto value = result.find("value");
    // Trimming removes the joining space when one half is missing: 12.5 with "ppg" gives "12.5
    // ppg", and without a unit just "12.5".
    const QString from =
        ((value == result.end() ? QString() : figure(*value, 6)) + u' ' + member("from_unit")).trimmed();
    const auto display = result.find("result_display");
    // A ready display text from the tool wins over the raw result, so its own rounding is kept.
    // The fallback prints up to 6 decimals.
    const QString to =
        display != result.end() ? tableTextOf(*display) : (figure(*r, 6) + u' ' + member("to_unit")).trimmed();
    return ScreenTable::markdown({gridToolsTexts(t).converterFrom(), tallyStringsTexts(t).stbTo()}, {{from, to}});
  }
  if (tool == agenttools::formula) {
    const auto r = result.find("result");
    // A formula without a numeric result gets no table; a missing name only leaves its cell empty.
    if (r == result.end() || !r->is_number()) return std::nullopt;
    const auto name = result.find("formula");
    return ScreenTable::markdown({formulaScreensTexts(t).fmsFormula(), reportsTexts(t).exResult()},
                                 {{name == result.end() ? QString() : tableTextOf(*name), figure(*r, 4)}});
  }
  if (tool == agenttools::showMudTanks) {
    // A result with "tank" is about one tank and gets label and value rows; without it the list of
    // systems is read further down.
    if (const auto tank = result.find("tank"); tank != result.end()) {
      std::vector<QStringList> body{{sharedViewsTexts(t).stbTank(), tank->is_object() && tank->contains("name")
                                                                        ? tableTextOf((*tank)["name"])
                                                                        : tableTextOf(*tank)}};
      // "tank" may be an object with its own figures or just a name. With a plain name the figures
      // are read from the top level of the result.
      const Json& from = tank->is_object() ? *tank : result;
      for (QStringList& r :
           rows(from, {{tallyStringsTexts(t).stbCurrentVol() + QStringLiteral(" (bbl)"), "current_volume_bbl", 1},
                       {unitsTexts(t).unitsKindMudWeight() + QStringLiteral(" (ppg)"), "mud_weight_ppg", 2}}))
        body.push_back(std::move(r));
      return table(body, t);
    }
    const auto systems = result.find("systems");
    if (systems == result.end() || !systems->is_array() || systems->empty()) return std::nullopt;
    // The list has fixed columns, so a missing figure needs a dash to hold its place, whereas
    // rows() can simply leave the line out.
    auto cellOf = [](const Json& tank, const char* key, int decimals) {
      const auto it = tank.find(key);
      if (it == tank.end() || it->is_null()) return QStringLiteral("–");
      return figure(*it, decimals);
    };
    std::vector<QStringList> body;
    for (const Json& system : *systems) {
      if (!system.is_object()) continue;
      const auto tanks = system.find("tanks");
      if (tanks == system.end() || !tanks->is_array()) continue;
      // Tanks of all systems go into one flat list in the order they came. Entries of the wrong
      // type are skipped, so one bad entry does not cost the others their rows.
      for (const Json& tank : *tanks) {
        if (!tank.is_object()) continue;
        body.push_back({tank.contains("name") ? tableTextOf(tank["name"]) : QString(),
                        cellOf(tank, "current_volume_bbl", 1), cellOf(tank, "capacity_bbl", 1),
                        cellOf(tank, "mud_weight_ppg", 2)});
      }
    }
    return ScreenTable::markdown({sharedViewsTexts(t).stbTank(), reportsTexts(t).exVolume() + QStringLiteral(" (bbl)"),
                                  reportsTexts(t).exCapacity() + QStringLiteral(" (bbl)"), QStringLiteral("MW (ppg)")},
                                 body);
  }
  return std::nullopt;
}
