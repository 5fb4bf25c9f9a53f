#include "core/platform/app_assets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class AppAssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("assets/sub"));
    QFile f(dir.filePath(QStringLiteral("assets/sub/a.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
    f.close();
    QFile outside(dir.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("no");
    AppAssets::setRoot(dir.path());
  }
  void TearDown() override { AppAssets::setRoot(std::nullopt); }
  QTemporaryDir dir;
};

TEST_F(AppAssetsTest, ReadsAKeyUnderTheRoot) {
  EXPECT_EQ(AppAssets::read(QStringLiteral("assets/sub/a.txt")), QByteArray("hello"));
  EXPECT_EQ(AppAssets::load(QStringLiteral("assets/sub/a.txt")), QByteArray("hello"));
}

TEST_F(AppAssetsTest, RefusesKeysThatLeaveTheDataFolder) {
  const QString absolute = dir.filePath(QStringLiteral("secret.txt"));
  for (const QString& key :
       {QStringLiteral("assets/../secret.txt"), QStringLiteral(".."), QStringLiteral("assets\\sub\\a.txt"), absolute,
        QStringLiteral("/etc/passwd"), QStringLiteral("C:/x.txt"), QStringLiteral(":/kestrove/theme/x.svg"),
        QStringLiteral(""), QStringLiteral("assets/sub/a.txt") + QChar(0)}) {
    SCOPED_TRACE(key.toStdString());
    EXPECT_FALSE(AppAssets::isSafeKey(key));
    EXPECT_FALSE(AppAssets::read(key).has_value());
    EXPECT_THROW(AppAssets::load(key), AssetReadError);
  }
}

TEST_F(AppAssetsTest, AMissingFileFailsWithItsKey) {
  try {
    AppAssets::load(QStringLiteral("assets/none.json"));
    FAIL() << "no error";
  } catch (const AssetReadError& e) {
    EXPECT_NE(std::string(e.what()).find("assets/none.json"), std::string::npos);
  }
}

TEST_F(AppAssetsTest, TheObserverSeesEveryRealRead) {
  QStringList seen;
  AppAssets::setReadObserver([&](const QString& k) { seen << k; });
  AppAssets::read(QStringLiteral("assets/sub/a.txt"));
  AppAssets::read(QStringLiteral("../x"));
  AppAssets::setReadObserver(nullptr);
  EXPECT_EQ(seen, QStringList{QStringLiteral("assets/sub/a.txt")});
}

}  // namespace
