#include "core/widgets/drop_shadow.h"

#include <gtest/gtest.h>

#include <QPointer>

// The blur and the drop are both plain numbers: each lands where it belongs, and the
// effect goes with the widget it lifts.
TEST(DropShadow, BlurDropAndColourLandOnTheWidgetsOwnEffect) {
  QPointer<QGraphicsDropShadowEffect> effect;
  {
    QWidget card;
    addDropShadow(&card, 10, 2, QColor(0, 0, 0, 0x33));
    effect = qobject_cast<QGraphicsDropShadowEffect*>(card.graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->blurRadius(), 10);
    EXPECT_EQ(effect->offset(), QPointF(0, 2));
    EXPECT_EQ(effect->color(), QColor(0, 0, 0, 0x33));
  }
  EXPECT_FALSE(effect);
}
