#include "features/kill_sheet/calculations/step_row.h"

#include "core/utils/json.h"

Json StepRow::toJson() const {
  Json j = Json::object();
  j["strokes"] = strokes;
  j["pressure"] = pressure;
  return j;
}
