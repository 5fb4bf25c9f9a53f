#include "features/files/services/brain_classify.h"
#include "features/files/services/brain_filter.h"
#include "features/files/services/brain_settings.h"

#include "fakes/data_layer_env.h"
#include "support/qt_print.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryFile>

TEST(BrainClassify, TypesAndAutomaticCategories) {
  struct Case {
    const char* name;
    const char* mime;
    const char* text;
    bool vessio;
    BrainFileType type;
    BrainCategory category;
  };
  const Case cases[] = {
      {"Kill Sheet 12.pdf", "application/pdf", "", false, BrainFileType::pdf, BrainCategory::killSheet},
      {"KILL_SHEET.pdf", "", "", false, BrainFileType::pdf, BrainCategory::killSheet},
      {"kill-sheet", "", "", false, BrainFileType::other, BrainCategory::killSheet},
      {"killsheet.docx", "", "", false, BrainFileType::document, BrainCategory::killSheet},
      {"scan.pdf", "application/pdf", "SIDPP 500 psi, SICP 700 psi", false, BrainFileType::pdf,
       BrainCategory::killSheet},
      {"notes.txt", "text/plain", "the pipe tally of the day", false, BrainFileType::document, BrainCategory::tally},
      {"notes.txt", "text/plain", "a tally mark", false, BrainFileType::document, BrainCategory::document},
      {"\u0648\u0631\u0642\u0629 \u0627\u0644\u0642\u062a\u0644.pdf", "", "", false, BrainFileType::pdf,
       BrainCategory::killSheet},
      {"\u0648\u0631\u0642\u0629\u062e\u0646\u0642", "", "", false, BrainFileType::other, BrainCategory::killSheet},
      {"\u062a\u0642\u0631\u064a\u0631 \u064a\u0648\u0645\u064a.docx", "", "", false, BrainFileType::document,
       BrainCategory::report},
      {"\u062a\u0627\u0644\u064a \u0661.xlsx", "", "", false, BrainFileType::spreadsheet, BrainCategory::tally},
      {"rig DDR 12.pdf", "", "", false, BrainFileType::pdf, BrainCategory::report},
      {"addr.pdf", "", "", false, BrainFileType::pdf, BrainCategory::document},
      {"x.txt", "", "Morning Report of rig 7", false, BrainFileType::document, BrainCategory::report},
      {"photo.HEIC", "application/octet-stream", "", false, BrainFileType::image, BrainCategory::photo},
      {"deck.key", "application/octet-stream", "", false, BrainFileType::other, BrainCategory::other},
      {"scan", "image/png", "", false, BrainFileType::image, BrainCategory::photo},
      {"data.csv", "", "", false, BrainFileType::spreadsheet, BrainCategory::spreadsheet},
      {"a.bin", "application/vnd.ms-excel", "", false, BrainFileType::spreadsheet, BrainCategory::spreadsheet},
      {"a.odp", "", "", false, BrainFileType::presentation, BrainCategory::document},
      {"b.7z", "", "", false, BrainFileType::archive, BrainCategory::other},
      {"Kill sheet.pdf", "", "", true, BrainFileType::pdf, BrainCategory::vessio},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(brainFileTypeOf(QString::fromUtf8(c.name), c.mime), c.type);
    EXPECT_EQ(autoCategoryOf(c.vessio, c.mime, QString::fromUtf8(c.name), QString::fromUtf8(c.text)), c.category);
  }
  EXPECT_EQ(brainCategoryKey(BrainCategory::killSheet), "kill_sheet");
  EXPECT_EQ(brainCategoryFromKey("kill_sheet"), BrainCategory::killSheet);
  EXPECT_EQ(brainCategoryFromKey("Kill_sheet"), std::nullopt);
  EXPECT_EQ(myCategory("  Rig 7 "), "my:Rig 7");
  EXPECT_EQ(myCategoryName("my:Rig 7"), QString("Rig 7"));
  EXPECT_EQ(myCategoryName("tally"), std::nullopt);
}

