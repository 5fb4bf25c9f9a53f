#include "core/auth/admin_access.h"
#include "features/home/widgets/admin_only.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

TEST(AdminOnly, BuildsForTheFlagAndAgainWhenItChanges) {
  AdminAccess::resetForTesting();
  QList<bool> builds;
  AdminOnly view([&](QWidget*, bool admin) -> QWidget* {
    builds << admin;
    return admin ? new QLabel("Admin Dashboard") : nullptr;
  });
  EXPECT_EQ(builds, QList<bool>({false}));
  EXPECT_FALSE(view.child());
  AdminAccess::isAdmin().setValue(true);
  ASSERT_TRUE(view.child());
  EXPECT_EQ(qobject_cast<QLabel*>(view.child())->text(), "Admin Dashboard");
  AdminAccess::isAdmin().setValue(true);  // no change, no build
  AdminAccess::isAdmin().setValue(false);
  EXPECT_EQ(builds, QList<bool>({false, true, false}));
  EXPECT_FALSE(view.child());
  AdminAccess::resetForTesting();
}
