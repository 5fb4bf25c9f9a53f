/*
 * Converts stored drafts to and from JSON and fills in missing ids and times. fromJson() insists
 * on the two screen texts and leaves the other gaps to ensureDefaults(), so a record stored
 * without an id gets a different one on each read.
 */
#include "core/database/app_screen_state.h"

#include "core/runtime/clock.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

QString BaseModel::nowText() {
  // Qt's "zzz" stops at milliseconds; the literal "000" pads the fraction to six digits without
  // adding precision.
  return Clock::instance().now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
         QStringLiteral("000");
}

void BaseModel::ensureDefaults() {
  if (id.isEmpty()) id = uuid::v4();
  if (createdAt.isEmpty()) createdAt = nowText();
  if (updatedAt.isEmpty()) updatedAt = nowText();
}

Json AppScreenState::toJson() const {
  Json j = Json::object();
  j["id"] = json::toStd(id);
  j["screen_identifier"] = json::toStd(screenIdentifier);
  j["state_payload"] = json::toStd(statePayload);
  j["created_at"] = json::toStd(createdAt);
  j["updated_at"] = json::toStd(updatedAt);
  j["is_deleted"] = isDeleted ? 1 : 0;
  return j;
}

std::optional<AppScreenState> AppScreenState::fromJson(const Json& j) {
  const auto screen = json::text(j, "screen_identifier");
  const auto payload = json::text(j, "state_payload");
  if (!screen || !payload) return std::nullopt;
  AppScreenState s;
  s.id = json::textOr(j, "id");
  s.createdAt = json::textOr(j, "created_at");
  s.updatedAt = json::textOr(j, "updated_at");
  s.screenIdentifier = *screen;
  s.statePayload = *payload;
  const Json* del = json::find(j, "is_deleted");
  // Matches the 1 or 0 that toJson() writes: true, "1" or 2 reads as not deleted.
  s.isDeleted = del && del->is_number_integer() && json::asWhole(*del) == 1;
  s.ensureDefaults();
  return s;
}
