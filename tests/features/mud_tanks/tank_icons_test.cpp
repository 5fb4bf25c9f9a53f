#include "features/mud_tanks/widgets/tank_icons.h"

#include "support/inked_pixels.h"

#include <gtest/gtest.h>

namespace {

TEST(TankIcons, EveryIconDraws) {
  EXPECT_EQ(blankIcons(TankIcon::resizeDiagonal, [](TankIcon i) { return tankIcon(i, Qt::black, 24); }),
            std::vector<int>());
}

}  // namespace
