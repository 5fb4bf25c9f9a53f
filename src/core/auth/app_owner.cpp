/*
 * Notifies listeners when the data owner changes or a reload is asked for, and turns an owner into
 * text for storage keys.
 */
#include "core/auth/app_owner.h"

void OwnerNotifier::setValue(const QString& owner) {
  if (owner == value_) return;
  value_ = owner;
  notifyChanged();
}

void OwnerNotifier::refresh() {
  ++revision_;
  notifyChanged();
}

OwnerNotifier& AppOwner::notifier() {
  static OwnerNotifier* n = new OwnerNotifier();  // lives for the process
  return *n;
}

// Replaces in place, so the length stays: "a.b@c" becomes "a_b_c".
QString AppOwner::keyOf(const QString& owner) {
  QString out = owner;
  for (auto& ch : out) {
    const char16_t c = ch.unicode();
    const bool keep =
        (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
    if (!keep) ch = QChar(u'_');
  }
  return out;
}
