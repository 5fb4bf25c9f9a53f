#pragma once

#include "features/trip_sheet/models/trip_models.h"

#include <qcoro/qcorotask.h>

#include <vector>

// The older cloud collection of trip sheets, copied once into the trip sheets' folder by TripWorkspace, and read by the
// assistant's query tool.
class TripStorageService {
 public:
  // Every readable record of "trip_sheets", newest first; a record that does not read is
  // skipped with a debug line. Throws when the collection could not be read.
  static QCoro::Task<std::vector<TripDocumentP>> loadAllSheets();
};
