#pragma once

#include <QString>

class AppLocalizations;
struct DrillingFormula;

// A catalogue row's title and description in the interface's language. The rows keep
// their English texts, which custom tabs and the assistant find rows by; only the screens
// show these. A row the catalogue does not know (none today) is shown as stored.
QString shownFormulaTitle(const AppLocalizations& l, const DrillingFormula& formula);
QString shownFormulaDescription(const AppLocalizations& l, const DrillingFormula& formula);