namespace {
BrainFile localFile(const QString& name, qint64 size, const QDateTime& at, bool vessio = false,
                    const QString& folder = QString(), const QString& text = QString()) {
  LocalFile f;
  f.id = "1";
  f.name = name;
  f.mimeType = "application/octet-stream";
  f.size = size;
  f.savedAt = IsoStamp{at, 0};
  f.folder = folder;
  f.text = text;
  f.madeByVessio = vessio;
  return BrainFile{f, std::nullopt};
}
QStringList namesOf(const QList<BrainFile>& files) {
  QStringList out;
  for (const auto& f : files) out << f.name();
  return out;
}
const QDateTime kNow(QDate(2026, 3, 31), QTime(15, 0), Qt::LocalTime);
}  // namespace

TEST(BrainFilterTest, GroupsAndRanges) {
  BrainFilter f;
  EXPECT_EQ(f.count(), 0);
  const BrainFile exactlyOneMb = localFile("a.pdf", 1048576, kNow);
  EXPECT_FALSE(f.copyWith({.size = BrainSize::small}).matches(exactlyOneMb, kNow));
  EXPECT_TRUE(f.copyWith({.size = BrainSize::medium}).matches(exactlyOneMb, kNow));
  EXPECT_TRUE(f.copyWith({.size = BrainSize::large}).matches(localFile("b", 10485760, kNow), kNow));

  const QDate day(2026, 3, 10);
  const BrainFilter sameDay = f.copyWith({.date = BrainDate::custom, .from = day, .to = day});
  EXPECT_TRUE(sameDay.matches(localFile("x", 1, QDateTime(day, QTime(0, 0), Qt::LocalTime)), kNow));
  EXPECT_TRUE(sameDay.matches(localFile("x", 1, QDateTime(day, QTime(23, 59, 59, 999), Qt::LocalTime)), kNow));
  EXPECT_FALSE(sameDay.matches(localFile("x", 1, QDateTime(day.addDays(1), QTime(0, 0), Qt::LocalTime)), kNow));
  EXPECT_FALSE(sameDay.matches(localFile("x", 1, QDateTime(day.addDays(-1), QTime(23, 59), Qt::LocalTime)), kNow));
  // Another date drops the custom days; back to custom without days the range is open.
  const BrainFilter week = sameDay.copyWith({.date = BrainDate::week});
  EXPECT_EQ(week.from, std::nullopt);
  const BrainFilter open = week.copyWith({.date = BrainDate::custom});
  EXPECT_EQ(open.from, std::nullopt);
  EXPECT_TRUE(open.matches(localFile("x", 1, QDateTime(QDate(1999, 1, 1), QTime(1, 0), Qt::LocalTime)), kNow));
  EXPECT_EQ(week.startDay(kNow), QDateTime(QDate(2026, 3, 25), QTime(0, 0), Qt::LocalTime));
  EXPECT_EQ(f.copyWith({.date = BrainDate::month}).startDay(kNow),
            QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::LocalTime));
  // The day after the same date a year ago; 31 March a year ago has no day after in March.
  EXPECT_EQ(f.copyWith({.date = BrainDate::year}).startDay(kNow),
            QDateTime(QDate(2025, 4, 1), QTime(0, 0), Qt::LocalTime));

  const BrainFilter busy = f.copyWith({.categories = QSet<QString>{"photo"},
                                       .types = QSet<BrainFileType>{BrainFileType::pdf},
                                       .folders = QSet<QString>{""},
                                       .source = BrainSource::vessio,
                                       .date = BrainDate::week,
                                       .size = BrainSize::small,
                                       .sort = BrainSort::name,
                                       .descending = false});
  EXPECT_EQ(busy.count(), 6);
  const BrainFilter cleared = busy.cleared();
  EXPECT_EQ(cleared.count(), 0);
  EXPECT_EQ(cleared.sort, BrainSort::name);
  EXPECT_FALSE(cleared.descending);
  EXPECT_FALSE(f.copyWith({.source = BrainSource::uploaded}).matches(localFile("v", 1, kNow, true), kNow));
  EXPECT_TRUE(f.copyWith({.source = BrainSource::vessio}).matches(localFile("v", 1, kNow, true), kNow));
  EXPECT_FALSE(f.copyWith({.folders = QSet<QString>{"A"}}).matches(localFile("v", 1, kNow, false, "A/B"), kNow));
}

