#include "features/datasheets/data/casing_row_maker.h"

#include "core/utils/number_text.h"

#include <cmath>

namespace {

// The body's inside diameter of the API casing weights (in), by outside diameter and nominal
// weight (lb/ft): the same for every grade and connection of that size and weight. A list that
// writes no ID of its own for such a joint takes this one, so the sheets that import the
// joint get its ID, capacity and displacement (9 5/8 in 47 lb/ft: 8.681 in).
struct ApiBody {
  double od, weight, id;
};
// clang-format off
constexpr ApiBody kApiBodies[] = {
  {4.5, 9.5, 4.090},   {4.5, 10.5, 4.052},  {4.5, 11.6, 4.000},  {4.5, 13.5, 3.920},  {4.5, 15.1, 3.826},
  {5, 11.5, 4.560},    {5, 13, 4.494},      {5, 15, 4.408},      {5, 18, 4.276},      {5, 21.4, 4.126},
  {5, 23.2, 4.044},    {5, 24.1, 4.000},
  {5.5, 14, 5.012},    {5.5, 15.5, 4.950},  {5.5, 17, 4.892},    {5.5, 20, 4.778},    {5.5, 23, 4.670},
  {5.5, 26.8, 4.500},
  {6.625, 20, 6.049},  {6.625, 24, 5.921},  {6.625, 28, 5.791},  {6.625, 32, 5.675},
  {7, 17, 6.538},      {7, 20, 6.456},      {7, 23, 6.366},      {7, 26, 6.276},      {7, 29, 6.184},
  {7, 32, 6.094},      {7, 35, 6.004},      {7, 38, 5.920},
  {7.625, 24, 7.025},  {7.625, 26.4, 6.969}, {7.625, 29.7, 6.875}, {7.625, 33.7, 6.765}, {7.625, 39, 6.625},
  {8.625, 24, 8.097},  {8.625, 28, 8.017},  {8.625, 32, 7.921},  {8.625, 36, 7.825},  {8.625, 40, 7.725},
  {8.625, 44, 7.625},  {8.625, 49, 7.511},
  {9.625, 32.3, 9.001}, {9.625, 36, 8.921}, {9.625, 40, 8.835}, {9.625, 43.5, 8.755}, {9.625, 47, 8.681},
  {9.625, 53.5, 8.535}, {9.625, 58.4, 8.435},
  {10.75, 32.75, 10.192}, {10.75, 40.5, 10.050}, {10.75, 45.5, 9.950}, {10.75, 51, 9.850}, {10.75, 55.5, 9.760},
  {10.75, 60.7, 9.660}, {10.75, 65.7, 9.560},
  {11.75, 42, 11.084}, {11.75, 47, 11.000}, {11.75, 54, 10.880}, {11.75, 60, 10.772}, {11.75, 65, 10.682},
  {13.375, 48, 12.715}, {13.375, 54.5, 12.615}, {13.375, 61, 12.515}, {13.375, 68, 12.415}, {13.375, 72, 12.347},
  {16, 65, 15.250},    {16, 75, 15.124},    {16, 84, 15.010},    {16, 109, 14.688},
  {18.625, 87.5, 17.755},
  {20, 94, 19.124},    {20, 106.5, 19.000}, {20, 133, 18.730},
};
// clang-format on

std::optional<double> apiBodyId(double od, double weight) {
  for (const ApiBody& b : kApiBodies)
    if (std::abs(b.od - od) < 0.001 && std::abs(b.weight - weight) < 0.001) return b.id;
  return std::nullopt;
}

}  // namespace

TubularData makeCasingRow(const TubularData& given, const CasingListRules& rules) {
  const double weight = given.nominalWeight.value_or(0);
  const QString grade = given.grade.value_or(QString());
  const QString connName = given.connName.value_or(QString());
  const QString supplier = given.supplier.value_or(QString());
  const double od = tubular::sizeNumber(given.size).value_or(0);
  const std::optional<double> pipeID = given.pipeID ? given.pipeID : apiBodyId(od, weight);
  std::optional<double> capacity, displacement;
  if (pipeID && *pipeID > 0) {
    const double id = *pipeID;
    capacity = id * id / 1029.4;
    if (od > 0) displacement = (od * od - id * id) / 1029.4;
  }
  QString key = rules.idPrefix + given.size + QLatin1Char('_') + numtext::shortest(weight) + QLatin1Char('_') + grade +
                QLatin1Char('_') + connName + QLatin1Char('_') + supplier;
  key.replace(QLatin1Char(' '), QLatin1Char('_'));
  key.replace(QLatin1Char('/'), QLatin1Char('-'));
  key = key.toLower();
  TubularData row;
  row.id = key;
  row.type = QStringLiteral("Casing/Tubing");
  row.size = given.size;
  row.nominalWeight = weight;
  row.grade = grade;
  row.pipeID = pipeID;
  row.drift = given.drift;
  row.fluidCapacity = capacity;
  row.fluidDisplacement = displacement;
  row.collapsePressure = given.collapsePressure;
  row.burstPressure = given.burstPressure;
  row.wallThickness = given.wallThickness;
  row.connOD = given.connOD;
  row.connName = connName;
  row.supplier = supplier;
  row.connLength = given.connLength;
  row.jointLength = rules.jointLength ? rules.jointLength : given.jointLength;
  row.connID = given.connID;
  row.driftLength = rules.driftLength ? rules.driftLength : given.driftLength;
  row.threadsPerInch = given.threadsPerInch;
  row.makeupLoss = given.makeupLoss;
  row.pipeYieldStrength = given.pipeYieldStrength;
  row.jointYieldStrength = given.jointYieldStrength;
  row.minMut = given.minMut;
  row.optiMut = given.optiMut;
  row.maxMut = given.maxMut;
  row.colorBand1 = given.colorBand1;
  row.colorBand2 = given.colorBand2;
  row.colorBand3 = rules.noColorBand3 ? std::nullopt : given.colorBand3;
  return row;
}
