#include "features/files/services/zephyl_service.h"

#include "core/sheets/sheet_hub.h"
#include "files_env.h"
#include "core/runtime/fake_clock.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {
LocalFile device(const QString& id, const QString& name, qint64 size, const QString& folder, const QDateTime& at) {
  LocalFile f;
  f.id = id;
  f.name = name;
  f.size = size;
  f.folder = folder;
  f.savedAt = IsoStamp{at, 0};
  return f;
}
CloudFile cloudFile(const QString& id, const QString& name, qint64 size, const QString& folder, const QDateTime& at) {
  CloudFile f;
  f.id = id;
  f.name = name;
  f.size = size;
  f.folder = folder;
  f.uploadedAt = at;
  return f;
}
QStringList pairsOf(const QList<BrainFile>& files) {
  QStringList out;
  for (const auto& f : files) out << (f.local ? f.local->id : "-") + "/" + (f.cloud ? f.cloud->id : "-");
  return out;
}
const QDateTime t0(QDate(2026, 3, 1), QTime(12, 0), Qt::LocalTime);
}  // namespace

TEST(ZephylMerge, PairsByFolderNameAndSizeInOrder) {
  // Same key in any letter case pairs; another size does not.
  EXPECT_EQ(pairsOf(ZephylService::merge({device("d1", "Report.PDF", 10, "", t0)},
                                         {cloudFile("c1", "report.pdf", 10, "", t0.addSecs(-5)),
                                          cloudFile("c2", "report.pdf", 11, "", t0.addSecs(-9))})),
            (QStringList{"d1/c1", "-/c2"}));
  // Three device files and two cloud files of one key: the first two pair, in order.
  EXPECT_EQ(
      pairsOf(ZephylService::merge({device("d1", "a", 1, "", t0.addSecs(3)), device("d2", "a", 1, "", t0.addSecs(2)),
                                    device("d3", "a", 1, "", t0.addSecs(1))},
                                   {cloudFile("c1", "a", 1, "", t0), cloudFile("c2", "a", 1, "", t0)})),
      (QStringList{"d1/c1", "d2/c2", "d3/-"}));
  // A file of the same name and size in another folder is another file.
  EXPECT_EQ(pairsOf(ZephylService::merge({device("d1", "report.pdf", 10, "A", t0)},
                                         {cloudFile("c1", "report.pdf", 10, "B", t0.addSecs(-1))})),
            (QStringList{"d1/-", "-/c1"}));
  // Undated pairs come last.
  CloudFile undated = cloudFile("c9", "z", 1, "", t0);
  undated.uploadedAt.reset();
  EXPECT_EQ(pairsOf(ZephylService::merge({device("d1", "a", 1, "", t0)}, {undated})), (QStringList{"d1/-", "-/c9"}));
}

TEST(ZephylRank, ScoresSnippetsAndOddQueries) {
  const BrainMatch m = ZephylService::brainMatch("kick tolerance", "Kick drill.pdf", "the tolerance of the well");
  EXPECT_DOUBLE_EQ(m.score, (3 + 1.2) / 2);
  EXPECT_EQ(m.snippet, "the tolerance of the well");
  EXPECT_DOUBLE_EQ(ZephylService::brainMatch("kick", "x", "kick kick kick kick kick kick").score, 2.0);
  EXPECT_DOUBLE_EQ(ZephylService::brainMatch("kick", "kick", "kick").score, 4.2);
  EXPECT_EQ(ZephylService::brainMatch("a", "a", "a a a"), BrainMatch{});
  // The snippet: 120 characters before the first match to 280 after, on one line.
  const QString text = QString(200, 'x') + "\nMATCH" + QString(400, 'y');
  const BrainMatch far = ZephylService::brainMatch("match", "n", text);
  EXPECT_EQ(far.snippet, QString(119, 'x') + " MATCH" + QString(275, 'y'));
  // A letter whose lower case is longer, and a query far too long to search word by word.
  EXPECT_GT(ZephylService::brainMatch("\u0130stanbul", "\u0130STANBUL.pdf", "").score, 0);
  QString longQuery;
  for (int i = 0; i < 5000; ++i) longQuery += QString("w%1 ").arg(i);
  const BrainMatch capped = ZephylService::brainMatch(longQuery, "w1.pdf", "w2 w3");
  // Only the first words count: w1 in the name, w2 and w3 in the text, of sixteen.
  EXPECT_DOUBLE_EQ(capped.score, (3 + 1.2 + 1.2) / ZephylService::kMaxQueryWords);

  QList<BrainFile> files;
  for (int i = 0; i < 5; ++i) {
    LocalFile f = device(QString::number(i), QString("f%1").arg(i), 1, "", t0);
    f.text = QString("tally ").repeated(i);
    files.append(BrainFile{f.fold(), std::nullopt});
  }
  const auto ranked = ZephylService::rank(files, "tally", 3);
  ASSERT_EQ(ranked.size(), 3);
  EXPECT_EQ(ranked[0].file.name(), "f4");
  EXPECT_DOUBLE_EQ(ranked[0].score, 1.8);
  EXPECT_TRUE(ZephylService::rank(files, "a", 10).isEmpty());
}

