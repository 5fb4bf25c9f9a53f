#pragma once

// Readings: the tables read out of the chat's photos and pages (kept as JSON in the files'
// read-out notes) and the references by which the model points at them instead of
// retyping their values: "p1.jpg#t1" (a table), "p1.jpg#t1:Length" (a column),
// "p1.jpg#t1:2[3-10]" (rows 3 to 10 of the second column). Nothing is kept: every call
// reads the tables afresh from the notes.

#include "agent/audit/work_files.h"

#include "core/utils/json_fwd.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

// A reference that does not point at a reading; the message is written for the model.
struct ReadingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace Readings {

// The widest of the header and the rows.
int columnCount(const ReadingTable& table);
// "p1.jpg#t1: 24 rows; columns: No, Length, 3": a column without heading by its number.
QString summary(const ReadingTable& table);

// The tables of every file with a note, files in store order.
QList<ReadingTable> all(const WorkFileStore& store);

struct Range {
  QStringList header;
  QList<QStringList> rows;
};
// The referenced rows; with a column, only that column (and its heading). Throws ReadingError.
Range table(const QString& reference, const WorkFileStore& store);
// The referenced column's values; a reference without a column is refused. Throws ReadingError.
QStringList column(const QString& reference, const WorkFileStore& store);

// Where resolve put values read from pages: the operation (by its place in "operations")
// and "values", or the key of "columns". Such values are data, never formulas.
struct PutIn {
  int operation = 0;
  std::optional<QString> column;  // none for "values"
  bool operator==(const PutIn&) const = default;
};

struct Resolved {
  std::unique_ptr<Json> input;  // the new input
  QStringList notes;            // "p1.jpg#t1:Length → 24 values", one per resolved list or section
  QList<PutIn> putIn;

  Resolved();
  ~Resolved();
  Resolved(Resolved&&) noexcept;
  Resolved& operator=(Resolved&&) noexcept;
};
// A copy of a create_file or edit_spreadsheet input with its "values_from", "columns_from"
// and "table_from" replaced by the values they point at. The input is not changed. Throws
// ReadingError.
Resolved resolve(const Json& input, const WorkFileStore& store);

// "3126" with 2 gives "31.26", "5" with 2 gives "0.05"; other counts than 1 to 6, and values
// that are not all digits, come back as they are.
QString withDecimals(const QString& value, int decimals);

}  // namespace Readings
