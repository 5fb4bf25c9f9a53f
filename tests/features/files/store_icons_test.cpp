#include "features/files/widgets/store_icons.h"

#include "support/inked_pixels.h"

#include <gtest/gtest.h>

namespace {

TEST(StoreIcons, EveryIconDraws) {
  EXPECT_EQ(blankIcons(StoreIcon::chat, [](StoreIcon i) { return storeIcon(i, Qt::black, 24); }), std::vector<int>());
}

}  // namespace