TEST(ZephylIds, CountThroughTheRunAndWrap) {
  FakeClock clock;
  clock.install();
  ZephylService::resetIdsForTesting();
  const QString first = ZephylService::newId();
  const QString second = ZephylService::newId();
  EXPECT_NE(first, second);  // the same microsecond on the fake clock
  EXPECT_TRUE(first.endsWith("000"));
  EXPECT_TRUE(second.endsWith("001"));
  for (int i = 2; i < 1000; ++i) ZephylService::newId();
  EXPECT_EQ(ZephylService::newId(), first);  // the 1001st repeats 000
  EXPECT_TRUE(IoLocalStore::isFileId(first));
}

TEST(ZephylServiceTest, AddStoresWhereAskedAndNeverOverAnotherFile) {
  FilesEnv env;
  const BrainFile a = settle(env.service.add("Notes.txt", "kick\t\ttolerance", "text/plain"));
  ASSERT_TRUE(a.local);
  EXPECT_FALSE(a.cloud);
  EXPECT_EQ(a.local->text, "kick tolerance");
  // The clock stepped back and the counter came round: the id is raised until it is free.
  ZephylService::resetIdsForTesting();
  const BrainFile b = settle(env.service.add("Other.txt", "other", "text/plain"));
  EXPECT_NE(b.local->id, a.local->id);
  EXPECT_EQ(settle(env.service.bytesOf(a)), "kick\t\ttolerance");
  ZephylService::AddOptions both;
  both.where = BrainWhere::both;
  both.folder = "Rig 7";
  both.madeByVessio = true;
  const BrainFile c = settle(env.service.add("c.pdf", "pdf", "application/pdf", both));
  ASSERT_TRUE(c.local && c.cloud);
  EXPECT_TRUE(env.cloud->calls.contains("upload c.pdf"));
  EXPECT_EQ(c.category(), "vessio");
  const auto listed = settle(env.service.list());
  EXPECT_EQ(listed.size(), 3);  // c pairs with its upload
  // A failed upload leaves the device copy in place.
  env.cloud->failWhen = [](const QString& op) -> std::optional<CloudFileException> {
    if (op == "upload") return CloudFileException("error_500", "down");
    return std::nullopt;
  };
  EXPECT_EQ(thrown([&] { settle(env.service.add("d.pdf", "d", "application/pdf", both)); }), "down");
  EXPECT_EQ(settle(env.service.list()).size(), 4);
}

TEST(ZephylServiceTest, AGuestGetsTheSignInMessageBeforeAnythingHappens) {
  FilesEnv env(false);
  EXPECT_EQ(thrown([&] { settle(env.service.add("a.docx", "PK", "x")); }), "Sign in to use Zephyl.");
  EXPECT_EQ(thrown([&] { settle(env.service.list()); }), "Sign in to use Zephyl.");
  EXPECT_FALSE(QDir(env.dir.path() + "/zephyl").exists());
}

// A screen that lists the files as it opens can close, and its service go, before the
// device's read answers: the listing still ends with the files, touching nothing freed.
TEST(ZephylServiceTest, AListingOutlivesItsService) {
  FilesEnv env;
  settle(env.service.add("a.txt", "a", "text/plain"));
  auto gone = std::make_unique<ZephylService>(env.device, env.cloud, [] { return std::optional<QString>("u1"); });
  QCoro::Task<BrainListing> pending = gone->listing();
  gone.reset();
  EXPECT_EQ(settle(std::move(pending)).files.size(), 1);
}

