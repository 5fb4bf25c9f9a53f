#pragma once

#include "core/runtime/change_notifier.h"
#include "features/mud_tanks/models/mud_tank_enums.h"

// The display settings of the tank screens, the same for every owner on the device: how
// levels are written, the weight unit, the unit dimensions are typed in, grid or board,
// and which figures a tank card shows compact and expanded. Each setter changes the value,
// notifies and then stores it; the provider also notifies when the app's units change,
// since the weight unit in force follows them.
class MudTankSettingsProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit MudTankSettingsProvider(QObject* parent = nullptr);

  LevelFormat levelFormat() const { return levelFormat_; }
  WeightUnit storedWeightUnit() const { return weightUnit_; }
  // psi per 1,000 ft when chosen here; otherwise the app's mud-weight unit: pcf, kg/m³,
  // SG for kg/l, SG and g/cm³, else ppg.
  WeightUnit weightUnit() const;
  DimensionUnit dimensionUnit() const { return dimensionUnit_; }
  TankDisplayMode displayMode() const { return displayMode_; }
  bool showCompactEmpty() const { return compactEmpty_; }
  bool showCompactTotal() const { return compactTotal_; }
  bool showCompactDead() const { return compactDead_; }
  bool showCompactPumpable() const { return compactPumpable_; }
  bool showExpandedEmpty() const { return expandedEmpty_; }
  bool showExpandedTotal() const { return expandedTotal_; }
  bool showExpandedDead() const { return expandedDead_; }
  bool showExpandedPumpable() const { return expandedPumpable_; }

  void setLevelFormat(LevelFormat v);
  void setWeightUnit(WeightUnit v);
  void setDimensionUnit(DimensionUnit v);
  void setDisplayMode(TankDisplayMode v);
  void toggleDisplayMode();
  // The toggles take the new value from the caller (a check box's new state).
  void toggleCompactEmpty(bool on);
  void toggleCompactTotal(bool on);
  void toggleCompactDead(bool on);
  void toggleCompactPumpable(bool on);
  void toggleExpandedEmpty(bool on);
  void toggleExpandedTotal(bool on);
  void toggleExpandedDead(bool on);
  void toggleExpandedPumpable(bool on);

 private:
  void _loadSettings();
  void _setFlag(bool& field, bool on, const char* key);
  void _setIndex(const char* key, int index);

  LevelFormat levelFormat_ = LevelFormat::decimalFt;
  WeightUnit weightUnit_ = WeightUnit::ppg;
  DimensionUnit dimensionUnit_ = DimensionUnit::feet;
  TankDisplayMode displayMode_ = TankDisplayMode::board;
  bool compactEmpty_ = true;
  bool compactTotal_ = true;
  bool compactDead_ = false;
  bool compactPumpable_ = false;
  bool expandedEmpty_ = true;
  bool expandedTotal_ = true;
  bool expandedDead_ = true;
  bool expandedPumpable_ = true;
};
