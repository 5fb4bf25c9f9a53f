#include "features/datasheets/data/casing_row_maker.h"

#include "core/utils/number_text.h"

TubularData makeCasingRow(const CasingRawRow& raw, const CasingListRules& rules) {
  const double od = tubular::sizeNumber(raw.size).value_or(0);
  std::optional<double> capacity, displacement;
  if (raw.pipeID && *raw.pipeID > 0) {
    const double id = *raw.pipeID;
    capacity = id * id / 1029.4;
    if (od > 0) displacement = (od * od - id * id) / 1029.4;
  }
  QString key = rules.idPrefix + raw.size + QLatin1Char('_') + numtext::shortest(raw.nominalWeight) + QLatin1Char('_') +
                raw.grade + QLatin1Char('_') + raw.connName + QLatin1Char('_') + raw.supplier;
  key.replace(QLatin1Char(' '), QLatin1Char('_'));
  key.replace(QLatin1Char('/'), QLatin1Char('-'));
  key = key.toLower();
  TubularData row;
  row.id = key;
  row.type = QStringLiteral("Casing/Tubing");
  row.size = raw.size;
  row.nominalWeight = raw.nominalWeight;
  row.grade = raw.grade;
  row.pipeID = raw.pipeID;
  row.drift = raw.drift;
  row.fluidCapacity = capacity;
  row.fluidDisplacement = displacement;
  row.collapsePressure = raw.collapsePressure;
  row.burstPressure = raw.burstPressure;
  row.wallThickness = raw.wallThickness;
  row.connOD = raw.connOD;
  row.connName = raw.connName;
  row.supplier = raw.supplier;
  row.connLength = raw.connLength;
  row.jointLength = rules.jointLength ? rules.jointLength : raw.jointLength;
  row.connID = raw.connID;
  row.driftLength = rules.driftLength ? rules.driftLength : raw.driftLength;
  row.threadsPerInch = raw.threadsPerInch;
  row.makeupLoss = raw.makeupLoss;
  row.pipeYieldStrength = raw.pipeYieldStrength;
  row.jointYieldStrength = raw.jointYieldStrength;
  row.minMut = raw.minMut;
  row.optiMut = raw.optiMut;
  row.maxMut = raw.maxMut;
  row.colorBand1 = raw.colorBand1;
  row.colorBand2 = raw.colorBand2;
  row.colorBand3 = rules.noColorBand3 ? std::nullopt : raw.colorBand3;
  return row;
}
