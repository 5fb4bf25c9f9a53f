#pragma once

// The trip sheet's assistant tool, "manage_trip_sheet": the open trip sheet's rows, totals
// and status, or a trip-tank reading added as the next row (or on the row the call names),
// shown on the live sheet unless the call is chat only. The sheet is set up by
// perform_action's fill_trip_sheet, whose string out of BHA & Tallies and whose saved
// sheets for query_database this family reads as well (tripString, tripRecords).

#include "agent/tool_set.h"
#include "core/utils/json.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class AgentToolHost;
class TripController;

class TripSheetTools : public AgentToolSet {
 public:
  using Trip = std::function<TripController*()>;

  // The call as the model makes it, read once. The reading itself is the trip sheet's own
  // (TripAgentRows reads it from `raw`).
  struct Request {
    bool addRow = false;        // "add_row"; else the sheet is shown as it is
    std::optional<Json> sheet;  // which sheet the call means, as SheetIntent reads it
    bool onScreen = true;
    Json raw;
    static Request of(const Json& input);
  };

  TripSheetTools(Trip trip, AgentToolHost* host) : trip_(std::move(trip)), host_(host) {}
  bool handles(const QString& tool) const override;
  QCoro::Task<QString> run(QString tool, Json input, AgentToolCall call) override;
  QCoro::Task<Json> answer(Request request, Json turn);

  // The trip fill's string from BHA & Tallies, when the data names one ("string", else
  // "tally", as text): "current" takes the string builder open now; any other name the saved
  // string or tally it picks out of the user's words. Answers the data with "string" set to
  // the source's name and "_string_components" added, or the error map that is the fill's
  // whole answer; none when the data names no string.
  static QCoro::Task<std::optional<Json>> tripString(Json data, QString request);
  // The saved trip sheets as the query tool lists them, newest change first: {"id",
  // "sheet_name", "well_name", "rig_name", "date", "job_type", "operation", "condition",
  // "modified_at", "components", "trip_rows"}.
  static QCoro::Task<std::vector<Json>> tripRecords();

 private:
  Trip trip_;
  AgentToolHost* host_;
};
