#pragma once

#include <QString>

class AppLocalizations;
struct DrillingFormula;

// A catalogue row's title and description in the interface's language. The rows keep
// their English texts, which custom tabs and the assistant find rows by; only the screens
// show these. A row the catalogue does not know (none today) is shown as stored.
QString shownFormulaTitle(const AppLocalizations& l, const DrillingFormula& formula);
QString shownFormulaDescription(const AppLocalizations& l, const DrillingFormula& formula);
// An input name of the expressions ("Mud Density (ppg)") in the interface's language, its
// written unit kept at the end; a name the catalogue does not hold ("TVD (ft)", "P1") as written.
QString shownFormulaVariable(const AppLocalizations& l, const QString& variable);
// The expression with its input names in the interface's language; English as stored.
QString shownFormulaExpression(const AppLocalizations& l, const DrillingFormula& formula);
// The worked example in the interface's language; English as stored.
QString shownFormulaExample(const AppLocalizations& l, const DrillingFormula& formula);
