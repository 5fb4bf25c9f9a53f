#pragma once

#include "core/sheets/sheet_workspace.h"
#include "core/utils/json_fwd.h"

#include <QList>
#include <QString>

// The fact chips of a saved kill sheet of any kind, read from its saved map without a
// controller: kill mud weight (emphasised), mud weight, SIDPP, SICP, TVD, MD and the
// numbers of sections, string items and pumps. Values that do not read are left out; an
// empty sheet gives no chips.
QList<SheetFact> killSheetFacts(const Json& sheet);

// A saved value as text, trimmed: texts as they are, numbers in their shortest form,
// true/false; empty for a missing key, null, lists and maps.
QString killSheetText(const Json& sheet, const char* key);