TEST(ZephylServiceTest, CloudFailuresAreLoggedWhereTheListingGoesOn) {
  FilesEnv env;
  LogCapture log;
  settle(env.service.add("a.txt", "a", "text/plain"));
  env.cloud->failWhen = [](const QString&) {
    return std::optional<CloudFileException>(CloudFileException::notReached());
  };
  EXPECT_EQ(settle(env.service.list()).size(), 1);
  EXPECT_TRUE(log.contains("Zephyl cloud unavailable: Could not reach the Zephyl cloud."));
  settle(env.service.folders({}));
  EXPECT_TRUE(log.contains("Zephyl cloud folders unavailable: "));
  EXPECT_EQ(settle(env.service.createCategory(" Wells ")), "my:Wells");
  EXPECT_TRUE(log.contains("Zephyl cloud category not created: "));
  // A new folder stays on the device when the cloud cannot be told.
  EXPECT_NE(thrown([&] { settle(env.service.createFolder("/Rig  7//")); }), "");
  EXPECT_EQ(settle(env.device->folders("u1")), QStringList{"Rig 7"});
}

TEST(ZephylServiceTest, RenameMoveCategoryAndDuplicate) {
  FilesEnv env;
  ZephylService::AddOptions inA;
  inA.folder = "A";
  const BrainFile data = settle(env.service.add("data.csv", "1,2", "text/csv", inA));
  settle(env.service.add("data (1).csv", "3", "text/csv", inA));
  settle(env.service.rename(data, "  data.csv  "));  // the same name: nothing
  EXPECT_FALSE(env.cloud->calls.join(",").contains("rename"));
  QList<BrainFile> all = settle(env.service.list());
  const BrainFile copy = settle(env.service.duplicate(data, all));
  EXPECT_EQ(copy.name(), "data (2).csv");
  EXPECT_EQ(copy.folder(), "A");
  settle(env.service.rename(data, " gauge.csv "));
  settle(env.service.setCategory(data, "my:Rig"));
  all = settle(env.service.list());
  QStringList names;
  for (const auto& f : all) names << f.name() + "|" + f.chosenCategory();
  names.sort();
  EXPECT_EQ(names, (QStringList{"data (1).csv|", "data (2).csv|", "gauge.csv|my:Rig"}));
  EXPECT_EQ(settle(env.service.myCategories(all)), QStringList{"my:Rig"});
  settle(env.service.deleteCategory("my:Rig", all));
  EXPECT_EQ(settle(env.service.myCategories(settle(env.service.list()))), QStringList());
}

// A name or a folder the cloud refuses stays as it was on the device too, so the pair keeps
// matching; a category is the user's own choice and is kept on the device either way.
TEST(ZephylServiceTest, ACloudRefusalKeepsTheDeviceNameAndFolderButNotTheCategory) {
  FilesEnv env;
  ZephylService::AddOptions both;
  both.where = BrainWhere::both;
  both.folder = "A";
  const BrainFile file = settle(env.service.add("log.txt", "x", "text/plain", both));
  ASSERT_TRUE(file.local && file.cloud);
  env.cloud->failWhen = [](const QString& op) -> std::optional<CloudFileException> {
    if (op == "rename" || op == "moveToFolder" || op == "setCategory") return CloudFileException("error_500", "down");
    return std::nullopt;
  };
  EXPECT_EQ(thrown([&] { settle(env.service.rename(file, "other.txt")); }), "down");
  EXPECT_EQ(thrown([&] { settle(env.service.moveToFolder(file, "B")); }), "down");
  EXPECT_EQ(thrown([&] { settle(env.service.setCategory(file, "my:Rig")); }), "down");
  const QList<LocalFile> kept = settle(env.device->list("u1"));
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept[0].name, "log.txt");
  EXPECT_EQ(kept[0].folder, "A");
  EXPECT_EQ(kept[0].category, "my:Rig");
  // Told both, each copy takes the change.
  env.cloud->failWhen = nullptr;
  settle(env.service.rename(file, " other.txt "));
  settle(env.service.moveToFolder(file, "B"));
  const QList<BrainFile> listed = settle(env.service.list());
  ASSERT_EQ(listed.size(), 1);
  ASSERT_TRUE(listed[0].local && listed[0].cloud);
  EXPECT_EQ(listed[0].local->name, "other.txt");
  EXPECT_EQ(listed[0].cloud->name, "other.txt");
  EXPECT_EQ(listed[0].local->folder, "B");
  EXPECT_EQ(listed[0].cloud->folder, "B");
}

