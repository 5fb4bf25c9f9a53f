// The file-store tool and the photo reader over a store and a reader of the test's own, on
// the chat's real work files and the fake clock.

#include "agent/audit/work_files.h"
#include "agent/tools/app_tools.h"
#include "agent/tools/file_store_tools.h"
#include "agent/bridge/store_ports.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <coroutine>

using namespace std::chrono_literals;

namespace {

// Waits on the fake timers, so a reader can outlast its time limit.
struct FakeDelay {
  std::chrono::milliseconds delay;
  bool await_ready() const { return false; }
  void await_suspend(std::coroutine_handle<> h) const {
    Timers::instance().singleShot(delay, [h] { h.resume(); });
  }
  void await_resume() const {}
};

StoredFile stored(const QString& name, qint64 size, QByteArray bytes = "x", int* reads = nullptr) {
  StoredFile f;
  f.name = name;
  f.mimeType = QStringLiteral("text/plain");
  f.size = size;
  f.sizeText = QString::number(size) + QStringLiteral(" B");
  f.onDevice = true;
  f.bytes = [bytes, reads]() -> QCoro::Task<QByteArray> {
    if (reads) ++*reads;
    co_return bytes;
  };
  return f;
}

struct FileStoreTools : ::testing::Test {
  DataLayerEnv env;
  WorkFileStore work;
  std::vector<StoredFile> files;
  std::optional<std::size_t> bestByContent;
  std::vector<StoreHit> hits;
  std::optional<StoreError> failure;
  struct Added {
    QString name, mime, where;
    QByteArray bytes;
  };
  std::vector<Added> added;

  void SetUp() override {
    AppStorePorts& p = AppStorePorts::instance();
    p.list = [this]() -> QCoro::Task<StoreListing> {
      if (failure) throw *failure;
      co_return StoreListing{files, [this](const QString&) { return bestByContent; }};
    };
    p.search = [this](QString, int maxCount) -> QCoro::Task<std::vector<StoreHit>> {
      std::vector<StoreHit> out(hits.begin(), hits.begin() + std::min<std::size_t>(hits.size(), maxCount));
      co_return out;
    };
    p.add = [this](QString name, QByteArray bytes, QString mime, QString where) -> QCoro::Task<StoredFile> {
      added.push_back({name, mime, where, bytes});
      StoredFile f = stored(name, bytes.size());
      f.onDevice = where != QLatin1String("cloud");
      f.inCloud = where != QLatin1String("device");
      co_return f;
    };
  }
  void TearDown() override {
    AppStorePorts::instance() = AppStorePorts{};
    DocumentReader::resetForTesting();
  }
  // Runs a tool on the fake clock until it answers; the real-time guard only stops a hang.
  template <typename T>
  T drive(QCoro::Task<T> task) {
    auto state = std::make_shared<std::optional<T>>();
    auto run = [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> s) -> QCoro::Task<void> {
      s->emplace(co_await t);
    };
    auto running = run(std::move(task), state);
    QElapsedTimer guard;
    guard.start();
    while (!*state && guard.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      env.clock.advance(1s);
    }
    EXPECT_TRUE(state->has_value()) << "the tool never answered";
    return state->value_or(T());
  }
  Json myFiles(Json input) { return drive(MyFilesTool::run(std::move(input), &work)); }
};

}  // namespace

TEST_F(FileStoreTools, ListCountsTheWholeStoreAndShowsFiftyMatches) {
  for (int i = 0; i < 120; ++i)
    files.push_back(
        stored(i < 70 ? QStringLiteral("Pump log %1.txt").arg(i) : QStringLiteral("Tally %1.csv").arg(i), 10));
  files[0].date = QDateTime(QDate(2026, 2, 3), QTime(4, 5), Qt::LocalTime);
  files[0].inCloud = true;
  const Json out = myFiles(Json{{"query", " PUMP "}});
  EXPECT_EQ(out["total"], 120);
  ASSERT_EQ(out["files"].size(), 50u);
  EXPECT_EQ(
      out["files"][0],
      (Json{{"name", "Pump log 0.txt"}, {"size", "10 B"}, {"date", "2026-02-03"}, {"where", {"device", "cloud"}}}));
  EXPECT_FALSE(out["files"][1].contains("date"));
  // Any other action lists, and without a query every file matches.
  EXPECT_EQ(myFiles(Json{{"action", "tidy"}})["files"].size(), 50u);
  EXPECT_EQ(myFiles(Json{{"action", "list"}, {"file_name", "tally"}})["files"].size(), 50u);
}

