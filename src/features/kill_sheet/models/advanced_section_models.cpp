#include "features/kill_sheet/models/advanced_section_models.h"

#include "features/shared/models/stored_number.h"

namespace advmodels {

std::optional<double> numberOf(const std::optional<QString>& text, UnitKind kind) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  return storednum::read(*text, kind);
}

WellSectionModel sectionModelOf(const AdvancedCasingSection& c) {
  WellSectionModel m;
  m.type = c.itemType;
  m.od = c.shoeSize;
  m.id = c.id.value_or(QString());
  m.tvd = c.shoeTvd;
  m.md = c.shoeMd;
  m.startPointMd = c.topMd;
  m.remark = c.remarks;
  m.customCapacity = c.customCapacity();
  m.customDisplacement = numberOf(c.displacement, UnitKind::capacity);
  return m;
}

WellSectionModel sectionModelOf(const AdvancedHoleSection& h) {
  WellSectionModel m;
  m.type = h.itemType;
  m.od = h.holeSize;
  m.tvd = h.wellTvd;
  m.md = h.wellMd;
  m.remark = h.remarks;
  return m;
}

StringComponentModel componentModelOf(const AdvancedDrillStringSection& d) {
  StringComponentModel m;
  m.type = d.itemType;
  m.od = d.od;
  m.id = d.id.value_or(QString());
  m.length = d.length;
  m.remark = d.remarks;
  m.customCapacity = d.customCapacity();
  m.customDisplacement = numberOf(d.displacement, UnitKind::capacity);
  m.adjustedWeight = numberOf(d.adjustedWeight, UnitKind::pipeWeight);
  return m;
}

}  // namespace advmodels
