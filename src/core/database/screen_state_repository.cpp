/*
 * Stores screen drafts as JSON text in the preferences, one key for each owner and screen. Saving
 * writes a working copy, then the draft, then removes the copy; restoring reads the draft first
 * and the copy only when the draft cannot be read. Migration moves drafts from keys without an
 * owner into this scheme and records that it has finished.
 */
#include "core/database/screen_state_repository.h"

#include "core/auth/app_owner.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"

#include <stdexcept>

QString SharedPrefsScreenStateRepository::keyFor(const QString& owner, const QString& screen) {
  return kPrefix + AppOwner::keyOf(owner) + QStringLiteral("_") + screen;
}

QString SharedPrefsScreenStateRepository::prefixOf() { return kPrefix + AppOwner::keyOf(AppOwner::kGuest) + "_"; }

// Missing text, broken JSON and JSON that is not an object all give none, which is what sends
// restoreScreenState to the working copy.
std::optional<AppScreenState> SharedPrefsScreenStateRepository::readRecord(const QString& key) {
  const auto text = Preferences::instance().getString(key);
  if (!text) return std::nullopt;
  const auto decoded = json::parse(*text);
  if (!decoded || !decoded->is_object()) return std::nullopt;
  return AppScreenState::fromJson(*decoded);
}

void SharedPrefsScreenStateRepository::saveScreenState(const QString& screen, const QString& payload,
                                                       std::optional<QString> owner) const {
  const QString key = keyFor(owner.value_or(AppOwner::current()), screen);
  const QString writing = writingKeyFor(key);
  auto& prefs = Preferences::instance();

  AppScreenState record;
  if (auto existing = readRecord(key)) {
    record.id = existing->id;
    record.createdAt = existing->createdAt;
  }
  record.screenIdentifier = screen;
  record.statePayload = payload;
  record.updatedAt = BaseModel::nowText();
  record.isDeleted = false;
  record.ensureDefaults();
  const QString text = json::dump(record.toJson());

  // The order matters: if this write fails the old draft is untouched, and if the next one is cut
  // off this copy is complete.
  if (!prefs.setString(writing, text)) throw std::runtime_error("the draft store refused the write");
  if (!prefs.setString(key, text)) throw std::runtime_error("the draft store refused the write");
  prefs.remove(writing);
}

std::optional<AppScreenState> SharedPrefsScreenStateRepository::restoreScreenState(const QString& screen,
                                                                                   std::optional<QString> owner) const {
  const QString key = keyFor(owner.value_or(AppOwner::current()), screen);
  auto record = readRecord(key);
  // A draft missing or damaged by a write that never finished: its working copy is complete.
  if (!record) record = readRecord(writingKeyFor(key));
  // The deleted mark is checked after the fallback, so a draft marked deleted is not replaced by
  // its working copy.
  if (!record || record->isDeleted) return std::nullopt;
  return record;
}

void SharedPrefsScreenStateRepository::removeDraftKey(const QString& draftKey) {
  auto& prefs = Preferences::instance();
  if (!prefs.remove(draftKey)) throw std::runtime_error("the draft store refused to remove a draft");
  if (prefs.contains(writingKeyFor(draftKey))) prefs.remove(writingKeyFor(draftKey));
}

bool SharedPrefsScreenStateRepository::hasContent(const std::optional<QString>& payload) {
  const QString t = payload.value_or(QString()).trimmed();
  if (t.isEmpty() || t == QStringLiteral("{}")) return false;
  const auto decoded = json::parse(t);
  // Text that cannot be decoded counts as work, so it is not passed over as empty. Only a boolean
  // false in "_unsaved" says otherwise; a missing field or the text "false" does not.
  if (!decoded || !decoded->is_object()) return true;
  const Json* unsaved = json::find(*decoded, "_unsaved");
  return !(unsaved && unsaved->is_boolean() && !unsaved->get<bool>());
}

void SharedPrefsScreenStateRepository::migrateLegacy(const std::optional<QString>& owner) {
  auto& prefs = Preferences::instance();
  if (prefs.getBool(kMigratedMarker).value_or(false)) return;
  const QString guestPrefix = prefixOf();
  for (const QString& key : prefs.keys()) {
    if (!key.startsWith(kPrefix) || key.startsWith(guestPrefix)) continue;
    const auto text = prefs.getString(key);
    if (!text) continue;
    const auto decoded = json::parse(*text);
    if (!decoded || !decoded->is_object()) continue;
    const auto screen = json::text(*decoded, "screen_identifier");
    // Only the old form matches: a record for "pumps" under "screen_state_pumps" passes, while one
    // under an owner's key has extra text before the screen and is skipped.
    if (!screen || key != kPrefix + *screen) continue;
    if (owner) {
      const QString target = keyFor(*owner, *screen);
      // A draft already under the new key wins, and the old one is then removed.
      if (!prefs.contains(target) && !prefs.setString(target, *text))
        throw std::runtime_error("the draft store refused the write");
    }
    removeDraftKey(key);
  }
  // Set only after the whole loop. A throw before this leaves the marker unset, so the next call
  // resumes with the old keys that remain.
  prefs.setBool(kMigratedMarker, true);
}
