// An entry field's caption stands on the reading side of the page: in Arabic a caption that
// opens with a Latin abbreviation ("OD (in)") sits at the right like its Arabic neighbours,
// not at the left where its own first letters would put it.
#include "features/sections/fraction_field.h"

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// The columns the caption's ink spans, as painted.
std::pair<int, int> inkSpan(QLabel* label) {
  const QImage image = label->grab().toImage();
  const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
  int first = image.width(), last = -1;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixel(x, y) != background) {
        first = std::min(first, x);
        last = std::max(last, x);
        break;
      }
  return {first, last};
}

}  // namespace

TEST(FieldCaption, ALatinCaptionStandsOnTheReadingSide) {
  const struct {
    Qt::LayoutDirection direction;
    QString caption;
  } cases[] = {{Qt::RightToLeft, QStringLiteral("OD (in)")},
               {Qt::RightToLeft, QString::fromUtf8("مقاس البئر (in)")},
               {Qt::LeftToRight, QStringLiteral("OD (in)")}};
  for (const auto& c : cases) {
    QApplication::setLayoutDirection(c.direction);
    FractionFieldOptions o;
    o.label = c.caption;
    o.numeric = true;
    FractionalAwareTextField field(o);
    field.resize(400, field.sizeHint().height());
    field.show();
    QApplication::processEvents();
    auto* label = field.findChild<QLabel*>(QStringLiteral("label"));
    ASSERT_TRUE(label);
    const auto [first, last] = inkSpan(label);
    ASSERT_LE(first, last) << c.caption.toStdString();
    if (c.direction == Qt::RightToLeft) EXPECT_GT(first, label->width() / 2) << c.caption.toStdString();
    else EXPECT_LT(last, label->width() / 2) << c.caption.toStdString();
  }
  QApplication::setLayoutDirection(Qt::LeftToRight);
}
