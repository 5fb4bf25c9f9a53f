#include "features/sections/pipe_entries.h"

#include "core/units/oilfield_number.h"
#include "core/units/unit_text.h"
#include "core/utils/number_parser.h"
#include "core/utils/number_text.h"
#include "core/widgets/number_field.h"
#include "features/datasheets/models/tubular_spec.h"
#include "features/shared/models/well_records.h"
#include "features/sections/section_dialogs.h"

#include <cmath>
#include <limits>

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

// Whether the figure an entry shows is the one the diameters give, to the decimals it is
// written with (at least five, as a sheet writes a capacity worked from an ID, and a
// catalogue row its capacity: ID² / 1029.4 to six).
// Such a figure is no override: the sheet works it out from the diameters at full
// precision, as it does for an ID typed alone, so an imported casing and a typed one give
// the well one annulus. A figure that differs from the diameters', or one written to fewer
// decimals, is the crew's and is kept as given.
// `exactStored` is NaN when the diameters give no figure.
bool diametersGive(const UnitTextController* entry, double exactStored) {
  if (!entry || !std::isfinite(exactStored)) return false;
  const QString shown = entry->text().trimmed();
  const auto value = NumberParser::parse(shown);
  if (!value || !std::isfinite(*value)) return false;
  int decimals = 0;
  for (int i = static_cast<int>(shown.size()) - 1; i >= 0; --i) {
    const QChar c = shown[i];
    if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == QChar(0x066B)) {
      decimals = static_cast<int>(shown.size()) - 1 - i;
      break;
    }
  }
  if (decimals < 5) return false;
  const double exactShown = UnitText::unit(entry->kind()).fromBase(exactStored);
  return std::fabs(*value - exactShown) <= 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9);
}

std::optional<double> diameter(const QString& stored) {
  const auto v = NumberParser::parse(stored);
  if (!v || !std::isfinite(*v) || !(*v > 0)) return std::nullopt;
  return v;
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
  const auto inner = diameter(r.id), outer = diameter(r.od);
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  const double byId = inner ? *inner * *inner / kPipeConstant : none;
  const double byWall = inner && outer && *outer > *inner ? (*outer * *outer - *inner * *inner) / kPipeConstant : none;
  r.customCapacity =
      diametersGive(capacity, byId) ? std::nullopt : InputDialogs::optionalFactor(capacity->stored().trimmed());
  r.customDisplacement = diametersGive(displacement, byWall)
                             ? std::nullopt
                             : InputDialogs::optionalFactor(displacement->stored().trimmed());
  r.adjustedWeight = InputDialogs::optionalFactor(weightStored(weight).trimmed());
}

QString freshComponentName(const QString& type) { return type == QLatin1String("Others") ? QString() : type; }

// Nothing left to offer ("0.00") is no proposal: the field starts empty, and what the crew
// types is not appended to a zero.
QString proposedLengthText(std::optional<double> length) {
  return length && std::isfinite(*length) && *length > 0 ? numtext::fixed(*length, 2) : QString();
}
