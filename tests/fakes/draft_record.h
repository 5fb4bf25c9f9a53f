#pragma once

#include "core/database/app_screen_state.h"
#include "core/utils/json.h"

#include <QString>

// A saved draft of `screen` as the draft store writes it: id "d1", a well named W-3.
inline QString draftRecord(const QString& screen) {
  AppScreenState s;
  s.id = "d1";
  s.screenIdentifier = screen;
  s.statePayload = "{\"wellName\":\"W-3\"}";
  return json::dump(s.toJson());
}
