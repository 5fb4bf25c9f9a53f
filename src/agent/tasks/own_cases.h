#pragma once

// Task cases learned from the user's own turns, per data owner on the device: at most 30,
// newest first, with the id of the one learned last so that it can be dropped again when
// the user says the answer was not what they wanted.

#include "agent/tasks/task_case.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>

class OwnCaseBook {
 public:
  static constexpr int kMaxCases = 30;
  using Met = QList<std::pair<QString, bool>>;

  explicit OwnCaseBook(QString owner) : owner_(std::move(owner)) {}

  QString key() const;      // "vessio_own_cases_" + the owner's key form
  QString lastKey() const;  // key() + "_last"

  // A damaged stored book (not JSON, not a list, a malformed case) reads as empty.
  QList<TaskCase> load() const;
  void learn(const TaskCase& c) const;
  void clearLast() const;
  void dropLast() const;

  static void removeOldRecipes(const QString& account);
  static TaskCase caseOf(const CaseCause& cause, const Met& met, const QString& callShape, const QString& screenTool);
  static bool learnable(const QStringList& followUps, const QStringList& guards, const Met& met);

 private:
  void save(const QList<TaskCase>& cases) const;
  QString owner_;
};

// The assistant's in-memory copy of the current owner's book for the case picker. It
// follows the data owner: after a sign-in or a sign-out the next read loads the new
// owner's book, and learning goes to the owner of the moment, never to the one before.
class OwnCaseMemory {
 public:
  const QList<TaskCase>& cases();
  void learn(const TaskCase& c);
  void dropLast();
  void clearLast();

 private:
  void follow();
  QString owner_;
  std::int64_t revision_ = 0;  // the owner's revision: a refresh reloads too
  bool loaded_ = false;
  QList<TaskCase> cases_;
};
