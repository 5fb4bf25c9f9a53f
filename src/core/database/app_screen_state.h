#pragma once

#include "core/utils/json_fwd.h"

#include <QString>
#include <optional>

// The four fields every stored record shares.
struct BaseModel {
  QString id;         // random UUID v4, made when none is given
  QString createdAt;  // ISO-8601 local date and time
  QString updatedAt;
  bool isDeleted = false;

  // Fills the missing id and times.
  void ensureDefaults();
  // The current local time as "2026-03-01T14:05:09.123000".
  static QString nowText();
  bool operator==(const BaseModel&) const = default;
};

// One stored draft: the JSON text of a controller's state under its screen.
struct AppScreenState : BaseModel {
  QString screenIdentifier;
  QString statePayload;  // "{}" marks a cleared draft

  Json toJson() const;  // the six keys in their stored order
  // None when "screen_identifier" or "state_payload" is not a text.
  static std::optional<AppScreenState> fromJson(const Json& j);
  bool operator==(const AppScreenState&) const = default;
};