TEST_F(FileStoreTools, SearchNamesHitsAndSaysWhenNothingMatches) {
  hits = {StoreHit{stored("Pump.pdf", 5), 2.5, "liner 6 in"}, StoreHit{stored("Notes.txt", 5), 1.2, ""}};
  const Json out = myFiles(Json{{"action", "search"}, {"query", "liner"}});
  EXPECT_EQ(out["matches"], (Json{{{"name", "Pump.pdf"}, {"snippet", "liner 6 in"}, {"where", {"device"}}},
                                  {{"name", "Notes.txt"}, {"where", {"device"}}}}));
  EXPECT_TRUE(out.contains("next"));
  hits.clear();
  const Json none = myFiles(Json{{"action", "search"}, {"query", "liner"}});
  EXPECT_EQ(none["note"], "Nothing in the Zephyl matches. Answer from the chat, or ask the user.");
  EXPECT_TRUE(none["matches"].empty());
}

TEST_F(FileStoreTools, OpenTakesANameMatchElseTheBestByContentAndReplacesTheWorkFile) {
  work.add(WorkFile{"Pump log.txt", "text/plain", "old"});
  files = {stored("Tally.csv", 3, "a,b"), stored("Pump log.txt", 3, "new")};
  EXPECT_EQ(myFiles(Json{{"action", "open"}, {"query", "pump"}})["opened"], "Pump log.txt");
  ASSERT_EQ(work.size(), 1);
  EXPECT_EQ(work.files()[0].bytes, "new");

  bestByContent = 0;  // no name holds "casing", the tally's text does
  EXPECT_EQ(myFiles(Json{{"action", "open"}, {"query", "casing"}})["opened"], "Tally.csv");
  EXPECT_EQ(work.size(), 2);

  files.clear();
  bestByContent.reset();
  EXPECT_EQ(myFiles(Json{{"action", "open"}, {"query", "casing"}}),
            (Json{{"error", "No file in the Zephyl matches \"casing\"."}}));
}

TEST_F(FileStoreTools, OpenRefusesAFileAboveTwentyMebibytes) {
  int reads = 0;
  files = {stored("Big survey.las", MyFilesTool::kMaxOpenBytes + 1, "x", &reads)};
  Json out = myFiles(Json{{"action", "open"}, {"query", "survey"}});
  EXPECT_TRUE(out.contains("error")) << out.dump();
  EXPECT_EQ(reads, 0) << "the bytes were read although the record is too large";
  // A record that understates its size is caught on the bytes themselves.
  files = {stored("Small survey.las", 10, QByteArray(MyFilesTool::kMaxOpenBytes + 1, 'x'), &reads)};
  out = myFiles(Json{{"action", "open"}, {"query", "survey"}});
  EXPECT_TRUE(out.contains("error")) << out.dump().substr(0, 200);
  EXPECT_TRUE(work.isEmpty());
  // Exactly at the cap still opens.
  files = {stored("Edge.las", MyFilesTool::kMaxOpenBytes, QByteArray(MyFilesTool::kMaxOpenBytes, 'x'))};
  EXPECT_EQ(myFiles(Json{{"action", "open"}, {"query", "edge"}})["opened"], "Edge.las");
}

TEST_F(FileStoreTools, SaveStoresAChatFileWhereAskedAndStoreFailuresKeepTheirCode) {
  EXPECT_EQ(myFiles(Json{{"action", "save"}, {"file_name", "Kill sheet.pdf"}}),
            (Json{{"error", "No such file in this chat."}}));
  work.add(WorkFile{"Kill sheet.pdf", "application/pdf", "%PDF"});
  EXPECT_EQ(myFiles(Json{{"action", "save"}, {"file_name", "Kill sheet.pdf"}, {"where", "cloud"}}),
            (Json{{"saved", "Kill sheet.pdf"}, {"on_device", false}, {"in_cloud", true}}));
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].mime, "application/pdf");
  EXPECT_EQ(added[0].bytes, "%PDF");

  failure = StoreError("unreachable", "Could not reach Zephyl.");
  EXPECT_EQ(myFiles(Json{{"action", "open"}, {"query", "x"}}),
            (Json{{"error", "Could not reach Zephyl."}, {"code", "unreachable"}}));
}

