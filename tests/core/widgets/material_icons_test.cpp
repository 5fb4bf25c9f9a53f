#include "core/sheets/sheet_icons.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/file_icons.h"
#include "core/widgets/material_icons.h"
#include "support/inked_pixels.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

TEST(MaterialIcons, KnownNamesDrawAndUnknownOnesStayBlank) {
  ASSERT_TRUE(material::available());
  EXPECT_GT(inkedPixels(material::pixmap("mail", Qt::black, 24)), 40);
  EXPECT_EQ(inkedPixels(material::pixmap("no_such_icon", Qt::black, 24)), 0);
}

// An icon is drawn once and kept: asked again it is the same picture, and every part of the
// request (name, colour, size, pixel ratio) makes a picture of its own.
TEST(MaterialIcons, KeptIconsAreTheOnesAskedFor) {
  const QPixmap first = material::pixmap("mail", Qt::black, 24);
  EXPECT_EQ(material::pixmap("mail", Qt::black, 24).cacheKey(), first.cacheKey());
  const QImage black = first.toImage();
  EXPECT_NE(material::pixmap("mail", Qt::red, 24).toImage(), black);
  EXPECT_NE(material::pixmap("gavel", Qt::black, 24).toImage(), black);
  EXPECT_EQ(material::pixmap("mail", Qt::black, 30).size(), QSize(60, 60));
  EXPECT_EQ(material::pixmap("mail", Qt::black, 24, 1.0).size(), QSize(24, 24));
}

// The core's icons come from the font by name: a name the font table lacks leaves a blank.
TEST(MaterialIcons, EveryCoreIconDraws) {
  EXPECT_EQ(blankIcons(AppIcon::close, [](AppIcon i) { return appIcon(i, Qt::black, 24); }), std::vector<int>());
  EXPECT_EQ(blankIcons(FileGlyph::attachment, [](FileGlyph g) { return fileGlyphIcon(g, Qt::black, 24); }),
            std::vector<int>());
  EXPECT_EQ(blankIcons(SheetIcon::back, [](SheetIcon i) { return sheetIcon(i, Qt::black, 24); }), std::vector<int>());
}

}  // namespace
