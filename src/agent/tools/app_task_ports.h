#pragma once

// What the screen tasks need of the app's trip sheets, registered by the root when the app
// starts (the assistant's layer never links the features). Until one is
// registered, the task that needs it answers that the screen is not available.

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct AppTaskPorts {
  // The saved trip sheets as the query tool lists them, newest change first: {"id",
  // "sheet_name", "well_name", "rig_name", "date", "job_type", "operation", "condition",
  // "modified_at", "components", "trip_rows"}.
  std::function<QCoro::Task<std::vector<Json>>()> tripRecords;
  // The open trip sheet's task: none without a trip controller; else the sheet's assistant
  // result, or an error map ("add_row" writes a reading first, "request" is the user's text).
  std::function<std::optional<Json>(const Json& input, const QString& request)> tripTask;
  // Shows the live trip sheet (an open one stays as it is); false when it could not.
  std::function<QCoro::Task<bool>()> showLiveTrip;

  // The trip fill's string from BHA & Tallies, when the data names one ("string", else
  // "tally", as text): "current" takes the string builder open now; any other name the saved
  // string or tally it picks out of the user's words. Answers the data with "string" set to
  // the source's name and "_string_components" added, or the error map that is the tool's
  // whole result; none when the data names no string.
  std::function<QCoro::Task<std::optional<Json>>(Json data, QString request)> tripString;

  static AppTaskPorts& instance();
};
