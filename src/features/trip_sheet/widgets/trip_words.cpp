#include "features/trip_sheet/widgets/trip_words.h"

#include "core/units/unit_text.h"
#include "core/utils/number_text.h"
#include "core/utils/size_text.h"
#include "core/widgets/section_type_sheet.h"
#include "features/trip_sheet/calc/trip_calc.h"
#include "l10n/app_localizations.h"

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

QString TripWordsEn::mode(TripMode m) const { return m == TripMode::wet ? QStringLiteral("Wet") : QStringLiteral("Dry"); }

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
    case TripStatus::ok: return s_.tripStatusNormal();
    case TripStatus::losses: return s_.tripStatusLoss();
    case TripStatus::gainSwab: return s_.tripStatusGainOld();
    default: return {};
  }
}

QString TripWordsL10n::mode(TripMode m) const { return tripModeLabel(s_, m); }
QString TripWordsL10n::direction(TripDirection d) const { return tripDirLabel(s_, d); }
QString TripWordsL10n::unit(TripUnit u) const { return tripUnitWord(s_, u); }
QString TripWordsL10n::part(const QString& name) const { return sectionTypeLabel(s_, name); }

QString TripWordsL10n::title(const QString& key) const {
  if (key == QLatin1String("size")) return s_.tripColSize();
  if (key == QLatin1String("type")) return s_.invType();
  if (key == QLatin1String("units")) return s_.tripColJs();
  if (key == QLatin1String("num")) return s_.tripColNum();
  if (key == QLatin1String("depth")) return s_.tripColDepth();
  if (key == QLatin1String("tt")) return s_.tripColTtVol();
  if (key == QLatin1String("refill")) return s_.tripColRefill();
  if (key == QLatin1String("theo")) return s_.tripColTheoVol();
  if (key == QLatin1String("theoTotal")) return s_.tripColTheoTot();
  if (key == QLatin1String("meas")) return s_.tripColMeasVol();
  if (key == QLatin1String("measTotal")) return s_.tripColMeasTot();
  if (key == QLatin1String("intDiff")) return s_.tripColIntDiff();
  if (key == QLatin1String("cumDiff")) return s_.tripColCumDiff();
  if (key == QLatin1String("status")) return s_.exStatus();
  if (key == QLatin1String("flow")) return s_.tripColFlow();
  if (key == QLatin1String("remarks")) return s_.exRemarks();
  if (key == QLatin1String("dir")) return s_.exDirShort();
  if (key == QLatin1String("mode")) return s_.exMode();
  if (key == QLatin1String("time")) return s_.tripColTime();
  return key;
}

QString tripStatusLabel(const AppLocalizations& s, TripStatus status) {
  switch (status) {
    case TripStatus::baseline: return s.tripStatusBaseline();
    case TripStatus::ok: return s.tripStatusOk();
    case TripStatus::losses: return s.tripStatusLosses();
    case TripStatus::gainSwab: return s.tripStatusGain();
    default: return {};
  }
}

QString tripModeLabel(const AppLocalizations& s, TripMode mode) {
  return mode == TripMode::wet ? s.tripModeWet() : s.tripModeDry();
}

QString tripDirLabel(const AppLocalizations& s, TripDirection dir) {
  return dir == TripDirection::pooh ? s.tripJobPooh() : s.tripJobRih();
}

QString tripJobLabel(const AppLocalizations& s, TripJobType job) {
  switch (job) {
    case TripJobType::pooh: return s.tripJobPooh();
    case TripJobType::rih: return s.tripJobRih();
    case TripJobType::wiper: return s.tripJobWiper();
    case TripJobType::casing: return s.tlyRunCasing();
    case TripJobType::liner: return s.tripJobLiner();
    case TripJobType::tubing: return s.tripJobTubing();
    case TripJobType::stripping: return s.tripJobStripping();
  }
  return {};
}

QString tripUnitsLabel(const AppLocalizations& s, std::optional<TripUnit> unit, std::optional<int> count) {
  if (!unit || !count) return {};
  switch (*unit) {
    case TripUnit::stand: return s.tripUnitsStands(*count);
    case TripUnit::joint: return s.tripUnitsJoints(*count);
    case TripUnit::tool: return s.tripUnitsTools(*count);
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
    case TripUnit::joint: return s.tripJointsWord();
    case TripUnit::tool: return s.tripToolsWord();
    default: return s.tripStandsWord();
  }
}

QStringList tripProblemLines(const AppLocalizations& s, const TripComponent& c) {
  const auto problems = c.problems();
  const bool noSize = std::find(problems.begin(), problems.end(), TripProblem::noSize) != problems.end();
  QStringList out;
  for (TripProblem p : problems) {
    switch (p) {
      case TripProblem::noSize: out << s.tripProblemNoSize(c.name); break;
      case TripProblem::noDisplacement:
        if (!noSize) out << s.tripProblemNoDisplacement(c.name);
        break;
      case TripProblem::noId: out << s.tripProblemNoId(c.name); break;
    }
  }
  return out;
}

QString tripNum(std::optional<double> value, int decimals) {
  if (!value || !std::isfinite(*value)) return {};
  return numtext::fixed(*value, decimals);
}

QString tripLevelAboveCapacity(const AppLocalizations& s, double level, double capacity) {
  const bool whole = std::fabs(capacity - std::round(capacity)) < 1e-9;
  const QString bbl = QStringLiteral("bbl");
  return s.tripReadingAboveCapacity(SizeText::ltr(UnitText::api(bbl, 1, level)),
                                    SizeText::ltr(UnitText::api(bbl, whole ? 0 : 1, capacity)));
}
