#pragma once

// The grid's side of the system clipboard: copy and cut put the targets on it as
// tab-separated text and keep them (with their styles) as the source's clip; paste
// reads it back, as the grid's own block when it is unchanged, else as text typed
// into the cells from the active cell. Notes go through the hooks' `say`, in the
// user's language.

#include "core/sheet_grid/grid_records.h"
#include "core/sheet_grid/sheet_grid_source.h"

class AppLocalizations;

namespace SheetClipboard {

void copy(SheetGridSource& s, const RibbonHooks& hooks, const AppLocalizations& l10n, bool cut = false);
void paste(SheetGridSource& s, const RibbonHooks& hooks, const AppLocalizations& l10n, bool valuesOnly = false);

}  // namespace SheetClipboard
