#pragma once

#include "core/utils/json.h"

#include <QList>

// One row of a step-down schedule.
struct StepRow {
  double strokes = 0;
  double pressure = 0;
  Json toJson() const {
    Json j = Json::object();
    j["strokes"] = strokes;
    j["pressure"] = pressure;
    return j;
  }
  bool operator==(const StepRow&) const = default;
};

using StepSchedule = QList<StepRow>;
