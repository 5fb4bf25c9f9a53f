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

// The core's icons come from the font by name: a name the font table lacks leaves a blank.
TEST(MaterialIcons, EveryCoreIconDraws) {
  EXPECT_EQ(blankIcons(AppIcon::close, [](AppIcon i) { return appIcon(i, Qt::black, 24); }), std::vector<int>());
  EXPECT_EQ(blankIcons(FileGlyph::attachment, [](FileGlyph g) { return fileGlyphIcon(g, Qt::black, 24); }),
            std::vector<int>());
  EXPECT_EQ(blankIcons(SheetIcon::back, [](SheetIcon i) { return sheetIcon(i, Qt::black, 24); }), std::vector<int>());
}

}  // namespace
