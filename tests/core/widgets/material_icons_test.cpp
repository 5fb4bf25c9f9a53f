#include "core/widgets/material_icons.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

int inkedPixels(const QPixmap& pm) {
  const QImage img = pm.toImage();
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
  return n;
}

TEST(MaterialIcons, KnownNamesDrawAndUnknownOnesStayBlank) {
  ASSERT_TRUE(material::available());
  EXPECT_GT(inkedPixels(material::pixmap("mail", Qt::black, 24)), 40);
  EXPECT_EQ(inkedPixels(material::pixmap("no_such_icon", Qt::black, 24)), 0);
}

}  // namespace
