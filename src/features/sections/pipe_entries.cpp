#include "features/sections/pipe_entries.h"

#include "core/units/unit_text.h"
#include "core/utils/number_text.h"
#include "core/widgets/number_field.h"
#include "features/datasheets/models/tubular_spec.h"
#include "features/shared/models/well_records.h"
#include "features/sections/section_dialogs.h"

#include <cmath>

namespace {

// The weight entry's text in stored units, whichever kind of entry it is.
QString weightStored(const QObject* weight) {
  if (auto* unit = qobject_cast<const UnitTextController*>(weight)) return unit->stored();
  if (auto* plain = qobject_cast<const TextEditingController*>(weight)) return plain->text();
  return QString();
}

void setWeightStored(QObject* weight, const QString& stored) {
  if (auto* unit = qobject_cast<UnitTextController*>(weight)) unit->setStored(stored);
  else if (auto* plain = qobject_cast<TextEditingController*>(weight)) plain->setText(stored);
}

}  // namespace

void PipeEntries::fillFromPick(const TubularSpec& s, PickedId idRule) const {
  od->setStored(s.sizeText());
  switch (idRule) {
    case PickedId::take: id->setStored(TubularSpec::number(s.idInches)); break;
    case PickedId::keepWhenNone:
      if (s.idInches) id->setStored(TubularSpec::number(s.idInches));
      break;
    case PickedId::clear: id->setStored(QString()); break;
  }
  setWeightStored(weight, TubularSpec::number(s.weightLbFt));
  capacity->setStored(TubularSpec::number(s.capacityBblFt));
  displacement->setStored(TubularSpec::number(s.displacementBblFt));
  remarks->setText(s.remarks());
}

void PipeEntries::readInto(PipeFields& r, bool idFromOd) const {
  r.od = od->stored().trimmed();
  r.id = InputDialogs::diameterText((idFromOd ? od : id)->stored().trimmed());
  r.remark = remarks->text().trimmed();
  r.customCapacity = InputDialogs::optionalFactor(capacity->stored().trimmed());
  r.customDisplacement = InputDialogs::optionalFactor(displacement->stored().trimmed());
  r.adjustedWeight = InputDialogs::optionalFactor(weightStored(weight).trimmed());
}

QString freshComponentName(const QString& type) { return type == QLatin1String("Others") ? QString() : type; }

// Nothing left to offer ("0.00") is no proposal: the field starts empty, and what the crew
// types is not appended to a zero.
QString proposedLengthText(std::optional<double> length) {
  return length && std::isfinite(*length) && *length > 0 ? numtext::fixed(*length, 2) : QString();
}
