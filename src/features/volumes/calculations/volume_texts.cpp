#include "features/volumes/calculations/volume_texts.h"

#include "l10n/app_localizations.h"

QString invalidInputText(const AppLocalizations& l, const InvalidInput& input) {
  switch (input.field) {
    case InvalidInput::Field::stringLength: return l.volLengthLeftOut(input.label);
  }
  return input.label;
}
