#pragma once

// The actions that the assistant's tools hand to a screen on the action bus, each named
// once: the tool that posts one and the controller that takes it both read its name here.

#include "agent/bridge/tool_names.h"

#include <QString>

namespace agentactions {

inline const QString fillKillSheet = QStringLiteral("fill_kill_sheet");
inline const QString fillVolumeSheet = QStringLiteral("fill_volume_sheet");
inline const QString fillTripSheet = QStringLiteral("fill_trip_sheet");
inline const QString createMudPump = QStringLiteral("create_mud_pump");
inline const QString createMudTankSystem = QStringLiteral("create_mud_tank_system");
inline const QString addDatasheetEntry = QStringLiteral("add_datasheet_entry");
inline const QString fillUnitConverter = QStringLiteral("fill_unit_converter");
inline const QString fillTally = QStringLiteral("fill_tally");
inline const QString fillString = QStringLiteral("fill_string");
inline const QString tableNow = QStringLiteral("table_now");
inline const QString killSheetReport = QStringLiteral("kill_sheet_report");
// Asked by the tool of the same name, so it is spelled there.
inline const QString readKillSheetState = agenttools::killSheetState.text();
inline const QString killSheetLiveFill = QStringLiteral("kill_sheet_live_fill");
inline const QString searchDatasheets = QStringLiteral("search_datasheets");

}  // namespace agentactions
