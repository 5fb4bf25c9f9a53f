#include "agent/audit/work_files.h"

#include "core/utils/json.h"

#include <gtest/gtest.h>

namespace {

QString tallyNote(const QString& length, bool withHeader = true) {
  Json rows = Json::array();
  for (int i = 1; i <= 10; ++i)
    rows.push_back(Json::array({std::to_string(i), (i == 4 ? length : QString("30")).toStdString()}));
  Json table = Json{{"rows", rows}};
  if (withHeader) table["headers"] = Json::array({"No.", "Length"});
  return QString::fromStdString(table.dump());
}

QByteArray tallyCsv() {
  QString csv = "No.,Length\n";
  for (int i = 1; i <= 10; ++i) csv += QString("%1,30\n").arg(i);
  return csv.toUtf8();
}

}  // namespace

TEST(CompareStore, OnlyReadPhotosWithHeadersAndNamedFilesLead) {
  WorkFileStore store;
  store.add(WorkFile{"tally.csv", "text/csv", tallyCsv()});
  store.add(WorkFile{"p1.jpg", "image/jpeg", "JPG"});
  // An unread photo, and one whose table has no header, bring no table.
  EXPECT_TRUE(FileTools::compareStore(store, {"p1.jpg"}, {}).isEmpty());
  store.setNote("p1.jpg", tallyNote("31", /*withHeader=*/false));
  EXPECT_TRUE(FileTools::compareStore(store, {"p1.jpg"}, {}).isEmpty());

  store.setNote("p1.jpg", tallyNote("31"));
  const QStringList found = FileTools::compareStore(store, {"p1.jpg"}, {});
  ASSERT_FALSE(found.isEmpty());
  EXPECT_TRUE(found.first().contains("31")) << found.join("\n").toStdString();
  // Nothing leads: nothing is compared; a leading name must be a stored name as it is.
  EXPECT_TRUE(FileTools::compareStore(store, {}, {}).isEmpty());
  EXPECT_TRUE(FileTools::compareStore(store, {"missing.csv"}, {}).isEmpty());
  EXPECT_TRUE(FileTools::compareStore(store, {"P1.JPG"}, {}).isEmpty());
}

TEST(CheckData, RowsAsWrittenAndTheCleanNote) {
  WorkFileStore store;
  EXPECT_EQ(FileTools::checkData(Json{{"rows", Json::array()}}, store),
            R"({"data_check":[],"note":"Nothing wrong found in these rows."})");
  EXPECT_EQ(FileTools::checkData(Json{{"rows", Json{{"a", 1}}}}, store),
            R"({"data_check":[],"note":"Nothing wrong found in these rows."})");
  EXPECT_EQ(FileTools::checkData(Json::array({1, 2}), store),
            R"({"data_check":[],"note":"Nothing wrong found in these rows."})");
  // The page's rows are compared with the chat's files.
  store.add(WorkFile{"tally.csv", "text/csv", tallyCsv()});
  Json rows = Json::array({Json::array({"No.", "Length"})});
  for (int i = 1; i <= 10; ++i) rows.push_back(Json::array({i, i == 7 ? 31 : 30}));
  rows.push_back(Json{{"No.", 11}});
  const auto answer = json::parse(FileTools::checkData(Json{{"rows", rows}}, store));
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["data_check"], Json::array({"No. 7: length 31 in the page but 30 in tally.csv."}));
  EXPECT_FALSE(answer->contains("note"));
}
