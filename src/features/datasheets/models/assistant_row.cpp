#include "features/datasheets/models/assistant_row.h"

TubularRow assistantRowOf(const TubularData& t) {
  TubularRow r;
  r.type = t.type;
  r.size = t.size;
  r.grade = t.grade.value_or(QString());
  r.connection = t.connName.value_or(QString());
  r.thread = t.thread.value_or(QString());
  r.nominalWeight = t.nominalWeight;
  r.pipeId = t.pipeID;
  r.toolJointOd = t.toolJointOD;
  r.fluidCapacity = t.fluidCapacity;
  r.fluidDisplacement = t.fluidDisplacement;
  r.workingPressure = t.workingPressure;
  r.muTorque = t.muTorque;
  r.studQty = t.studQty;
  r.studDiameter = t.studDiameter.value_or(QString());
  r.studLength = t.studLength.value_or(QString());
  r.gasketType = t.gasketType.value_or(QString());
  r.gasketNumber = t.gasketNumber.value_or(QString());
  r.builtIn = !t.isCustom;
  return r;
}
