#include "features/trip_sheet/widgets/trip_words.h"

#include "core/units/unit_text.h"
#include "core/utils/number_text.h"
#include "core/utils/size_text.h"
#include "core/widgets/section_type_sheet.h"
#include "features/trip_sheet/calc/trip_calc.h"
#include "l10n/pipe_inventory_texts.h"
#include "l10n/report_export_texts.h"
#include "l10n/reports_texts.h"
#include "l10n/tally_strings_texts.h"
#include "l10n/trip_sheets_texts.h"
#include "l10n/trip_tank_texts.h"

#include <QHash>
#include <algorithm>
#include <cmath>

const TripWordsEn& TripWordsEn::instance() {
  static const TripWordsEn words;
  return words;
}

QString TripWordsEn::status(TripStatus s) const {
  switch (s) {
    case TripStatus::ok: return QStringLiteral("OK");
    case TripStatus::losses: return QStringLiteral("LOSSES \u2013 check");
    case TripStatus::gainSwab: return QStringLiteral("GAIN/SWAB \u2013 flow check");
    case TripStatus::baseline: return QStringLiteral("Baseline");
    default: return {};
  }
}

QString TripWordsEn::mode(TripMode m) const {
  return m == TripMode::wet ? QStringLiteral("Wet") : QStringLiteral("Dry");
}

QString TripWordsEn::direction(TripDirection d) const {
  return d == TripDirection::pooh ? QStringLiteral("POOH") : QStringLiteral("RIH");
}

QString TripWordsEn::unit(TripUnit u) const {
  switch (u) {
    case TripUnit::joint: return QStringLiteral("Joints");
    case TripUnit::tool: return QStringLiteral("Tools");
    default: return QStringLiteral("Stands");
  }
}

QString TripWordsEn::title(const QString& key) const {
  static const QHash<QString, QString> titles{
      {"size", "Size"},
      {"type", "Type"},
      {"units", "Joints/Stands"},
      {"num", "Num"},
      {"depth", "Bit depth (ft)"},
      {"tt", "Trip tank (bbl)"},
      {"refill", "Refill / dump (bbl)"},
      {"theo", "Theo. Volume (bbl)"},
      {"theoTotal", "Theo. Total (bbl)"},
      {"meas", "Meas. Volume (bbl)"},
      {"measTotal", "Meas. Total (bbl)"},
      {"intDiff", "Interval Diff (bbl)"},
      {"cumDiff", "Cum. Diff (bbl)"},
      {"status", "Status"},
      {"flow", "Flow check"},
      {"remarks", "Remarks"},
      {"dir", "Direction"},
      {"mode", "Mode"},
      {"time", "Time"},
  };
  return titles.value(key, key);
}

QString TripWordsL10n::status(TripStatus st) const {
  switch (st) {
    case TripStatus::ok: return tripSheetsTexts(s_).tripStatusNormal();
    case TripStatus::losses: return tripSheetsTexts(s_).tripStatusLoss();
    case TripStatus::gainSwab: return tripSheetsTexts(s_).tripStatusGainOld();
    default: return {};
  }
}

QString TripWordsL10n::mode(TripMode m) const { return tripModeLabel(s_, m); }
QString TripWordsL10n::direction(TripDirection d) const { return tripDirLabel(s_, d); }
QString TripWordsL10n::unit(TripUnit u) const { return tripUnitWord(s_, u); }
QString TripWordsL10n::part(const QString& name) const { return sectionTypeLabel(s_, name); }

QString TripWordsL10n::title(const QString& key) const {
  if (key == QLatin1String("size")) return tripSheetsTexts(s_).tripColSize();
  if (key == QLatin1String("type")) return pipeInventoryTexts(s_).invType();
  if (key == QLatin1String("units")) return tripSheetsTexts(s_).tripColJs();
  if (key == QLatin1String("num")) return tripSheetsTexts(s_).tripColNum();
  if (key == QLatin1String("depth")) return tripSheetsTexts(s_).tripColDepth();
  if (key == QLatin1String("tt")) return tripSheetsTexts(s_).tripColTtVol();
  if (key == QLatin1String("refill")) return tripSheetsTexts(s_).tripColRefill();
  if (key == QLatin1String("theo")) return tripSheetsTexts(s_).tripColTheoVol();
  if (key == QLatin1String("theoTotal")) return tripSheetsTexts(s_).tripColTheoTot();
  if (key == QLatin1String("meas")) return tripSheetsTexts(s_).tripColMeasVol();
  if (key == QLatin1String("measTotal")) return tripSheetsTexts(s_).tripColMeasTot();
  if (key == QLatin1String("intDiff")) return tripSheetsTexts(s_).tripColIntDiff();
  if (key == QLatin1String("cumDiff")) return tripSheetsTexts(s_).tripColCumDiff();
  if (key == QLatin1String("status")) return reportExportTexts(s_).exStatus();
  if (key == QLatin1String("flow")) return tripSheetsTexts(s_).tripColFlow();
  if (key == QLatin1String("remarks")) return reportsTexts(s_).exRemarks();
  if (key == QLatin1String("dir")) return reportExportTexts(s_).exDirShort();
  if (key == QLatin1String("mode")) return reportExportTexts(s_).exMode();
  if (key == QLatin1String("time")) return tripSheetsTexts(s_).tripColTime();
  return key;
}

