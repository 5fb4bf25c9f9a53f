#pragma once

#include "core/utils/json_fwd.h"

#include <QList>

// One row of a step-down schedule.
struct StepRow {
  double strokes = 0;
  double pressure = 0;
  Json toJson() const;
  bool operator==(const StepRow&) const = default;
};

using StepSchedule = QList<StepRow>;
