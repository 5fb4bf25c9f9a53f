#include "features/tallies/models/entry_fields.h"

namespace {
const char* const kFields[kEntryFieldCount] = {
    "number",  "type",         "name",         "length",           "serial",        "status",     "od",
    "id",      "weight",       "grade",        "bottomConnection", "topConnection", "fishNeckOd", "fishNeckLength",
    "gaugeOd", "sensorOffset", "centralizers", "makeUpLoss",       "vendor",        "custom",     "remarks"};
}

QString nameOf(EntryField f) { return QLatin1String(kFields[static_cast<int>(f)]); }

std::optional<EntryField> entryFieldByName(const QString& name) {
  for (int i = 0; i < kEntryFieldCount; ++i)
    if (name == QLatin1String(kFields[i])) return static_cast<EntryField>(i);
  return std::nullopt;
}
