#include "core/theme/app_colors.h"
#include "core/theme/app_palettes.h"
#include "features/shared/icons/icon_set.h"
#include "features/shared/widgets/schematic_icons.h"

#include "fakes/theme_switch.h"
#include "support/inked_pixels.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

TEST(IconSet, FontGlyphsAndTradeDrawingsDrawAndUnknownNamesStayBlank) {
  for (const char* name : {"delete", "water_drop", "drill_bit", "stabiliser"})
    EXPECT_GT(inkedPixels(icons::pixmap(name, Qt::black, 24)), 40) << name;
  EXPECT_EQ(inkedPixels(icons::pixmap("no_such_icon", Qt::black, 24)), 0);
  EXPECT_EQ(blankIcons(SchematicGlyph::openInFull, [](SchematicGlyph g) { return schematicIcon(g, Qt::black, 24); }),
            std::vector<int>());
}

// A board paints its cards' icons into small boxes anywhere on a zoomed card: the ink must
// stay inside the box, for a font glyph as for a drawing.
TEST(IconSet, PaintingIntoABoxStaysInsideIt) {
  const QRectF box(30.5, 10.25, 13.5, 13.5);
  for (const char* name : {"tune", "drill_bit"}) {
    QImage img(64, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      QPainter p(&img);
      icons::paint(p, name, box, Qt::black);
    }
    const QRect inside = box.toAlignedRect();
    int in = 0, out = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qAlpha(img.pixel(x, y)) > 0) (inside.contains(x, y) ? in : out)++;
    EXPECT_GT(in, 20) << name;
    EXPECT_EQ(out, 0) << name;
  }
}

}  // namespace

namespace {

QImage shown(const QIcon& icon, int size) { return icon.pixmap(size, size).toImage(); }

// An icon painted in a scheme colour on an open screen takes the new theme's colour of the
// same name when the theme changes, on a button and on a label; one in a colour of the view's
// own (a tank's colour) keeps it.
TEST(IconSet, AnIconInASchemeColourIsDrawnAgainInTheNewThemesColourInPlace) {
  ThemeSwitch theme;
  const ColorScheme& light = AppPalettes::brand().light;
  const ColorScheme& dark = AppPalettes::brand().dark;
  const QColor own(0x12, 0x34, 0x56);
  QWidget page;
  auto* teal = new QToolButton(&page);
  auto* error = new QLabel(&page);
  auto* mine = new QToolButton(&page);
  icons::setIcon(teal, "delete", AppColorScheme::accent(light, AppAccent::teal), 18);
  icons::setPixmap(error, "warning", light.error, 20);
  icons::setIcon(mine, "water_drop", own, 18);
  page.show();
  EXPECT_EQ(shown(teal->icon(), 18),
            shown(icons::icon("delete", AppColorScheme::accent(light, AppAccent::teal), 18), 18));

  ThemeSwitch::apply(true);
  // The new picture is drawn on the turn after the palette reaches the widget.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(shown(teal->icon(), 18),
            shown(icons::icon("delete", AppColorScheme::accent(dark, AppAccent::teal), 18), 18));
  EXPECT_EQ(error->pixmap().toImage(), shown(icons::icon("warning", dark.error, 20), 20));
  EXPECT_EQ(shown(mine->icon(), 18), shown(icons::icon("water_drop", own, 18), 18));
}

}  // namespace
