#pragma once

// What the memory screen shows and edits of the signed-in user's account memory (facts,
// the learned profile, session summaries) and of the device's own rules. Nothing is
// cached: every call reads or writes the store, and every failure reaches the caller.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class DocumentStore;
class Timers;

struct MemoryFact {
  QString key, value;
  bool operator==(const MemoryFact&) const = default;
};

enum class ProfileList { regularNeeds, preferences, helpedBy };
QString profileListName(ProfileList l);

struct ProfileItem {
  ProfileList list = ProfileList::regularNeeds;
  int position = 0;
  QString text;
  bool operator==(const ProfileItem&) const = default;
};

struct MemorySummary {
  QString id, text;
  QDateTime createdAt;  // invalid when the record has none
  bool operator==(const MemorySummary&) const = default;
};

class FirestoreVessioMemory {
 public:
  static constexpr std::chrono::seconds kLimit{10};
  static constexpr int kSummaries = 100;
  static constexpr int kDeleteBatch = 400;

  FirestoreVessioMemory(DocumentStore& store, QString uid, Timers* timers = nullptr);

  QCoro::Task<QList<MemoryFact>> facts();
  QCoro::Task<void> saveFact(QString key, QString text);
  QCoro::Task<void> deleteFact(QString key);
  QCoro::Task<QList<ProfileItem>> profile();
  // Both fail with "profile changed" when the entry no longer stands at its position.
  QCoro::Task<void> saveProfileItem(ProfileItem item, QString text);
  QCoro::Task<void> deleteProfileItem(ProfileItem item);
  QCoro::Task<QList<MemorySummary>> summaries();
  QCoro::Task<void> saveSummary(QString id, QString text);
  QCoro::Task<void> deleteSummary(QString id);
  QCoro::Task<void> deleteAll();

  const QString& uid() const { return uid_; }

 private:
  QCoro::Task<void> editProfile(ProfileItem item, std::optional<QString> text);
  QCoro::Task<void> deleteEach(QString collection);
  QString userPath(const QString& rest) const;
  Timers& timers() const;
  DocumentStore& store_;
  QString uid_;
  Timers* timers_;
};

// The user's own rules on this device, oldest first.
class UserRulesStore {
 public:
  static QStringList list();
  // Replaces the rule at `position` (from 0) by the trimmed text; nothing outside the list.
  static bool save(int position, const QString& text);
};
