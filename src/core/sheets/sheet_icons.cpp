#include "core/sheets/sheet_icons.h"

#include "core/widgets/material_icons.h"

#include <iterator>

namespace {

// The icon set's name of each SheetIcon value, in the order the enum lists them.
constexpr const char* kNames[] = {"folder",         "folder_open", "note_add",        "straighten",
                                  "save",           "save_as",     "share",           "restore",
                                  "history",        "close",       "description",     "place",
                                  "delete_outline", "search",      "arrow_drop_down", "arrow_back"};
static_assert(std::size(kNames) == std::size_t(SheetIcon::back) + 1, "one name per value");

QString nameOf(SheetIcon icon) { return QString::fromLatin1(kNames[std::size_t(icon)]); }

}  // namespace

QPixmap sheetIconPixmap(SheetIcon icon, const QColor& color, int size, qreal dpr) {
  return material::pixmap(nameOf(icon), color, size, dpr);
}

QIcon sheetIcon(SheetIcon icon, const QColor& color, int size) { return material::icon(nameOf(icon), color, size); }