TEST(BrainFilterTest, ApplySortsOrRanks) {
  const QList<BrainFile> files = {
      localFile("b kick.pdf", 30, kNow.addDays(-1), false, "", "tolerance"),
      localFile("a.pdf", 10, kNow, false, "", "kick kick kick"),
      localFile("c.pdf", 20, kNow.addDays(-2)),
  };
  BrainFilter f;
  EXPECT_EQ(namesOf(f.apply(files, "", kNow)), (QStringList{"a.pdf", "b kick.pdf", "c.pdf"}));
  EXPECT_EQ(namesOf(f.copyWith({.sort = BrainSort::size, .descending = false}).apply(files, "", kNow)),
            (QStringList{"a.pdf", "c.pdf", "b kick.pdf"}));
  // A query ranks best first; a chosen order sorts the matches instead.
  EXPECT_EQ(namesOf(f.apply(files, "kick tolerance", kNow)), (QStringList{"b kick.pdf", "a.pdf"}));
  EXPECT_EQ(namesOf(f.copyWith({.sort = BrainSort::name, .descending = false}).apply(files, "kick tolerance", kNow)),
            (QStringList{"a.pdf", "b kick.pdf"}));
  EXPECT_EQ(namesOf(f.apply(files, "   ", kNow)), QStringList());  // blanks are a query of no words
}

TEST(BrainSettings, SwitchesAndSharedItems) {
  DataLayerEnv env;
  EXPECT_TRUE(settle(BrainSyncSettings::autoUpload()));
  EXPECT_FALSE(settle(BrainSyncSettings::vessioAutoSave()));
  env.prefs.setString(BrainSyncSettings::kAutoUpload, "no");
  EXPECT_TRUE(settle(BrainSyncSettings::autoUpload()));
  settle(BrainSyncSettings::setAutoUpload(false));
  settle(BrainSyncSettings::setVessioAutoSave(true));
  EXPECT_FALSE(settle(BrainSyncSettings::autoUpload()));
  EXPECT_TRUE(settle(BrainSyncSettings::vessioAutoSave()));
  env.prefs.failWrites = true;
  EXPECT_NE(thrown([] { settle(BrainSyncSettings::setAutoUpload(true)); }), "");

  auto& shared = SharedIntoBrain::instance();
  EXPECT_TRUE(shared.take().isEmpty());
  QSignalSpy told(&shared, &ChangeNotifier::changed);
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  file.write("bytes");
  file.flush();
  shared.offer({SharedItem{"a.txt", "text/plain", file.fileName(), std::nullopt},
                SharedItem{"note", "text/plain", std::nullopt, QString("hello")},
                SharedItem{"empty", "text/plain", std::nullopt, std::nullopt}});
  EXPECT_EQ(told.count(), 1);
  EXPECT_TRUE(shared.hasPending());
  const QList<SharedItem> items = shared.take();
  EXPECT_TRUE(shared.take().isEmpty());
  EXPECT_EQ(told.count(), 1);  // taking tells nobody
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].bytes(), "bytes");
  EXPECT_EQ(items[1].bytes(), "hello");
  EXPECT_EQ(items[2].bytes(), "");
  EXPECT_NE(thrown([] { SharedItem{"gone", "x", QString("/no/such/file"), std::nullopt}.bytes(); }), "");
}
