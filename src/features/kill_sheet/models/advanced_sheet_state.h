#pragma once

#include "features/kill_sheet/models/advanced_records.h"

#include <QList>
#include <QString>

// Everything the advanced kill sheet holds, as plain data. The controller owns one and
// edits it; the calculations read it.
struct AdvancedSheetState {
  QString wellName, rigName, date, remarks, country, currentMudWeight;
  QString wellTvdInput, wellMdInput, shoeTvdInput, shoeMdInput;
  QList<AdvancedCasingSection> casings;
  QList<AdvancedHoleSection> holes;
  QList<AdvancedDrillStringSection> drillStrings;  // top of the string first
  QList<AdvancedMudPump> mudPumps;
  QList<int> selectedPumpIndices;  // insertion-ordered set
  QList<AdvancedExtraVolume> extraVolumes;
  QList<AdvancedAnnularSection> annulars;
  QString lotPressure, shoeTestMw, formationFractureGradientInput, sidpp, sicp, pitGain, shutInTime;
};
