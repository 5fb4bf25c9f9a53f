/*
 * Exercises WorkFileStore, the list of a chat's files with their notes, and the free functions
 * that make file names and find types. Files go in through add, addVersion or restore, and names
 * are matched without regard to case, so most tests add files and then look at the stored names,
 * their order or what find returns. Notes hang on a file's name and feed contextNote and
 * photosAllRead. keepHook must be set before the calls it is meant to see.
 */
#include "agent/audit/work_files.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

namespace {

// The size matters only where sizes are described, and the default type says nothing about the
// content, so such files are judged by their name.
WorkFile file(const QString& name, qsizetype size = 3, const QString& mime = "application/octet-stream") {
  return WorkFile{name, mime, QByteArray(size, 'x')};
}

QStringList storeNames(const WorkFileStore& store) {
  QStringList out;
  for (const auto& f : store.files()) out << f.fileName;
  return out;
}

}  // namespace

TEST(WorkFileStore, ClashesGetTheNextFreeNumberIgnoringCase) {
  struct Case {
    QStringList added;
    QStringList stored;
  };
  // The number goes before the last extension, or at the end when there is none, as with "notes"
  // and ".env". Each file keeps its own spelling: "report.XLSX" clashes with three earlier names
  // and becomes "report (4).XLSX".
  const Case cases[] = {
      {{"Report.xlsx", "Report.xlsx", "Report.xlsx", "report.XLSX"},
       {"Report.xlsx", "Report (2).xlsx", "Report (3).xlsx", "report (4).XLSX"}},
      {{"notes", "notes"}, {"notes", "notes (2)"}},
      {{".env", ".env"}, {".env", ".env (2)"}},
      // The number that is taken counts, not the number of clashes.
      {{"a.txt", "A (2).txt", "a.txt"}, {"a.txt", "A (2).txt", "a (3).txt"}},
  };
  for (const auto& c : cases) {
    WorkFileStore store;
    QStringList returned;
    // add may store the file under another name, so callers have to go on with the returned file
    // and not with the name they passed.
    for (const auto& n : c.added) returned << store.add(file(n)).fileName;
    EXPECT_EQ(returned, c.stored) << c.added.join(",").toStdString();
    EXPECT_EQ(storeNames(store), c.stored);
  }
}

TEST(WorkFileStore, ReplaceKeepsThePlaceAndDropsTheNote) {
  WorkFileStore store;
  QList<std::pair<QString, std::optional<QString>>> kept;
  // Set before the first add, so that kept records everything from the start.
  store.keepHook = [&](const WorkFile& f, const std::optional<QString>& note) { kept.append({f.fileName, note}); };
  store.add(file("a.csv"));
  store.add(file("b.csv"));
  store.setNote("A.CSV", "read it");
  ASSERT_EQ(store.noteOf("a.csv"), "read it");
  // The name clashes without regard to case, so this overwrites a.csv in place and takes the new
  // spelling. The old note described the old bytes and goes with them.
  const WorkFile again = store.add(WorkFile{"A.csv", "text/csv", "new"}, /*replace=*/true);
  EXPECT_EQ(again.fileName, "A.csv");
  EXPECT_EQ(storeNames(store), (QStringList{"A.csv", "b.csv"}));
  EXPECT_EQ(store.files()[0].bytes, "new");
  EXPECT_FALSE(store.noteOf("a.csv"));
  // Every add and every stored note reaches the vault; a refused note does not.
  store.setNote("a.csv", "   ");
  store.setNote("missing.csv", "text");
  // Three adds, counting the replacement, and one accepted note; the blank note and the note for a
  // missing file add nothing.
  ASSERT_EQ(kept.size(), 4);
  EXPECT_EQ(kept[2], (std::pair<QString, std::optional<QString>>{"a.csv", "read it"}));
  EXPECT_EQ(kept[3], (std::pair<QString, std::optional<QString>>{"A.csv", std::nullopt}));
}

