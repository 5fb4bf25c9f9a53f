#pragma once

#include "core/utils/json_fwd.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// One kind of mud a tank can hold; tanks and log entries name it by id.
struct MudTypeDefinition {
  QString id;
  QString name;
  qint64 colorInt = 0;  // 32-bit ARGB
  bool isSystem = false;

  QColor color() const { return QColor::fromRgba(static_cast<QRgb>(colorInt & 0xFFFFFFFF)); }
  Json toJson() const;
  static std::optional<MudTypeDefinition> fromJson(const Json& j);
  bool operator==(const MudTypeDefinition&) const = default;

  // WBM, OBM, BRINE, WATER, BASE OIL, OTHER, in this order.
  static const QList<MudTypeDefinition>& builtIns();
  static const MudTypeDefinition& builtInOther();
};
