#include "features/kill_sheet/export/kill_sheet_checks.h"

#include "core/units/unit_text.h"
#include "l10n/report_export_texts.h"

#include <algorithm>
#include <cmath>

namespace {

bool positive(double v) { return std::isfinite(v) && v > 0; }
bool present(const std::optional<double>& v) { return v && std::isfinite(*v); }
// Lengths in messages: whole feet in the stored unit, whatever the user's units.
QString feet(double v) { return UnitFormat::fixed(0, v) + QStringLiteral(" ft"); }

}  // namespace

double KillSheetChecks::tolerance(double length) { return std::max(0.01 * length, 10.0); }

QStringList KillSheetChecks::blanks(const QList<std::pair<QString, QString>>& labelledTexts) {
  QStringList out;
  for (const auto& [label, text] : labelledTexts)
    if (text.trimmed().isEmpty()) out << label;
  return out;
}

QStringList KillSheetChecks::of(const AppLocalizations& s, const QStringList& missing, double annularVolume,
                                double bitToShoeVolume, double icp, double maaspAfterKill, double shoeMd, double sidpp,
                                double stringLength, double strokesToBit, double wellMd,
                                std::optional<double> annulusLength, std::optional<double> openHoleAnnulusLength) {
  QStringList out;
  if (!missing.isEmpty()) out << reportExportTexts(s).exMissing(missing.join(QStringLiteral(", ")));
  // Strokes that cannot be computed count as none.
  if (!(strokesToBit > 0)) out << reportExportTexts(s).exCkNoStrokes();
  if (positive(sidpp) && std::isfinite(icp) && !(icp > sidpp)) out << reportExportTexts(s).exCkIcpSidpp();
  if (std::isfinite(maaspAfterKill) && !(maaspAfterKill > 0) && positive(icp))
    out << reportExportTexts(s).exCkMaaspZero();

  if (positive(wellMd) && positive(stringLength)) {
    const double d = wellMd - stringLength;
    const double t = tolerance(wellMd);
    if (d < -t) out << reportExportTexts(s).exCkStringLong(feet(stringLength), feet(wellMd));
    else if (d > t) out << reportExportTexts(s).exCkOffBottom(feet(d), feet(stringLength), feet(wellMd));
  }

  if (positive(stringLength) && present(annulusLength) && *annulusLength > 0 &&
      std::fabs(*annulusLength - stringLength) > tolerance(stringLength))
    out << reportExportTexts(s).exCkAnnulusSum(feet(*annulusLength), feet(stringLength));

  if (positive(wellMd) && positive(shoeMd) && shoeMd < wellMd) {
    const double expected = wellMd - shoeMd;
    if (present(openHoleAnnulusLength)) {
      if (std::fabs(*openHoleAnnulusLength - expected) > tolerance(expected))
        out << reportExportTexts(s).exCkOpenHole(feet(*openHoleAnnulusLength), feet(expected));
    } else if (positive(bitToShoeVolume) && positive(annularVolume) && bitToShoeVolume >= 0.999 * annularVolume) {
      out << reportExportTexts(s).exCkBitShoeAll();
    }
  }
  return out;
}
