#pragma once

#include "core/database/app_screen_state.h"

#include <QString>
#include <optional>

// Drafts in the preferences: one record per owner and screen under
// "screen_state_" + owner key + "_" + screen. A write first lands under a
// working key beside the draft and only then replaces the draft, so a write cut
// off halfway leaves a complete record readable.
class SharedPrefsScreenStateRepository {
 public:
  static inline const QString kPrefix = QStringLiteral("screen_state_");
  static inline const QString kMigratedMarker = QStringLiteral("screen_state.owners_migrated");
  // Outside kPrefix on purpose: scans of drafts never see working copies.
  static inline const QString kWritingPrefix = QStringLiteral("screen_state.writing.");

  static QString keyFor(const QString& owner, const QString& screen);
  static QString writingKeyFor(const QString& draftKey) { return kWritingPrefix + draftKey; }
  // The guest's draft-key prefix: "screen_state_guest_".
  static QString prefixOf();

  // Writes the draft; keeps the existing id and creation time. Throws when the
  // store refused the write (the previous draft then stays readable).
  // `owner` defaults to the current data owner.
  void saveScreenState(const QString& screen, const QString& payload,
                       std::optional<QString> owner = std::nullopt) const;
  // None when absent, unreadable or marked deleted.
  std::optional<AppScreenState> restoreScreenState(const QString& screen,
                                                   std::optional<QString> owner = std::nullopt) const;
  // Removes a draft key together with any working copy of it.
  static void removeDraftKey(const QString& draftKey);

  // Whether a payload holds work: not blank, not "{}", not an object whose "_unsaved" is false.
  static bool hasContent(const std::optional<QString>& payload);

  // Once per device: moves drafts of the older owner-less key form to `owner`,
  // or drops them when no owner is given.
  static void migrateLegacy(const std::optional<QString>& owner);

 private:
  static std::optional<AppScreenState> readRecord(const QString& key);
};
