#pragma once

// The view side of a grid's copy and paste: the system clipboard, and the notes the user
// sees, in the words of the view's catalogue. The grid model (SheetCellOps) only turns
// cells into text and text into cells.

#include "core/sheet_grid/grid_records.h"

class AppLocalizations;
class SheetGridSource;

// Copies (or cuts) the chosen cells to the clipboard and says how many were copied.
void copyToClipboard(SheetGridSource& s, const RibbonHooks& hooks, const AppLocalizations& l, bool cut = false);
// Pastes the clipboard at the active cell; says so when there is nothing to paste, and
// when rows beyond the paste's cap were left out.
void pasteFromClipboard(SheetGridSource& s, const RibbonHooks& hooks, const AppLocalizations& l,
                        bool valuesOnly = false);
