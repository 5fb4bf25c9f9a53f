#pragma once

#include "core/runtime/change_notifier.h"
#include "features/mud_tanks/models/mud_type.h"
#include "features/mud_tanks/services/tank_mirror.h"

#include <QList>
#include <memory>

// The app-wide list of mud types: the six built-ins and the user's own, kept in the device
// preference "mud_tank_custom_types" (the same for every owner on the device) and mirrored
// as the sheet "Mud types" while a user is signed in. A stored list may rename or recolour a
// built-in type but never loses one.
class MudTypeProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  static inline const QString kPreference = QStringLiteral("mud_tank_custom_types");
  static inline const QString kMirrorId = QStringLiteral("mud-types");
  static inline const QString kMirrorName = QStringLiteral("Mud types");

  explicit MudTypeProvider(QObject* parent = nullptr, std::unique_ptr<TankMirror> mirror = nullptr);

  QList<MudTypeDefinition> types() const { return types_; }
  // Replaces the type of the same id in place, or appends it; stores the list.
  void saveType(const MudTypeDefinition& type);
  bool isColorUsed(const QColor& color) const;
  // The first type with the id; the built-in "other" when none has it.
  MudTypeDefinition getType(const QString& id) const;
  QColor getColor(const QString& id) const { return getType(id).color(); }

 private:
  void _loadTypes();
  void _persist();
  QList<MudTypeDefinition> types_;
  std::unique_ptr<TankMirror> mirror_;
};
