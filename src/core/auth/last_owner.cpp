#include "core/auth/last_owner.h"

#include "core/auth/app_owner.h"
#include "core/platform/preferences.h"

#include <QObject>

namespace {
struct LastOwnerState {
  QString value = AppOwner::kGuest;
  bool loaded = false;
  bool following = false;
  QMetaObject::Connection connection;
};
LastOwnerState& _last() {
  static LastOwnerState s;
  return s;
}

struct ConfirmedState {
  QStringList uids;
  bool loaded = false;
};
ConfirmedState& _confirmed() {
  static ConfirmedState s;
  return s;
}
}  // namespace

void LastOwner::load() {
  auto& s = _last();
  if (s.loaded) return;
  s.loaded = true;
  try {
    const auto stored = Preferences::instance().getString(kKey);
    s.value = (stored && !stored->isEmpty()) ? *stored : AppOwner::kGuest;
  } catch (...) {
    s.value = AppOwner::kGuest;
  }
}

const QString& LastOwner::value() { return _last().value; }

void LastOwner::remember(const QString& owner) {
  _last().value = owner;
  try {
    auto& prefs = Preferences::instance();
    if (prefs.getString(kKey) == owner) return;
    prefs.setString(kKey, owner);
  } catch (...) {
    // The in-memory value stays; the next change writes again.
  }
}

void LastOwner::forget() { remember(AppOwner::kGuest); }

void LastOwner::follow() {
  auto& s = _last();
  if (s.following) return;
  s.following = true;
  s.connection =
      QObject::connect(&AppOwner::notifier(), &OwnerNotifier::changed, [] { remember(AppOwner::current()); });
}

void LastOwner::resetForTesting() {
  auto& s = _last();
  QObject::disconnect(s.connection);
  s = LastOwnerState{};
}

void ConfirmedAccounts::load() {
  auto& s = _confirmed();
  if (s.loaded) return;
  s.loaded = true;
  try {
    s.uids = Preferences::instance().getStringList(kKey).value_or(QStringList{});
  } catch (...) {
    s.uids.clear();
  }
}

void ConfirmedAccounts::remember(const QString& uid, bool confirmed) {
  auto& s = _confirmed();
  QStringList next;
  if (confirmed) next << uid;
  for (const auto& u : s.uids)
    if (u != uid) next << u;
  while (next.size() > kMax) next.removeLast();
  if (next == s.uids) return;
  s.uids = next;
  try {
    Preferences::instance().setStringList(kKey, next);
  } catch (...) {
  }
}

bool ConfirmedAccounts::contains(const QString& uid) { return _confirmed().uids.contains(uid); }

std::optional<QString> ConfirmedAccounts::latest() {
  const auto& u = _confirmed().uids;
  if (u.isEmpty()) return std::nullopt;
  return u.first();
}

const QStringList& ConfirmedAccounts::uids() { return _confirmed().uids; }

void ConfirmedAccounts::resetForTesting() { _confirmed() = ConfirmedState{}; }