QString tripStatusLabel(const AppLocalizations& s, TripStatus status) {
  switch (status) {
    case TripStatus::baseline: return tripSheetsTexts(s).tripStatusBaseline();
    case TripStatus::ok: return tripSheetsTexts(s).tripStatusOk();
    case TripStatus::losses: return tripSheetsTexts(s).tripStatusLosses();
    case TripStatus::gainSwab: return tripSheetsTexts(s).tripStatusGain();
    default: return {};
  }
}

QString tripModeLabel(const AppLocalizations& s, TripMode mode) {
  return mode == TripMode::wet ? tripSheetsTexts(s).tripModeWet() : tripSheetsTexts(s).tripModeDry();
}

QString tripDirLabel(const AppLocalizations& s, TripDirection dir) {
  return dir == TripDirection::pooh ? tripSheetsTexts(s).tripJobPooh() : tripSheetsTexts(s).tripJobRih();
}

QString tripJobLabel(const AppLocalizations& s, TripJobType job) {
  switch (job) {
    case TripJobType::pooh: return tripSheetsTexts(s).tripJobPooh();
    case TripJobType::rih: return tripSheetsTexts(s).tripJobRih();
    case TripJobType::wiper: return tripSheetsTexts(s).tripJobWiper();
    case TripJobType::casing: return tallyStringsTexts(s).tlyRunCasing();
    case TripJobType::liner: return tripSheetsTexts(s).tripJobLiner();
    case TripJobType::tubing: return tripSheetsTexts(s).tripJobTubing();
    case TripJobType::stripping: return tripSheetsTexts(s).tripJobStripping();
  }
  return {};
}

QString tripUnitsLabel(const AppLocalizations& s, std::optional<TripUnit> unit, std::optional<int> count) {
  if (!unit || !count) return {};
  switch (*unit) {
    case TripUnit::stand: return tripSheetsTexts(s).tripUnitsStands(*count);
    case TripUnit::joint: return tripSheetsTexts(s).tripUnitsJoints(*count);
    case TripUnit::tool: return tripSheetsTexts(s).tripUnitsTools(*count);
  }
  return {};
}

QString tripUnitsOf(const AppLocalizations& s, const TripComponent& c) {
  const auto counts = c.unitCounts();
  if (counts.empty()) return tripUnitsLabel(s, c.unit, TripCalc::unitsIn(&c, c.length));
  QStringList parts;
  for (TripUnit u : {TripUnit::stand, TripUnit::joint, TripUnit::tool}) {
    const auto it = std::find_if(counts.begin(), counts.end(), [u](const auto& e) { return e.first == u; });
    if (it != counts.end() && it->second > 0) parts << tripUnitsLabel(s, u, it->second);
  }
  return parts.join(QStringLiteral(" + "));
}

QString tripUnitWord(const AppLocalizations& s, TripUnit unit) {
  switch (unit) {
    case TripUnit::joint: return tripSheetsTexts(s).tripJointsWord();
    case TripUnit::tool: return tripSheetsTexts(s).tripToolsWord();
    default: return tripSheetsTexts(s).tripStandsWord();
  }
}

QStringList tripProblemLines(const AppLocalizations& s, const TripComponent& c) {
  const auto problems = c.problems();
  const bool noSize = std::find(problems.begin(), problems.end(), TripProblem::noSize) != problems.end();
  QStringList out;
  for (TripProblem p : problems) {
    switch (p) {
      case TripProblem::noSize: out << tripSheetsTexts(s).tripProblemNoSize(c.name); break;
      case TripProblem::noDisplacement:
        if (!noSize) out << tripSheetsTexts(s).tripProblemNoDisplacement(c.name);
        break;
      case TripProblem::noId: out << tripSheetsTexts(s).tripProblemNoId(c.name); break;
    }
  }
  return out;
}

QString tripNum(std::optional<double> value, int decimals) {
  if (!value || !std::isfinite(*value)) return {};
  return numtext::fixed(*value, decimals);
}

QString tripLevelRefused(const AppLocalizations& s, double level, std::optional<double> capacityOrNone) {
  const QString bbl = QStringLiteral("bbl");
  if (level < 0) return tripTankTexts(s).tripReadingBelowEmpty(SizeText::ltr(UnitText::api(bbl, 1, level)));
  const double capacity = capacityOrNone.value_or(0);
  const bool whole = std::fabs(capacity - std::round(capacity)) < 1e-9;
  return tripTankTexts(s).tripReadingAboveCapacity(SizeText::ltr(UnitText::api(bbl, 1, level)),
                                                   SizeText::ltr(UnitText::api(bbl, whole ? 0 : 1, capacity)));
}
