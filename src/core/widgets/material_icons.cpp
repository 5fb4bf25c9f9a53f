#include "core/widgets/material_icons.h"

#include <QDebug>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>

namespace {

// The font's code points of the names the app draws (from the font's own name list).
const QHash<QString, char32_t>& codePoints() {
  static const QHash<QString, char32_t> table = {
    {"3d_rotation", 0xe84d},
    {"account_circle", 0xe853},
    {"admin_panel_settings", 0xef3d},
    {"alternate_email", 0xe0e6},
    {"apple", 0xea80},
    {"arrow_back", 0xe5c4},
    {"arrow_downward", 0xe5db},
    {"arrow_forward", 0xe5c8},
    {"arrow_right_alt", 0xe941},
    {"article", 0xef42},
    {"attach_file", 0xe226},
    {"auto_awesome", 0xe65f},
    {"bolt", 0xea0b},
    {"brightness_auto", 0xe1ab},
    {"calculate", 0xea5f},
    {"campaign", 0xef49},
    {"cell_tower", 0xebba},
    {"chat", 0xe0b7},
    {"check", 0xe5ca},
    {"check_circle", 0xe86c},
    {"chevron_left", 0xe5cb},
    {"chevron_right", 0xe5cc},
    {"cleaning_services", 0xf0ff},
    {"close", 0xe5cd},
    {"cloud_done", 0xe2bf},
    {"cloud_off", 0xe2c1},
    {"content_cut", 0xe14e},
    {"dark_mode", 0xe51c},
    {"dashboard", 0xe871},
    {"delete", 0xe872},
    {"description", 0xe873},
    {"done", 0xe876},
    {"download", 0xf090},
    {"edit", 0xe3c9},
    {"error_outline", 0xe001},
    {"expand_less", 0xe5ce},
    {"expand_more", 0xe5cf},
    {"flag", 0xe153},
    {"folder_zip", 0xeb2c},
    {"fullscreen", 0xe5d0},
    {"fullscreen_exit", 0xe5d1},
    {"gavel", 0xe90e},
    {"handyman", 0xf10b},
    {"health_and_safety", 0xe1d5},
    {"help", 0xe887},
    {"help_outline", 0xe8fd},
    {"hub", 0xe9f4},
    {"image", 0xe3f4},
    {"info", 0xe88e},
    {"info_outline", 0xe88f},
    {"insert_chart", 0xe24b},
    {"install_desktop", 0xeb71},
    {"inventory_2", 0xe1a1},
    {"key", 0xe73c},
    {"language", 0xe894},
    {"laptop", 0xe31e},
    {"light_mode", 0xe518},
    {"lightbulb", 0xe0f0},
    {"link", 0xe157},
    {"lock", 0xe897},
    {"lock_open", 0xe898},
    {"lock_reset", 0xeade},
    {"login", 0xea77},
    {"logout", 0xe9ba},
    {"mail", 0xe158},
    {"mail_outline", 0xe0e1},
    {"mark_email_unread", 0xf18a},
    {"menu_book", 0xea19},
    {"military_tech", 0xea3f},
    {"my_location", 0xe55c},
    {"north_east", 0xf1e1},
    {"notifications", 0xe7f4},
    {"notifications_none", 0xe7f5},
    {"open_in_new", 0xe89e},
    {"open_with", 0xe89f},
    {"outlined_flag", 0xe16e},
    {"pause", 0xe034},
    {"person", 0xe7fd},
    {"person_add", 0xe7fe},
    {"person_outline", 0xe7ff},
    {"phone", 0xe0cd},
    {"photo_camera", 0xe412},
    {"photo_library", 0xe413},
    {"picture_as_pdf", 0xe415},
    {"play_arrow", 0xe037},
    {"psychology", 0xea4a},
    {"public", 0xe80b},
    {"radio_button_unchecked", 0xe836},
    {"remove_circle_outline", 0xe15d},
    {"report", 0xe160},
    {"report_gmailerrorred", 0xf052},
    {"restart_alt", 0xf053},
    {"sailing", 0xe502},
    {"school", 0xe80c},
    {"search", 0xe8b6},
    {"settings", 0xe8b8},
    {"share", 0xe80d},
    {"shield", 0xe9e0},
    {"slideshow", 0xe41b},
    {"straighten", 0xe41c},
    {"swap_horiz", 0xe8d4},
    {"swap_vert", 0xe8d5},
    {"table_chart", 0xe265},
    {"translate", 0xe8e2},
    {"verified_user", 0xe8e8},
    {"view_in_ar", 0xe9fe},
    {"view_week", 0xe8f3},
    {"visibility", 0xe8f4},
    {"visibility_off", 0xe8f5},
    {"warning", 0xe002},
    {"water_drop", 0xe798},
    {"waving_hand", 0xe766},
    {"wifi_off", 0xe648},  };
  return table;
}

QString family() {
  static const QString f = [] {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/kestrove/fonts/MaterialIcons-Regular.ttf"));
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) qWarning().noquote() << "Icon font not loaded: the icons stay blank";
    return families.value(0);
  }();
  return f;
}

}  // namespace

namespace material {

bool available() { return !family().isEmpty(); }

QFont font(int pixelSize) {
  QFont f(family());
  f.setPixelSize(pixelSize);
  f.setStyleStrategy(QFont::NoFontMerging);
  return f;
}

QString glyph(const QString& name) {
  const auto it = codePoints().constFind(name);
  if (it == codePoints().constEnd()) {
    qWarning().noquote() << "Unknown icon: " + name;
    return {};
  }
  const char32_t cp = *it;
  return QString::fromUcs4(&cp, 1);
}

QPixmap pixmap(const QString& name, const QColor& color, int size, qreal dpr) {
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  const QString text = glyph(name);
  if (text.isEmpty() || !available()) return pm;
  QPainter p(&pm);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font(size));
  p.setPen(color);
  p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
  return pm;
}

QIcon icon(const QString& name, const QColor& color, int size) {
  QIcon i;
  i.addPixmap(pixmap(name, color, size, 1.0));
  i.addPixmap(pixmap(name, color, size, 2.0));
  return i;
}

}  // namespace material
