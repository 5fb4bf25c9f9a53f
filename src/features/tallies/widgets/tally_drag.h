#pragma once

// The payload of a row drag onto the tally table: copies of rows from another saved
// tally, or the keys of this tally's spare and laid-down rows. It travels as QMimeData of
// its own type, so a drop from anywhere else is not taken for one.

#include "features/tallies/models/string_item.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class QMimeData;

struct TallyDrag {
  static constexpr const char* kMimeType = "application/x-kestrove-tally-rows";

  QList<StringItem> copies;
  QSet<QString> keys;

  bool isEmpty() const { return copies.isEmpty() && keys.isEmpty(); }
  std::unique_ptr<QMimeData> toMime() const;
  // None for data of another type or that does not read; rows that do not read are left out.
  static std::optional<TallyDrag> fromMime(const QMimeData& data);
};
