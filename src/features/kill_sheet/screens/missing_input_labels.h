#pragma once

#include <QString>

class AppLocalizations;

// The shown name of one of the English labels that the advanced and lite controllers'
// validateInputs report; a label it does not know comes back unchanged.
QString killSheetMissingLabel(const AppLocalizations& strings, const QString& label);
