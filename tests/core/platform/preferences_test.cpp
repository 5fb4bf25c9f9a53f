#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"
#include "fakes/memory_preferences.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sys/mount.h>
#include <unistd.h>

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
  struct Speaker {
    virtual ~Speaker() = default;
    virtual int n() const = 0;
  };
  struct Loud : Speaker {
    int n() const override { return 3; }
  };
  PluginRegistry reg;
  EXPECT_EQ(reg.get<Speaker>(), nullptr);
  reg.add<Speaker>("speaker", std::make_shared<Loud>());
  ASSERT_NE(reg.get<Speaker>(), nullptr);
  EXPECT_EQ(reg.get<Speaker>()->n(), 3);
  EXPECT_EQ(reg.names(), QStringList({"speaker"}));
}

// ---- a store that cannot be written, or cannot be read

namespace {

// The operating system's side of a save, refusing as a full disk or a failing device would.
struct RefusingFileSystem : JsonFilePreferences::FileSystem {
  long room = -1;  // bytes the disk still takes; -1 for no limit
  bool failSync = false;
  bool failRename = false;
  long write(int fd, const char* data, unsigned long size) override {
    if (room < 0) return FileSystem::write(fd, data, size);
    if (room == 0) {
      errno = ENOSPC;
      return -1;
    }
    const long take = std::min<long>(room, static_cast<long>(size));
    room -= take;
    return FileSystem::write(fd, data, static_cast<unsigned long>(take));
  }
  int fsync(int fd) override {
    if (failSync) {
      errno = EIO;
      return -1;
    }
    return FileSystem::fsync(fd);
  }
  int rename(const char* from, const char* to) override {
    if (failRename) {
      errno = EACCES;
      return -1;
    }
    return FileSystem::rename(from, to);
  }
};

struct Installed {
  explicit Installed(JsonFilePreferences::FileSystem* fs) { JsonFilePreferences::setFileSystem(fs); }
  ~Installed() { JsonFilePreferences::setFileSystem(nullptr); }
};

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList leftovers(const QString& folder) {
  QStringList names = QDir(folder).entryList({"prefs.json.*"}, QDir::Files | QDir::Hidden);
  names.sort(Qt::CaseSensitive);
  return names;
}

}  // namespace

TEST(JsonFilePreferences, AFailedSaveKeepsTheOldFileAndTheOldValues) {
  struct Case {
    const char* what;
    int storeKeys;  // 1: a few bytes; 2000: about 220 KB
    long room;
    bool failSync, failRename;
  };
  const Case cases[] = {
      {"disk full, small store", 1, 0, false, false},
      {"disk full, large store", 2000, 0, false, false},
      {"cut off part-way, large store", 2000, 65536, false, false},
      {"cut off part-way, small store", 1, 20, false, false},
      {"sync refused", 1, -1, true, false},
      {"rename refused", 2000, -1, false, true},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.json");
    {
      Json store = Json::object();
      for (int i = 0; i < c.storeKeys; ++i)
        store[QString("key%1").arg(i).toStdString()] = QString(100, QChar('a' + i % 26)).toStdString();
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray::fromStdString(store.dump(1, '\t')));
    }
    const QByteArray before = bytesOf(path);
    JsonFilePreferences prefs(path);
    RefusingFileSystem fs;
    fs.room = c.room;
    fs.failSync = c.failSync;
    fs.failRename = c.failRename;
    {
      Installed refusing(&fs);
      EXPECT_FALSE(prefs.setString("new", "value")) << c.what;
      EXPECT_FALSE(prefs.setString("key0", "changed")) << c.what;
      EXPECT_FALSE(prefs.remove("key0")) << c.what;
      // The store holds what the file holds, so a later save cannot carry the refused value.
      EXPECT_FALSE(prefs.contains("new")) << c.what;
      EXPECT_EQ(prefs.getString("key0"), QString(100, 'a')) << c.what;
      EXPECT_EQ(prefs.keys().first(), QString("key0")) << c.what;
    }
    EXPECT_EQ(bytesOf(path), before) << c.what;
    EXPECT_EQ(leftovers(dir.path()), QStringList()) << c.what;
    // Room again: writes work, and the refused value never comes back.
    EXPECT_TRUE(prefs.setString("later", "ok")) << c.what;
    JsonFilePreferences reread(path);
    EXPECT_EQ(reread.getString("later"), QString("ok")) << c.what;
    EXPECT_FALSE(reread.contains("new")) << c.what;
    EXPECT_EQ(reread.keys().size(), c.storeKeys + 1) << c.what;
  }
}

