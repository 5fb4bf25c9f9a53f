#include "features/mud_tanks/widgets/tank_icons.h"

#include "features/shared/icons/icon_set.h"

#include <iterator>

namespace {

// The icon set's name of each TankIcon value, in the order the enum lists them.
// clang-format off
constexpr const char* kNames[] = {
    "add_circle_outline", "local_shipping", "arrow_upward", "swap_horiz", "delete_outline", "reply_all", "science",
    "edit_note", "history", "cleaning_services", "inbox", "warning_amber", "check_circle_outline", "checklist",
    "playlist_remove", "save", "edit", "add", "close", "visibility", "tune", "water_drop", "autorenew", "grid_view",
    "dashboard", "fullscreen", "help_outline", "settings", "link_off", "zoom_in", "zoom_out", "restore",
    "crop_square", "view_week", "view_carousel", "lightbulb", "straighten", "square_foot", "label",
    "app_settings_alt", "edit_note", "expand_less", "expand_more", "chevron_right", "check_box", "arrow_back",
    "open_in_full"
};
// clang-format on
static_assert(std::size(kNames) == std::size_t(TankIcon::resizeDiagonal) + 1, "one name per value");

}  // namespace

QIcon tankIcon(TankIcon icon, const QColor& color, int size) {
  return icons::icon(kNames[std::size_t(icon)], color, size);
}

QPixmap tankPixmap(TankIcon icon, const QColor& color, int size) {
  return icons::pixmap(kNames[std::size_t(icon)], color, size, 2.0);
}

void paintTankIcon(QPainter& p, TankIcon icon, const QRectF& box, const QColor& color) {
  icons::paint(p, kNames[std::size_t(icon)], box, color);
}
