#pragma once

// The assistant's entry of one trip-tank reading ("add_row"): which row it lands on (by row
// number, stand number, bit depth, or the next row without a reading) and what it writes.

#include "core/utils/json_fwd.h"

#include <QString>
#include <optional>

class TripController;

class TripAgentRows {
 public:
  // A bit depth lands on a row less than this far from it.
  static constexpr double kDepthMatchFt = 0.5;
  // Writes the reading; an error map when nothing could be written.
  static std::optional<Json> addRow(TripController& trip, const Json& input, const QString& request);
};