TEST(WorkFileStore, VersionsTakeTheLowestFreeNumber) {
  // Only a "(vN)" right before the last extension counts as a version. Anything else belongs to
  // the stem and the file is version 1; a number too large for int is held at INT_MAX.
  EXPECT_EQ(WorkFileStore::versionParts("Tally (v3).xlsx").stem, "Tally");
  EXPECT_EQ(WorkFileStore::versionParts("Tally (v3).xlsx").version, 3);
  EXPECT_EQ(WorkFileStore::versionParts("Tally (v3).xlsx").extension, ".xlsx");
  EXPECT_EQ(WorkFileStore::versionParts("Tally (v3).final.xlsx").stem, "Tally (v3).final");
  EXPECT_EQ(WorkFileStore::versionParts("Tally (v3).final.xlsx").version, 1);
  EXPECT_EQ(WorkFileStore::versionParts("T (v99999999999999999999)").version, INT_MAX);

  WorkFileStore store;
  const WorkFile first = store.add(file("Tally.xlsx"));
  // The plain file counts as version 1, so the first new version is 2.
  const WorkFile v2 = store.addVersion(first, "two");
  EXPECT_EQ(v2.fileName, "Tally (v2).xlsx");
  EXPECT_EQ(v2.mimeType, first.mimeType);
  EXPECT_EQ(v2.bytes, "two");
  // Built from v2, yet the stem is still "Tally", so version marks do not pile up.
  EXPECT_EQ(store.addVersion(v2, "three").fileName, "Tally (v3).xlsx");
  // A name without a version means the newest one, even though a file with exactly that name is
  // stored; a name with a version gets that very file.
  EXPECT_EQ(store.find("tally.xlsx")->fileName, "Tally (v3).xlsx");
  EXPECT_EQ(store.find("Tally (v2).xlsx")->fileName, "Tally (v2).xlsx");
  store.remove("tally (v2).xlsx");
  // Removing v2 freed its number, so it is used again although v3 exists.
  EXPECT_EQ(store.addVersion(first, "again").fileName, "Tally (v2).xlsx");
  // Newest goes by version number here: v2 was added last, but v3 is still found.
  EXPECT_EQ(store.find("Tally.xlsx")->fileName, "Tally (v3).xlsx");
}