TEST_F(FileStoreTools, StoreContextKeepsScoredSnippetsWithinItsBoundsAndTime) {
  hits = {StoreHit{stored("A.txt", 1), 3.0, "choke line"}, StoreHit{stored("B.txt", 1), 0.5, "weak"},
          StoreHit{stored("C.txt", 1), 2.0, ""}};
  EXPECT_EQ(drive(MyFilesTool::storeContext("choke")), "[A.txt] choke line");
  hits = {StoreHit{stored("A.txt", 1), 3.0, QString(3001, 'y')}};
  EXPECT_EQ(drive(MyFilesTool::storeContext("y")).size(), 3000);
  AppStorePorts::instance().search = [](QString, int) -> QCoro::Task<std::vector<StoreHit>> {
    co_await FakeDelay{10s};
    co_return std::vector<StoreHit>{StoreHit{stored("Late.txt", 1), 9, "late"}};
  };
  EXPECT_EQ(drive(MyFilesTool::storeContext("late")), "");
}

// ---- photos

namespace {

struct Reads {
  std::vector<std::pair<QString, QString>> calls;  // MIME type, type or "table"
  QSet<QString> failing;                           // base64 payloads that fail
  std::chrono::seconds delay{0};
};

void installReader(Reads* reads, bool available = true) {
  DocumentReader& r = DocumentReader::instance();
  r.available = [available] { return available; };
  r.readKind = [reads](QString base64, QString mime, QString type) -> QCoro::Task<Json> {
    reads->calls.emplace_back(mime, type);
    if (reads->delay.count()) co_await FakeDelay{reads->delay};
    if (reads->failing.contains(base64)) throw std::runtime_error("blurred");
    co_return Json{{"rows", {{{"Pit", "1"}, {"bbl", "120"}}}},
                   {"of", json::toStd(QString::fromLatin1(QByteArray::fromBase64(base64.toLatin1())))}};
  };
  r.readTable = [reads](QString base64, QString mime, QString prompt) -> QCoro::Task<Json> {
    reads->calls.emplace_back(mime, QStringLiteral("table"));
    EXPECT_TRUE(
        prompt.startsWith("Extract the data on this page (photo, scan or PDF) into clean tables.\nReturn JSON only:"));
    if (reads->failing.contains(base64)) throw std::runtime_error("no table");
    co_return Json{{"sections",
                    {{{"heading", "Pits"},
                      {"table",
                       {{"headers", {"Pit", "bbl"}},
                        {"rows", Json::array({Json::array({"1", "120"}), Json::array({"2", "95"})})}}}}}}};
  };
}

QString b64(const char* text) { return QString::fromLatin1(QByteArray(text).toBase64()); }

}  // namespace

TEST_F(FileStoreTools, PhotosAreReadFourAtATimeAndNeverTwice) {
  Reads reads;
  installReader(&reads);
  for (int i = 1; i <= 6; ++i)
    work.add(WorkFile{QStringLiteral("p%1.jpg").arg(i), "image/jpeg", QByteArray("photo") + QByteArray::number(i)});
  work.add(WorkFile{"notes.pdf", "application/pdf", "%PDF"});
  Json out = drive(DocumentDataTool::run(Json{{"document_type", "mud_tank_diagram"}}, &work, std::nullopt));
  ASSERT_EQ(out["files"].size(), 4u) << out.dump();
  EXPECT_EQ(out["files"][0]["file"], "p3.jpg");
  EXPECT_EQ(out["status"], "extracted");
  EXPECT_FALSE(work.noteOf("p1.jpg"));
  EXPECT_TRUE(work.noteOf("p6.jpg"));
  // The next call takes the two left; once all are read, only the last photo is answered,
  // from its note, whatever type is asked for.
  out = drive(DocumentDataTool::run(Json{{"document_type", "mud_tank_diagram"}}, &work, std::nullopt));
  EXPECT_EQ(out["files"].size(), 2u);
  EXPECT_EQ(reads.calls.size(), 6u);
  out = drive(DocumentDataTool::run(Json{{"document_type", "table"}}, &work, std::nullopt));
  EXPECT_EQ(reads.calls.size(), 6u) << "a photo with a note went to the reader again";
  ASSERT_EQ(out["files"].size(), 1u);
  EXPECT_EQ(out["files"][0]["file"], "p6.jpg");
  EXPECT_EQ(out["files"][0]["read_before"], true);
}