TEST(ZephylServiceTest, FoldersRenameAndDelete) {
  FilesEnv env;
  ZephylService::AddOptions o;
  o.folder = "A/x";
  const BrainFile deep = settle(env.service.add("deep.txt", "d", "text/plain", o));
  o.folder = "A";
  settle(env.service.add("top.txt", "t", "text/plain", o));
  settle(env.service.createFolder("A/x"));
  settle(env.service.createFolder("B"));
  QList<BrainFile> all = settle(env.service.list());
  EXPECT_FALSE(settle(env.service.renameFolder("A", "A/B", all)));
  EXPECT_FALSE(settle(env.service.renameFolder("", "C", all)));
  EXPECT_TRUE(settle(env.service.renameFolder("A", "C", all)));
  EXPECT_EQ(settle(env.device->folders("u1")), (QStringList{"C/x", "B", "C"}));
  all = settle(env.service.list());
  QStringList where;
  for (const auto& f : all) where << f.name() + "@" + f.folder();
  where.sort();
  EXPECT_EQ(where, (QStringList{"deep.txt@C/x", "top.txt@C"}));
  EXPECT_EQ(settle(env.service.folders(all)), (QStringList{"B", "C", "C/x"}));
  // Kept files go up to the folder above; the list loses the folder and what is in it.
  settle(env.service.deleteFolder("C/x", all, false));
  all = settle(env.service.list());
  for (const auto& f : all) EXPECT_EQ(f.folder(), "C");
  EXPECT_EQ(settle(env.device->folders("u1")), (QStringList{"B", "C"}));
  settle(env.service.deleteFolder("C", all, true));
  EXPECT_TRUE(settle(env.service.list()).isEmpty());
  EXPECT_TRUE(env.cloud->calls.contains("deleteFolder C"));
}

TEST(ZephylServiceTest, DeleteRemovesOnlyItsOwnPairAndShareUploadsFirst) {
  FilesEnv env;
  ZephylService::AddOptions inA;
  inA.folder = "A";
  settle(env.service.add("report.pdf", "0123456789", "application/pdf", inA));
  env.cloud->put("report.pdf", "0123456789", "B");
  QList<BrainFile> all = settle(env.service.list());
  ASSERT_EQ(all.size(), 2);  // another folder: two files
  const BrainFile deviceOnly = all[0].local ? all[0] : all[1];
  settle(env.service.remove(deviceOnly));
  all = settle(env.service.list());
  ASSERT_EQ(all.size(), 1) << env.cloud->calls.join(";").toStdString();
  EXPECT_TRUE(all[0].cloud && !all[0].local);  // B/report.pdf is still there

  const BrainFile local = settle(env.service.add("share.txt", "s", "text/plain"));
  const QString link = settle(env.service.share(7, {local}, "", "view", "file", ""));
  EXPECT_EQ(link, "https://share.example/#/brain/t1");
  EXPECT_TRUE(env.cloud->calls.contains("upload share.txt"));
  EXPECT_TRUE(env.cloud->calls.last().startsWith("createShare file c"));
  EXPECT_EQ(settle(env.service.uploadPending(settle(env.service.list()), nullptr)), 0);  // already paired
}

TEST(ZephylServiceTest, ShareOfAFreshUploadUsesTheIdItsUploadAnswered) {
  FilesEnv env;
  // A namesake of the same size already in the cloud, in another folder, listed first.
  const BrainFile local = settle(env.service.add("log.txt", "abc", "text/plain"));
  env.cloud->put("log.txt", "abc", "Old");
  const QString link = settle(env.service.share(std::nullopt, {local}, "", "view", "file", ""));
  EXPECT_FALSE(link.isEmpty());
  const QString uploaded = env.cloud->files.first().id;  // the newest: its own upload
  EXPECT_EQ(env.cloud->calls.last(), "createShare file " + uploaded);
}

TEST(ZephylServiceTest, AListingSaysWhetherTheCloudAnswered) {
  FilesEnv env;
  settle(env.service.add("a.txt", "a", "text/plain"));
  EXPECT_TRUE(settle(env.service.listing()).cloudListed);
  env.cloud->failWhen = [](const QString& op) -> std::optional<CloudFileException> {
    if (op == "listFiles") return CloudFileException::notReached();
    return std::nullopt;
  };
  const BrainListing l = settle(env.service.listing());
  EXPECT_FALSE(l.cloudListed);
  ASSERT_EQ(l.files.size(), 1);  // the device files are still listed
}
