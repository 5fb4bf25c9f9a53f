#pragma once

#include <QString>

class AppLocalizations;
struct Unit;
struct UnitCategory;
enum class HandToolKind;

// The converter's category and unit names in the interface's language. The models keep
// their English names, which the assistant and saved custom tabs match; only the screens
// show these. A name the catalogue does not hold (a bare symbol such as "psi") is shown
// as it is.
QString shownCategoryName(const AppLocalizations& l, const UnitCategory& category);
QString shownUnitName(const AppLocalizations& l, const Unit& unit);
// A hand tool's name and one-line use on the tools tab, in the interface's language.
QString shownToolTitle(const AppLocalizations& l, HandToolKind kind);
QString shownToolDescription(const AppLocalizations& l, HandToolKind kind);
