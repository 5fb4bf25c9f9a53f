#include "core/sheets/sheet_hub.h"
#include "core/utils/json.h"
#include "features/files/services/brain_settings.h"
#include "files_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <random>

namespace {
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
}

// One random change of the kind damage makes: a flipped byte, a cut, an insertion of
// JSON-looking or invalid bytes, a repeat, a cut-off end, a number made huge.
QByteArray mutate(QByteArray b, std::mt19937& r) {
  // clang-format off
  static const QByteArray bits[] = {"\"", "{", "}", "[", "]", ",", ":", "null", "NaN", "1e300", "-7", "\xff\xfe",
                                    "\"id\":\"../x\"", "\"size\":\"big\"", "true", "\\u0000", "0"};
  // clang-format on
  auto at = [&](qsizetype n) { return n <= 0 ? 0 : std::uniform_int_distribution<qsizetype>(0, n - 1)(r); };
  switch (std::uniform_int_distribution<int>(0, 5)(r)) {
    case 0:
      if (!b.isEmpty()) b[at(b.size())] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(r));
      break;
    case 1: {
      const qsizetype from = at(b.size());
      b.remove(from, std::min<qsizetype>(b.size() - from, std::uniform_int_distribution<int>(1, 40)(r)));
      break;
    }
    case 2: b.insert(at(b.size() + 1), bits[std::uniform_int_distribution<int>(0, 16)(r)]); break;
    case 3: {
      const qsizetype from = at(b.size());
      b.insert(at(b.size() + 1), b.mid(from, 30));
      break;
    }
    case 4: b.truncate(at(b.size() + 1)); break;
    case 5: {
      const qsizetype digit = b.indexOf(QByteArray("\"size\":"), at(b.size()));
      if (digit >= 0) b.insert(digit + 7, "9e300");
      break;
    }
  }
  return b;
}
}  // namespace

TEST(FileStoreMutation, DamagedIndexListsAndSheetsNeverCrashLoseOrEscape) {
  FilesEnv env;
  LogCapture log;                                   // the many expected debug lines stay out of the output
  settle(BrainSyncSettings::setAutoUpload(false));  // the device alone
  SheetHub hub(SheetKind::trip);
  for (int i = 0; i < 4; ++i)
    settle(hub.write(QString("Trip %1").arg(i), Json::object({{"rows", Json::array({i, i + 1})}})));
  ZephylService::AddOptions o;
  o.folder = "Rig 7";
  o.category = "my:Wells";
  settle(env.service.add("notes.txt", "kick tolerance", "text/plain", o));
  settle(env.service.createFolder("Rig 7/Logs"));
  settle(env.service.createCategory("Wells"));
  settle(SheetHub::cloudCopies().drain());
  const QString space = env.space();
  const QString files[] = {space + "/index.json", space + "/folders.json", space + "/categories.json"};
  QList<QByteArray> good;
  for (const QString& f : files) good.append(readAll(f));
  // One sheet's bytes, mutated too.
  const BrainFile firstSheet = [&] {
    for (const BrainFile& f : settle(env.service.list()))
      if (f.folder() == "Kestrove/Trip sheets") return f;
    return BrainFile{};
  }();
  ASSERT_TRUE(firstSheet.local);
  const QString sheetPath = space + "/" + firstSheet.local->id;
  const QByteArray goodSheet = readAll(sheetPath);

  std::mt19937 random(20261219);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    const int which = round % 4;
    QByteArray damaged = which < 3 ? good[which] : goodSheet;
    const int changes = std::uniform_int_distribution<int>(1, 4)(random);
    for (int c = 0; c < changes; ++c) damaged = mutate(damaged, random);
    writeAll(which < 3 ? files[which] : sheetPath, damaged);

    QList<BrainFile> listed;
    ASSERT_NO_THROW(listed = settle(env.service.list()));
    for (const BrainFile& f : listed) {
      ASSERT_TRUE(f.local);
      EXPECT_TRUE(IoLocalStore::isFileId(f.local->id));
      EXPECT_TRUE(QFile::exists(space + "/" + f.local->id)) << f.local->id.toStdString();
    }
    ASSERT_NO_THROW(settle(hub.sheets()));
    ASSERT_NO_THROW(settle(env.service.folders(listed)));
    ASSERT_NO_THROW(settle(env.service.myCategories(listed)));
    // Nothing was written outside the user's space.
    EXPECT_EQ(QDir(env.dir.path() + "/zephyl").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"u1"});

    // Back to the good files for the next round; what was set aside goes.
    for (int i = 0; i < 3; ++i) writeAll(files[i], good[i]);
    writeAll(sheetPath, goodSheet);
    for (const QString& aside : QDir(space).entryList({"*.damaged-*"})) QFile::remove(space + "/" + aside);
    // Every save made before the damage is still listed.
    EXPECT_EQ(settle(hub.sheets()).size(), 4);
  }
}