TEST(WorkFileStore, FindPrefersExactThenNewestPartialThenNewest) {
  WorkFileStore store;
  EXPECT_FALSE(store.find("anything"));
  EXPECT_FALSE(store.find(""));
  store.add(file("Pump log.csv"));
  store.add(file("pumps.xlsx"));
  store.add(file("notes.txt"));
  struct Case {
    QString name;
    QSet<QString> extensions;
    std::optional<QString> found;
  };
  // Extensions filter first, so "pumps.xlsx" limited to csv gives the only csv file. Then an exact
  // name wins, then the last added file whose name contains the asked text or is contained in it,
  // then the last added file. Only a filter that leaves nothing gives no result.
  const Case cases[] = {
      {"pump", {}, "pumps.xlsx"},
      {"pump", {"csv"}, "Pump log.csv"},
      {"  PUMP LOG.CSV ", {}, "Pump log.csv"},
      {"my pumps.xlsx please", {}, "pumps.xlsx"},  // a stored name inside the asked one
      {"nothing like it", {}, "notes.txt"},
      {"", {}, "notes.txt"},
      {"pumps.xlsx", {"csv"}, "Pump log.csv"},
      {"nothing like it", {"docx"}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto f = store.find(c.name, c.extensions);
    EXPECT_EQ(f ? std::optional<QString>(f->fileName) : std::nullopt, c.found) << c.name.toStdString();
  }
}

TEST(WorkFileStore, DescribeAndTheContextNoteBudget) {
  WorkFileStore store;
  EXPECT_EQ(store.describe(), "");
  EXPECT_FALSE(store.contextNote());
  store.add(file("zero.bin", 0));
  store.add(file("one.bin", 1));
  store.add(file("kb.bin", 1024));
  store.add(file("more.bin", 1025));
  // Sizes are rounded up to whole KB, so 1025 bytes show as 2 KB and only an empty file shows 0.
  EXPECT_EQ(store.describe(), "- zero.bin (0 KB)\n- one.bin (1 KB)\n- kb.bin (1 KB)\n- more.bin (2 KB)");

  store.setNote("one.bin", QString(10000, 'n'));
  const QString head =
      "Files in this chat (they are here: use them by name and never ask the user to attach them again):\n";
  const QString lead = "  Already read from it (no need to read it again): ";
  // One note shows at most 6000 of its characters, here out of 10000.
  EXPECT_EQ(*store.contextNote(), head + "- zero.bin (0 KB)\n- one.bin (1 KB)\n" + lead + QString(6000, 'n') +
                                      "\n- kb.bin (1 KB)\n- more.bin (2 KB)");

  // Notes fill the budget; once fewer than 200 characters are left, later notes are left
  // out while every file line still shows.
  WorkFileStore many;
  // Six notes of 6000 characters cannot all fit: the first two show whole, the third in part and
  // the rest not at all.
  for (int i = 0; i < 6; ++i) {
    many.add(file(QString("f%1.txt").arg(i)));
    many.setNote(QString("f%1.txt").arg(i), QString(6000, QChar(u'a' + i)));
  }
  const QString note = *many.contextNote();
  EXPECT_TRUE(note.contains(QString(6000, 'a')));
  EXPECT_TRUE(note.contains(QString(6000, 'b')));
  EXPECT_FALSE(note.contains(QString(6000, 'c')));  // cut to the room that was left
  EXPECT_TRUE(note.contains(QString(3000, 'c')));
  EXPECT_FALSE(note.contains(QString(10, 'd')));
  EXPECT_TRUE(note.endsWith("- f5.txt (1 KB)"));

  // The 200-character rule on the text written so far: at 15,801 characters (199 left)
  // the next note is left out, at 15,800 it shows.
  for (const int shorter : {0, 1}) {
    WorkFileStore edge;
    edge.add(file("a.txt"));
    edge.setNote("a.txt", QString(6000, 'a'));
    edge.add(file("b.txt"));
    edge.setNote("b.txt", QString(6000, 'b'));
    edge.add(file("c.txt"));
    const qsizetype line = QString("- a.txt (1 KB)\n").size();
    // The heading, the lines of a, b and c, and two full notes, each with its lead and a line
    // break. The three lines are equally long because the names are.
    const qsizetype soFar = head.size() + 3 * line + 2 * (lead.size() + 6001);
    // The length is worked out backwards so that the text, with c's note and d's line already in
    // it, is 15801 characters long, or 15800 when shorter is 1.
    edge.setNote("c.txt", QString(15801 - soFar - lead.size() - 1 - line - shorter, 'c'));
    edge.add(file("d.txt"));
    edge.setNote("d.txt", "shown");
    EXPECT_EQ(edge.contextNote()->contains("shown"), shorter == 1);
    EXPECT_TRUE(edge.contextNote()->contains("- d.txt (1 KB)"));
  }
}

TEST(WorkFileStore, PhotosClearAndRestore) {
  WorkFileStore store;
  EXPECT_TRUE(store.photosAllRead());
  store.add(file("doc.pdf"));
  EXPECT_TRUE(store.photosAllRead());
  // This one is a photo by its type alone, as the name has no extension; p.HEIC is one by its
  // extension alone.
  store.add(file("scan", 3, "image/png"));
  store.add(file("p.HEIC"));
  EXPECT_FALSE(store.photosAllRead());
  store.setNote("scan", "{}");
  // A single unread photo is enough to keep the answer false.
  EXPECT_FALSE(store.photosAllRead());
  store.setNote("p.heic", "{}");
  EXPECT_TRUE(store.photosAllRead());

  store.markMade("Made.xlsx");
  store.setReading("data:scan", Json());
  store.clear();
  EXPECT_TRUE(store.isEmpty());
  EXPECT_FALSE(store.noteOf("scan"));
  EXPECT_FALSE(store.reading("data:scan"));
  // The record of made files outlives clear, while files, notes and readings do not.
  EXPECT_TRUE(store.wasMade("made.XLSX"));

  int hooks = 0;
  store.keepHook = [&](const WorkFile&, const std::optional<QString>&) { ++hooks; };
  // restore brings a file and its note back under the given name without calling the hook, so
  // loading saved files does not save them again.
  store.restore(file("Saved (2).csv"), QString("was read"));
  EXPECT_EQ(storeNames(store), QStringList{"Saved (2).csv"});
  EXPECT_EQ(store.noteOf("saved (2).csv"), "was read");
  EXPECT_EQ(hooks, 0);
}

TEST(WorkFileNames, SafeNamesMimeTypesAndPictureTypes) {
  struct NameCase {
    QString name, extension, safe;
  };
  // Characters not allowed in file names become spaces, a known ending is swapped for the wanted
  // one, and a name with nothing left gets a default. The stem is cut to 60 units and then
  // trimmed, so 55 letters and five spaces end as 55 letters.
  const NameCase names[] = {
      {"  Pump: report/March.pdf ", "xlsx", "Pump  report March.xlsx"},
      {"data.jsonl", "csv", "data.jsonl.csv"},
      {"   ", "xlsx", "Kestrove document.xlsx"},
      {"a.tar.gz", "pdf", "a.tar.pdf"},
      {"../../etc/passwd", "csv", ".. .. etc passwd.csv"},
      {"bell\x07\ttab", "docx", "bell  tab.docx"},
      {"***", "pdf", "Kestrove document.pdf"},
      {QString(70, 'w') + " tail", "csv", QString(60, 'w') + ".csv"},
      {QString(55, 'a') + "     bcdef", "csv", QString(55, 'a') + ".csv"},
  };
  for (const auto& c : names) EXPECT_EQ(_safeFileName(c.name, c.extension), c.safe) << c.name.toStdString();
  // A cut never splits a character that takes two code units.
  const QString emoji = QString(59, 'e') + QString::fromUtf8("\U0001F600") + "tail";
  EXPECT_EQ(_safeFileName(emoji, "csv"), QString(59, 'e') + ".csv");

  EXPECT_EQ(mimeTypeForName("A.XLSX"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(mimeTypeForName("x.tar.md"), "text/markdown");
  EXPECT_EQ(mimeTypeForName("macro.xlsm"), "application/vnd.ms-excel.sheet.macroEnabled.12");
  EXPECT_EQ(mimeTypeForName("photo.JPEG"), "image/jpeg");
  EXPECT_FALSE(mimeTypeForName("README"));
  // No type is given for heic, though the store counts such a file as a photo.
  EXPECT_FALSE(mimeTypeForName("x.heic"));

  using Type = std::pair<QString, QString>;
  EXPECT_EQ(imageTypeOf(QByteArray("\x89PNG\r\n", 6)), (Type{"png", "image/png"}));
  EXPECT_EQ(imageTypeOf("GIF89a"), (Type{"gif", "image/gif"}));
  EXPECT_EQ(imageTypeOf(QByteArray("RIFF1234WEBP", 12)), (Type{"webp", "image/webp"}));
  // The WEBP mark ends at byte 12, so 11 bytes cannot match. Whatever is not recognised, empty
  // data included, is taken as jpg.
  EXPECT_EQ(imageTypeOf(QByteArray("RIFF1234WEB", 11)), (Type{"jpg", "image/jpeg"}));
  EXPECT_EQ(imageTypeOf("GI"), (Type{"jpg", "image/jpeg"}));
  EXPECT_EQ(imageTypeOf(QByteArray()), (Type{"jpg", "image/jpeg"}));
}

TEST(WorkFileStore, TenThousandFilesStayConsistent) {
  WorkFileStore store;
  // Odd numbers add "same.txt" 5000 times; the first keeps the plain name, so the last is "same
  // (5000).txt".
  for (int i = 0; i < 10000; ++i) store.add(file(i % 2 ? "same.txt" : QString("f%1.txt").arg(i)));
  EXPECT_EQ(store.size(), 10000);
  EXPECT_EQ(store.files().last().fileName, "same (5000).txt");
  // The first file goes, which moves all the others up one place; lookups by name must still reach
  // the right files.
  store.remove("f0.txt");
  EXPECT_EQ(store.find("same (5000).txt")->fileName, "same (5000).txt");
  EXPECT_EQ(store.find("f9998.txt")->fileName, "f9998.txt");
  EXPECT_EQ(store.size(), 9999);
}
