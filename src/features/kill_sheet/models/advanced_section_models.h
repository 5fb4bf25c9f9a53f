#pragma once

#include "features/kill_sheet/models/advanced_records.h"
#include "features/shared/models/well_records.h"
#include "core/units/unit_text.h"

#include <QString>
#include <optional>

// The advanced sheet's casings, open holes and string items as the well-section and
// string-component records the shared section cards and dialogs show, and the annulus is
// worked out from: the texts as they stand, the ID and its hand-typed capacity, and the
// displacement and adjusted weight as numbers (none while blank or not a number).
namespace advmodels {

// A stored optional figure as a number in `kind`; none when absent, blank or unreadable.
std::optional<double> numberOf(const std::optional<QString>& text, UnitKind kind);

WellSectionModel sectionModelOf(const AdvancedCasingSection& c);
// An open hole has one diameter, its size; its hand-typed capacity is not carried.
WellSectionModel sectionModelOf(const AdvancedHoleSection& h);
StringComponentModel componentModelOf(const AdvancedDrillStringSection& d);

}  // namespace advmodels
