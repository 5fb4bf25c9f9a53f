#include "features/volumes/calculations/volume_texts.h"

#include "l10n/app_localizations.h"

QString invalidInputText(const AppLocalizations& l, const InvalidInput& input) {
  switch (input.field) {
    case InvalidInput::Field::stringLength:
      return input.readsAsNumber ? l.volLengthNotPositive(input.label) : l.volLengthLeftOut(input.label);
    case InvalidInput::Field::sectionLength: return l.volSectionLeftOut(input.label);
    case InvalidInput::Field::sectionDiameter: return l.volSectionDiameterInvalid(input.label);
    case InvalidInput::Field::componentId: return l.volComponentIdInvalid(input.label);
    case InvalidInput::Field::componentOd: return l.volComponentOdInvalid(input.label);
    case InvalidInput::Field::pumpOutput: return l.volPumpOutputInvalid(input.label);
    case InvalidInput::Field::pumpRate: return l.volPumpRateInvalid(input.label);
  }
  return input.label;
}
