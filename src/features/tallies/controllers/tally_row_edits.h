#pragma once

// The row edits of a tally being edited: adding, inserting, changing, removing, moving
// and copying rows, and the numbers and serials a new row would get. They read the tally
// as its owner keeps it and tell each change of the sheet through their signals, which the
// owner makes one commit each.

#include "features/tallies/models/string_item.h"
#include "features/tallies/models/tally_sheet.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

struct TallyCalc;

class TallyRowEdits : public QObject {
  Q_OBJECT
 public:
  // What the row edits read of the tally being edited.
  struct Reads {
    const TallySheet& sheet;
    const TallyList& shownList;          // the list the grid shows
    const QList<int>& visible;           // the sheet indices of the shown rows, in sheet order
    const QHash<QString, int>& indexOf;  // the sheet index of each row key
    const TallyCalc& calc;
  };

  explicit TallyRowEdits(Reads reads, QObject* parent = nullptr) : QObject(parent), reads_(reads) {}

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

 signals:
  // The whole sheet after an edit.
  void sheetEdited(const TallySheet& next);
  // The row at `index` after an edit, the rest of the sheet as it is.
  void rowEdited(int index, const StringItem& row);
  // Those rows are about to leave the side list.
  void leavingSide(const QSet<QString>& keys);

 private:
  int indexOf(const QString& key) const { return reads_.indexOf.value(key, -1); }
  const Reads reads_;
};
