#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "fakes/memory_preferences.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(JsonFilePreferences, TypedValuesSurviveReload) {
  QTemporaryDir dir;
  const QString path = dir.filePath("sub/prefs.json");
  {
    JsonFilePreferences prefs(path);
    EXPECT_TRUE(prefs.setString("app_language", "fr"));
    EXPECT_TRUE(prefs.setBool("flag", true));
    EXPECT_TRUE(prefs.setInt("count", 12));
    EXPECT_TRUE(prefs.setDouble("ratio", 0.5));
    EXPECT_TRUE(prefs.setStringList("list", {"a", "b"}));
    EXPECT_TRUE(prefs.remove("missing"));
  }
  JsonFilePreferences prefs(path);
  EXPECT_EQ(prefs.getString("app_language"), QString("fr"));
  EXPECT_EQ(prefs.getBool("flag"), true);
  EXPECT_EQ(prefs.getInt("count"), 12);
  EXPECT_EQ(prefs.getDouble("ratio"), 0.5);
  EXPECT_EQ(prefs.getStringList("list"), QStringList({"a", "b"}));
  EXPECT_FALSE(prefs.getInt("app_language"));  // wrong kind reads as absent
  EXPECT_EQ(prefs.keys(), QStringList({"app_language", "flag", "count", "ratio", "list"}));
  EXPECT_TRUE(prefs.remove("flag"));
  EXPECT_FALSE(JsonFilePreferences(path).contains("flag"));
  EXPECT_FALSE(QFile::exists(path + ".damaged"));
}

TEST(JsonFilePreferences, DamagedFileIsSetAsideNotOverwritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath("prefs.json");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"half\": ");
  }
  JsonFilePreferences prefs(path);
  EXPECT_TRUE(prefs.keys().isEmpty());
  ASSERT_FALSE(prefs.setAsidePath().isEmpty());
  QFile aside(prefs.setAsidePath());
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  EXPECT_EQ(aside.readAll(), QByteArray("{\"half\": "));
  EXPECT_TRUE(prefs.setString("k", "v"));
  EXPECT_EQ(JsonFilePreferences(path).getString("k"), QString("v"));
}

TEST(Preferences, InstanceCanBeReplacedByFake) {
  MemoryPreferences fake;
  fake.install();
  Preferences::instance().setString("x", "y");
  EXPECT_EQ(fake.getString("x"), QString("y"));
}

TEST(PluginRegistry, LooksUpByInterfaceAndKeepsOrder) {
  struct Speaker { virtual ~Speaker() = default; virtual int n() const = 0; };
  struct Loud : Speaker { int n() const override { return 3; } };
  PluginRegistry reg;
  EXPECT_EQ(reg.get<Speaker>(), nullptr);
  reg.add<Speaker>("speaker", std::make_shared<Loud>());
  ASSERT_NE(reg.get<Speaker>(), nullptr);
  EXPECT_EQ(reg.get<Speaker>()->n(), 3);
  EXPECT_EQ(reg.names(), QStringList({"speaker"}));
}
