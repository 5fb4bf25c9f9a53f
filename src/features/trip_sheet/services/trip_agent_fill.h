#pragma once

// The assistant sets a trip sheet up in front of the user: a request ("fill_trip_sheet")
// becomes an ordered list of steps, each changing one part of the set-up, which the trip
// controller applies 180 ms apart while the screen highlights the field each step changed.
// The request's keys and the field keys of the steps are fixed; see read().

#include "core/utils/json_fwd.h"
#include "features/trip_sheet/models/trip_models.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct TripFillStep {
  QString fieldKey;  // "general_info.well_name", "trip.depths", "components.list", ...
  std::function<TripDocumentP(const TripDocumentP&)> apply;
};

class TripAgentFill {
 public:
  std::vector<TripFillStep> steps;
  bool startsSheet = false;
  // "job_type", one "components" per component that cannot be used, and
  // "initial_trip_tank_volume" for a starting level above the tank's capacity
  QStringList errors;
  bool resetsRows = false;
  std::optional<double> tankStart;
  std::optional<TripMode> startMode;

  // Reads the request against the document; changes nothing.
  static TripAgentFill read(const Json& request, const TripDocument& d);
  // One requested component, or none when the map names none (or asks for more pieces
  // than a component can carry).
  static std::optional<TripComponentP> component(const Json& map);
  // The request corrected from the user's own words: direction, dry or wet, the well
  // name, and a start depth the user never gave ("_start_ignored").
  static Json withRequest(const Json& request, const QString& message);
  // The message states `depth` as the trip's start ("start at 5,000 ft").
  static bool userStart(const QString& message, double depth);

  static std::optional<TripJobType> jobType(const Json* value);
  // A finite number, or a text the lenient parser reads as one.
  static std::optional<double> number(const Json* value);
  static std::optional<QString> text(const Json* value);
  static std::optional<TripUnit> unit(const Json* value);
};
