#include "features/shared/widgets/schematic_icons.h"

#include "features/shared/icons/icon_set.h"

#include <iterator>

namespace {

// The icon set's name of each SchematicGlyph value, in the order the enum lists them.
constexpr const char* kNames[] = {"engineering", "layers",      "architecture", "terrain",   "stacked_line_chart",
                                  "straighten",  "unfold_more", "view_agenda",  "view_list", "open_in_full"};
static_assert(std::size(kNames) == std::size_t(SchematicGlyph::openInFull) + 1, "one name per value");

}  // namespace

QIcon schematicIcon(SchematicGlyph glyph, const QColor& colour, int size) {
  return icons::icon(kNames[std::size_t(glyph)], colour, size);
}
