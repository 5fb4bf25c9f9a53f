#pragma once

// The column set of a tally being edited: its custom columns and which columns it shows.
// A sheet with its own column order keeps it in the sheet; otherwise the columns are the
// settings' for the tally's kind.

#include "features/tallies/models/tally_columns.h"
#include "features/tallies/models/tally_sheet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TallyEditorController;

class TallyColumnEdits {
 public:
  explicit TallyColumnEdits(TallyEditorController& c) : _c(c) {}

  // A new custom column id: "c" and the microseconds of the clock, unique in the sheet.
  QString newColumnId() const;
  QString addColumn(const CustomColumn& column);
  void updateColumn(const CustomColumn& column);
  void removeCustomColumn(const QString& id);
  void setColumns(const QList<TallyColumn>& columns);
  void useUsualColumns();
  static QStringList keepOwnPlaces(const std::optional<QStringList>& before, const QStringList& after);

 private:
  TallyEditorController& _c;
};
