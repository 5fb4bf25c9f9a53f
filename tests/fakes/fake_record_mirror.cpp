/*
 * Keeps mirrored records in memory and logs each call, even those that end up writing nothing. A
 * put waits on a timer before it becomes a sheet, while the one-time copy writes at once. One
 * mirror exists per kind, shared by the app's factory and the test.
 */
#include "fakes/fake_record_mirror.h"

#include "core/auth/app_owner.h"
#include "core/platform/preferences.h"
#include "core/startup/firebase_ready.h"

#include <chrono>

FakeRecordMirror::~FakeRecordMirror() {
  // The callbacks hold a bare pointer to this mirror, so none may fire after it is gone.
  for (const auto& [id, timer] : waiting_) Timers::instance().cancel(timer);
}

bool FakeRecordMirror::signedIn() {
  if (!FirebaseReady::isReady()) return !AppOwner::isGuest();
  return FirebaseReady::currentUser().has_value();
}

void FakeRecordMirror::write(const QString& id, const QString& name, const Json& document) {
  Json doc = document;
  doc["mirrorId"] = json::toStd(id);
  const QString trimmed = name.trimmed();
  // A blank name falls back to the id.
  sheets[id] = Sheet{trimmed.isEmpty() ? id : trimmed, std::move(doc)};
  ++writes;
}

void FakeRecordMirror::put(const QString& id, const QString& name, const Json& document) {
  calls << "put " + id;
  if (!signedIn()) return;
  // A newer put replaces the waiting one: two puts a second apart give one write, two seconds
  // after the second.
  if (auto it = waiting_.find(id); it != waiting_.end()) Timers::instance().cancel(it->second);
  waiting_[id] = Timers::instance().singleShot(std::chrono::seconds(2), [this, id, name, document] {
    waiting_.erase(id);
    write(id, name, document);
  });
}

void FakeRecordMirror::remove(const QString& id) {
  calls << "remove " + id;
  if (!signedIn()) return;
  if (auto it = waiting_.find(id); it != waiting_.end()) {
    // Otherwise the delayed write would bring the removed sheet back.
    Timers::instance().cancel(it->second);
    waiting_.erase(it);
  }
  sheets.erase(id);
}

void FakeRecordMirror::copyAllOnce(std::vector<Entry> entries) {
  calls << "copyAll " + QString::number(entries.size());
  const auto user = FirebaseReady::currentUser();
  // Returns before the flag is set, so a later call with entries can still copy.
  if (entries.empty() || !user) return;
  const QString key = "brain_mirror_copied_" + kind_ + "_" + user->uid;
  if (Preferences::instance().getBool(key).value_or(false)) return;
  for (const Entry& e : entries) write(e.id, e.name, e.document);
  Preferences::instance().setBool(key, true);
}

FakeRecordMirrors::FakeRecordMirrors() {
  RecordMirror::setFactory([this](const QString& kind) -> std::shared_ptr<RecordMirror> {
    auto& m = mirrors_[kind];
    if (!m) m = std::make_shared<FakeRecordMirror>(kind);
    return m;
  });
}

FakeRecordMirrors::~FakeRecordMirrors() { RecordMirror::setFactory(nullptr); }

FakeRecordMirror& FakeRecordMirrors::of(const QString& kind) {
  auto& m = mirrors_[kind];
  if (!m) m = std::make_shared<FakeRecordMirror>(kind);
  return *m;
}
