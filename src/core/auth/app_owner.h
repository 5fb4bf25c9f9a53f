#pragma once

#include "core/runtime/change_notifier.h"
#include "core/cloud/firebase_ready.h"

#include <QString>
#include <cstdint>
#include <optional>

// The current data owner: "guest" or the signed-in account's identifier.
// Setting a different owner notifies; refresh() notifies without a change and
// bumps the revision, so per-owner listeners reload.
class OwnerNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using ChangeNotifier::ChangeNotifier;
  const QString& value() const { return value_; }
  std::int64_t revision() const { return revision_; }
  void setValue(const QString& owner);
  void refresh();

 private:
  QString value_ = QStringLiteral("guest");
  std::int64_t revision_ = 0;
};

class AppOwner {
 public:
  static inline const QString kGuest = QStringLiteral("guest");

  static OwnerNotifier& notifier();
  static QString current() { return notifier().value(); }
  static bool isGuest() { return current() == kGuest; }
  static void set(const QString& owner) { notifier().setValue(owner); }
  static void refresh() { notifier().refresh(); }
  // The owner as it appears inside storage keys: every UTF-16 unit outside
  // A-Z, a-z, 0-9, "_" and "-" becomes "_".
  static QString keyOf(const QString& owner);
  // The cloud client's signed-in user, or none (also when the client is not up).
  static std::optional<CloudUser> firebaseUser() { return FirebaseReady::currentUser(); }
};
