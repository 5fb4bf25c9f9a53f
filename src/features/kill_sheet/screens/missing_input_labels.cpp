#include "features/kill_sheet/screens/missing_input_labels.h"

#include "l10n/app_localizations.h"

QString killSheetMissingLabel(const AppLocalizations& l, const QString& label) {
  if (label == QLatin1String("Formation Strength Data") ||
      label == QLatin1String("Formation Strength Data (LOT/Shoe MW or Frac Gradient)"))
    return l.ksFormationStrength();
  if (label == QLatin1String("Drill String")) return l.ksMissingDrillString();
  if (label == QLatin1String("Drill String Sections")) return l.ksDrillStringSections();
  if (label == QLatin1String("Annular Sections")) return l.ksAnnularSections();
  if (label == QLatin1String("Current Mud Weight")) return l.ksCurrentMudWeight();
  if (label == QLatin1String("Limit/Shoe Depth (Shoe TVD)")) return l.ksMissingShoeTvd();
  if (label == QLatin1String("Total Well Depth (Well TVD)")) return l.ksMissingWellTvd();
  if (label == QLatin1String("Active SCR (Pump Pressure)")) return l.ksMissingScr();
  if (label == QLatin1String("Active Mud Pump")) return l.ksMissingPump();
  if (label == QLatin1String("Shoe Test MW")) return l.ksMissingShoeTestMw();
  if (label == QLatin1String("LOT Pressure")) return l.ksMissingLotPressure();
  return label;
}
