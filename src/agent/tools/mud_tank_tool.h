#pragma once

// "manage_mud_tanks": creates a tank system with its tanks, opens one, lists them, and
// deletes one only when the user confirms it in the app.

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

class AppToolsHost;

class MudTankTool {
 public:
  static QCoro::Task<Json> run(Json input, AppToolsHost* host);
};
