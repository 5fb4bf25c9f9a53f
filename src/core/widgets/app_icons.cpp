#include "core/widgets/app_icons.h"

#include "core/widgets/material_icons.h"

#include <iterator>

namespace {

// The icon set's name of each AppIcon value, in the order the enum lists them.
constexpr const char* kNames[] = {"add",           "info_outline", "arrow_upward", "arrow_downward", "arrow_back",
                                  "arrow_forward", "straighten",   "help_outline", "close"};
static_assert(std::size(kNames) == std::size_t(AppIcon::close) + 1, "one name per value");

}  // namespace

QIcon appIcon(AppIcon icon, const QColor& color, int size) {
  return material::icon(QString::fromLatin1(kNames[std::size_t(icon)]), color, size);
}
