#pragma once

// The row edits of a tally being edited: adding, inserting, changing, removing, moving
// and copying rows, and the numbers and serials a new row would get. Each change of the
// sheet is one commit of the controller it works on.

#include "features/tallies/models/string_item.h"
#include "features/tallies/models/tally_sheet.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class TallyEditorController;

class TallyRowEdits {
 public:
  explicit TallyRowEdits(TallyEditorController& c) : _c(c) {}

  // The status a row added while a list is shown gets.
  static ItemStatus statusOf(TallyList list);

  void addItem(StringItem row, std::optional<int> index = std::nullopt);
  // Rows added at the end as addItem adds one, all in one commit.
  void addItems(QList<StringItem> rows);
  void insertItems(const QList<StringItem>& rows, std::optional<int> index = std::nullopt);
  void insertAfterJoint(int jointNumber, const QList<StringItem>& rows);
  StringItem newJoint(std::optional<double> lengthFt, const QString& serial) const;
  // The serial after the last numbered one, counting `pending` rows as if added at the end.
  QString nextSerial(const QList<StringItem>& pending = {}) const;
  QString numberAt(std::optional<int> index, ItemStatus status) const;
  long long nextNumber() const;
  int countIn(TallyList list) const;

  void updateItem(const StringItem& row);
  int removeItems(const QSet<QString>& keys);
  void setStatus(const QSet<QString>& keys, ItemStatus status);
  bool moveKeys(const QSet<QString>& keys, int step);
  void moveToTally(const QSet<QString>& keys, std::optional<int> before = std::nullopt);
  void duplicateItems(const QSet<QString>& keys);
  int insertCopies(const QList<StringItem>& rows, std::optional<int> index = std::nullopt);

 private:
  TallyEditorController& _c;
};