TEST_F(FileStoreTools, ATableReadingGivesReferencesAndAFailureLeavesThePhotoUnread) {
  Reads reads;
  installReader(&reads);
  work.add(WorkFile{"pits.jpg", "application/octet-stream", "pits"});
  work.add(WorkFile{"strap.png", "image/png", "strap"});
  reads.failing = {b64("strap")};
  Json out = drive(DocumentDataTool::run(Json{{"document_type", "table"}}, &work, std::nullopt));
  ASSERT_EQ(reads.calls.size(), 2u);
  EXPECT_EQ(reads.calls[0].first, "image/jpeg");  // a photo stored without an image type
  EXPECT_EQ(reads.calls[1].first, "image/png");
  EXPECT_EQ(out["files"][1], (Json{{"file", "strap.png"}, {"error", "Could not read: no table"}}));
  ASSERT_TRUE(out.contains("tables")) << out.dump();
  EXPECT_EQ(out["tables"][0], "pits.jpg#t1: 2 rows; columns: Pit, bbl");
  EXPECT_NE(json::toQ(out["next_action"]).indexOf("values_from \"pits.jpg#t1:<column>\""), -1) << out["next_action"];
  EXPECT_FALSE(work.noteOf("strap.png"));
  reads.failing.clear();
  out = drive(DocumentDataTool::run(Json{{"document_type", "table"}}, &work, std::nullopt));
  ASSERT_EQ(out["files"].size(), 1u);
  EXPECT_EQ(out["files"][0]["file"], "strap.png");
  EXPECT_FALSE(out["files"][0].contains("error"));
}

TEST_F(FileStoreTools, AReaderPastItsTimeIsAnErrorEntry) {
  Reads reads;
  installReader(&reads);
  reads.delay = 46s;
  work.add(WorkFile{"pits.jpg", "image/jpeg", "pits"});
  const Json out = drive(DocumentDataTool::run(Json{}, &work, std::nullopt));
  EXPECT_EQ(reads.calls.at(0).second, "kill_sheet");  // the default type
  EXPECT_EQ(out["files"][0], (Json{{"file", "pits.jpg"}, {"error", "Could not read: timed out"}}));
  EXPECT_FALSE(work.noteOf("pits.jpg"));
}

TEST_F(FileStoreTools, WithoutAWorkPhotoTheLatestAttachedPictureIsRead) {
  Reads reads;
  installReader(&reads);
  work.add(WorkFile{"report.pdf", "application/pdf", "%PDF"});
  // A named file that is no photo takes the attached-picture path.
  EXPECT_EQ(drive(DocumentDataTool::run(Json{{"file_name", "report.pdf"}}, &work, std::nullopt)),
            (Json{{"error", "No image found in the conversation. Ask the user to attach one."}}));
  const ChatImage image{b64("sheet"), "image/png"};
  Json out =
      drive(DocumentDataTool::run(Json{{"file_name", "report.pdf"}, {"document_type", "well_data"}}, &work, image));
  EXPECT_EQ(out["status"], "extracted");
  EXPECT_EQ(out["data"]["of"], "sheet");
  ASSERT_EQ(reads.calls.size(), 1u);
  EXPECT_EQ(reads.calls[0], (std::pair<QString, QString>{"image/png", "well_data"}));
  reads.failing = {b64("sheet")};
  out = drive(DocumentDataTool::run(Json{}, &work, image));
  EXPECT_EQ(out["error"], "Extraction failed: blurred");
  EXPECT_TRUE(out.contains("fallback"));
}

TEST_F(FileStoreTools, WithoutTheReaderTheModelIsToldToReadItself) {
  Reads reads;
  installReader(&reads, false);
  work.add(WorkFile{"pits.jpg", "image/jpeg", "pits"});
  EXPECT_EQ(drive(DocumentDataTool::run(Json{}, &work, std::nullopt)),
            (Json{{"error", "Vision extraction is not available. Read the photos yourself, row by row."}}));
  WorkFileStore empty;
  const Json out = drive(DocumentDataTool::run(Json{}, &empty, ChatImage{b64("x"), "image/jpeg"}));
  EXPECT_TRUE(json::textOr(out, "error").startsWith("Vision extraction is not available. Falling back")) << out.dump();
  EXPECT_TRUE(reads.calls.empty());
}
