#pragma once

// Picks the type (and name) of a tool or row: the item types of the kind by group, with a
// search, and the user's own tools.

#include "features/tallies/models/item_type.h"
#include "features/tallies/models/tally_kind.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <optional>

struct ToolPick {
  QString name;
  ItemType type = ItemType::joint;
};
Q_DECLARE_METATYPE(ToolPick)

QCoro::Task<std::optional<ToolPick>> pickToolType(QWidget* context, TallyKind kind,
                                                  std::optional<ItemType> selected = std::nullopt);
