#include "features/shared/icons/icon_set.h"
#include "features/shared/widgets/schematic_icons.h"

#include "support/inked_pixels.h"

#include <gtest/gtest.h>

#include <QPainter>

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