TEST(JsonFilePreferences, AFileThatCannotBeReadIsNeverOverwritten) {
  QTemporaryDir dir;
  // A folder where the file should be: it exists and cannot be read as a file, for any user.
  const QString folderPath = dir.filePath("as-folder.json");
  ASSERT_TRUE(QDir().mkpath(folderPath));
  JsonFilePreferences folder(folderPath);
  EXPECT_TRUE(folder.isReadOnly());
  EXPECT_FALSE(folder.setString("k", "v"));
  EXPECT_FALSE(folder.contains("k"));
  EXPECT_TRUE(QFileInfo(folderPath).isDir());

  if (::geteuid() == 0) {
    GTEST_LOG_(INFO) << "running as root: file permissions do not stop reads, the unreadable-file case is skipped";
  } else {
    const QString path = dir.filePath("locked.json");
    {
      JsonFilePreferences prefs(path);
      ASSERT_TRUE(prefs.setString("kept", "yes"));
    }
    const QByteArray before = bytesOf(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    JsonFilePreferences locked(path);
    EXPECT_TRUE(locked.isReadOnly());
    EXPECT_FALSE(locked.setString("k", "v"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(bytesOf(path), before);
  }
}

TEST(JsonFilePreferences, ADamagedFileThatCannotBeSetAsideIsLeftAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath("prefs.json");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"half\": ");
  }
  RefusingFileSystem fs;
  fs.failRename = true;
  Installed refusing(&fs);
  JsonFilePreferences prefs(path);
  EXPECT_TRUE(prefs.isReadOnly());
  EXPECT_FALSE(prefs.setString("k", "v"));
  EXPECT_EQ(bytesOf(path), QByteArray("{\"half\": "));
}

TEST(JsonFilePreferences, CopiesLeftByAnEarlierRunAreRemovedAtStart) {
  QTemporaryDir dir;
  const QString path = dir.filePath("prefs.json");
  auto make = [&](const QString& name, QDateTime when) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{}");
    f.flush();
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
  };
  const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
  make("prefs.json.Ab3dE9", yesterday);                                // left by a killed write
  make("prefs.json.damaged", yesterday);                               // kept for inspection
  make("prefs.json.Zz9yX8", QDateTime::currentDateTime().addSecs(5));  // a write of a running copy
  JsonFilePreferences prefs(path);
  EXPECT_EQ(leftovers(dir.path()), QStringList({"prefs.json.Zz9yX8", "prefs.json.damaged"}));
}

TEST(JsonFilePreferences, AReallyFullDiskKeepsTheOldContent) {
  if (::geteuid() != 0) GTEST_SKIP() << "a small tmpfs needs root to mount";
  QTemporaryDir dir;
  const QByteArray where = QFile::encodeName(dir.path());
  if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "this machine refuses mounts (" << std::strerror(errno) << "): the full-disk case runs elsewhere";
  struct Unmount {
    QByteArray at;
    ~Unmount() { ::umount(at.constData()); }
  } unmount{where};
  const QString path = dir.filePath("prefs.json");
  int confirmed = 0;
  {
    JsonFilePreferences prefs(path);
    // Grow until the disk refuses: every confirmed key must survive, nothing else.
    for (int i = 0; i < 1000; ++i) {
      if (!prefs.setString(QString("key%1").arg(i), QString(200, 'x'))) break;
      ++confirmed;
    }
    EXPECT_LT(confirmed, 1000);
    EXPECT_FALSE(prefs.contains(QString("key%1").arg(confirmed)));
  }
  {
    JsonFilePreferences reread(path);
    EXPECT_FALSE(reread.isReadOnly());
    EXPECT_EQ(reread.keys().size(), confirmed);
    EXPECT_TRUE(reread.setAsidePath().isEmpty());  // never cut off
    // Space comes back: a removal works again.
    EXPECT_TRUE(reread.remove("key0"));
  }
}

// ---- killed while writing

KESTROVE_CHILD(prefsWriter) {
  // Writes one key after another and says which landed; killed at a random moment.
  JsonFilePreferences prefs(args.value(0));
  for (int i = 0;; ++i) {
    const QString key = QString("k%1").arg(i);
    if (!prefs.setString(key, QString(i % 500 + 1, 'v'))) return 3;
    std::printf("%d\n", i);
    std::fflush(stdout);
  }
}

TEST(JsonFilePreferences, AWriterKilledAtRandomLosesNothingConfirmed) {
  QTemporaryDir dir;
  const QString path = dir.filePath("prefs.json");
  std::mt19937 random(20261219);
  for (int round = 0; round < 20; ++round) {
    std::unique_ptr<QProcess> child(startChild("prefsWriter", {path}));
    ASSERT_TRUE(child->waitForStarted(10000));
    QElapsedTimer alive;
    alive.start();
    const int after = std::uniform_int_distribution<int>(5, 60)(random);
    while (alive.elapsed() < after) child->waitForReadyRead(after - static_cast<int>(alive.elapsed()) + 1);
    ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
    child->waitForFinished(10000);
    int last = -1;
    for (const QByteArray& line : child->readAllStandardOutput().split('\n'))
      if (!line.trimmed().isEmpty()) last = line.trimmed().toInt();
    JsonFilePreferences reread(path);
    ASSERT_FALSE(reread.isReadOnly()) << "round " << round;
    EXPECT_TRUE(reread.setAsidePath().isEmpty()) << "round " << round;
    for (int i = 0; i <= last; ++i)
      ASSERT_EQ(reread.getString(QString("k%1").arg(i)), QString(i % 500 + 1, 'v')) << "round " << round;
  }
}
