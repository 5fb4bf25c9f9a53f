#pragma once

// "query_database" and "export_data": the user's saved kill sheets, hole-volume and trip
// sheets, pumps, tank systems and data sheets, summed up for the model (at most 50) or
// written as a CSV, XLSX or PDF file (at most 200).

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class SavedRecords {
 public:
  // The stored records of a collection of the signed-in user (the guest's own list for a
  // guest), each its field map plus "id"; a read that fails gives none.
  using Loader = std::function<QCoro::Task<std::vector<Json>>(QString collection)>;
  static void setLoader(Loader loader);  // tests; nullptr: the app's document store

  static QCoro::Task<Json> query(Json input);
  static QCoro::Task<Json> exportData(Json input);

  // The record maps of a kind after its filters, all of them (the callers cut them).
  static QCoro::Task<std::vector<Json>> records(QString kind, Json filters);
  static QByteArray csv(const std::vector<Json>& records);
  // None when the workbook cannot be made.
  static std::optional<QByteArray> xlsx(const std::vector<Json>& records, const QString& title);
  static QByteArray pdf(const std::vector<Json>& records, const QString& title);
  static QString cellText(const Json& value);
};
