// Model-input files through the stand-in's "aiFiles", and the token counts of a reply.
#include "core/ai/ai_files_client.h"
#include "core/cloud/cloud_start.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "support/ai_stand_in.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using Reply = AiStandIn::Reply;

namespace {
void runVoid(QCoro::Task<void> task) { loop::startVoid(std::move(task))->get(); }

// The files client is a process-wide singleton, so it is reset on both sides of each test;
// otherwise ids owed by one test would show up in the next.
class AiFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standIn.install();
    standIn.serveAiFiles();
    files().resetForTesting();
    files().setTimers(&env.clock);
  }
  void TearDown() override {
    files().resetForTesting();
    // The clock belongs to this fixture and dies with it, while the singleton lives on and would
    // keep a dangling pointer.
    files().setTimers(nullptr);
    CloudStart::resetForTesting();
  }
  static AiFilesClient& files() { return AiFilesClient::instance(); }
  DataLayerEnv env;
  AiStandIn standIn;
};
}  // namespace

TEST_F(AiFilesTest, UploadsUpToTwentyMebibytesAndDownloadsBackSafely) {
  EXPECT_FALSE(loop::run(files().upload("a.pdf", "QUJD")).has_value());  // signed out: nothing sent
  EXPECT_TRUE(standIn.requests.isEmpty());
  env.signIn("u1");
  // Base64 carries 3 bytes in 4 characters. 27962028 characters decode to 20971521 bytes, one more
  // than 20 MiB; the 27962027 below end in a group of three, which gives 2 bytes, and come to
  // exactly 20971520.
  EXPECT_FALSE(loop::run(files().upload("big.pdf", QString(27962028, u'A'))).has_value());
  EXPECT_TRUE(standIn.requests.isEmpty());
  const auto id = loop::run(files().upload("edge.pdf", QString(27962027, u'A')));
  ASSERT_TRUE(id.has_value());
  // An uploaded id is owed until it is downloaded or cleaned up.
  EXPECT_EQ(files().owed(), QSet<QString>{*id});

  const auto small = loop::run(files().upload("../../a.pdf", "JVBERi0=")).value();
  // The name is changed in the store, so it is the download that must drop the folders and the
  // control character.
  standIn.files["u1"][small]["name"] = "../../etc/\x07passwd.pdf";
  const auto back = loop::run(files().download(small));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->bytes, "%PDF-");
  EXPECT_EQ(back->name, "passwd.pdf");
  EXPECT_EQ(back->mimeType, "application/pdf");
  // A successful download settles its own id only; the edge file stays owed for cleanup() to
  // delete.
  EXPECT_FALSE(files().owed().contains(small));
  // No name or type: the id and a plain type; Base64 that does not decode: none.
  standIn.files["u1"][small] = QJsonObject{{"base64", "JVBERi0="}};
  const auto bare = loop::run(files().download(small));
  EXPECT_EQ(bare->name, small + ".bin");
  EXPECT_EQ(bare->mimeType, "application/octet-stream");
  standIn.files["u1"][small] = QJsonObject{{"base64", "JVB!ERi0="}};
  EXPECT_FALSE(loop::run(files().download(small)).has_value());
  EXPECT_FALSE(loop::run(files().download("file_missing")).has_value());

  runVoid(files().cleanup());
  EXPECT_TRUE(files().owed().isEmpty());
  EXPECT_FALSE(standIn.files["u1"].contains(*id));
  runVoid(files().cleanup());  // nothing owed: still asks, with the action only
  EXPECT_EQ(standIn.requests.last().body, R"({"action":"cleanup"})");
}

TEST(StreamUsage, CountsFromTheReplysEvents) {
  StreamUsage u;
  u.addEvent(Json::parse(
      R"({"type":"message_start","message":{"usage":{"input_tokens":10,"cache_read_input_tokens":90,"cache_creation_input_tokens":0}}})"));
  // Input is the sum of fresh and cached tokens, 10 + 90 + 0, and the cached part is also kept
  // apart.
  EXPECT_EQ(u.input, 100);
  EXPECT_EQ(u.cacheRead, 90);
  EXPECT_TRUE(u.inputSeen);
  u.addEvent(Json::parse(R"({"type":"message_delta","usage":{"output_tokens":25,"input_tokens":7}})"));
  EXPECT_EQ(u.output, 25);
  EXPECT_EQ(u.input, 100);  // input counted once
  StreamUsage late;
  // With no message_start before it, the delta's input count is taken. The fraction is cut off,
  // not rounded: 3.9 gives 3.
  late.addEvent(Json::parse(R"({"type":"message_delta","usage":{"output_tokens":3.9,"input_tokens":4}})"));
  EXPECT_EQ(late.output, 3);
  EXPECT_EQ(late.input, 4);
  // Counts are held between 0 and 2^53, up to which a double represents every whole number
  // exactly. Text, NaN and a missing key count as 0.
  const std::pair<Json, qint64> numbers[] = {{Json{{"n", 1e300}}, qint64(1) << 53},
                                             {Json{{"n", -5}}, 0},
                                             {Json{{"n", std::nan("")}}, 0},
                                             {Json{{"n", "12"}}, 0},
                                             {Json::object(), 0}};
  for (const auto& [o, n] : numbers) EXPECT_EQ(StreamUsage::number(o, "n"), n) << o.dump();
}
