// Early uploads of a draft's attachments to the engine (the stand-in's /engine/v1/files).
#include "core/ai/aichat_engine.h"
#include "core/ai/aichat_link.h"
#include "core/ai/engine_early_uploads.h"
#include "core/config/app_http.h"
#include "core/cloud/cloud_start.h"
#include "fakes/data_layer_env.h"
#include "support/ai_stand_in.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;
using Reply = AiStandIn::Reply;

namespace {

// Fixture that wires an EngineEarlyUploads to a scripted engine server and the fake clock. Members
// are built in the order they are declared and destroyed in reverse. `uploads` takes callbacks
// that reach into engine, inChat, counted and deleted, so it must stay the last member.
class EarlyUploadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standIn.install();
    ASSERT_TRUE(AiChatEndpoints::setBaseUrlForTesting(standIn.origin() + "/engine"));
    // Ids count up per POST over the whole test: the first answer is {"file":{"id":"ef-1"}}, the
    // second holds ef-2. An expected "ef-1" thus also says which upload it came from.
    standIn.on("POST", "/engine/v1/files", [this](const AiStandIn::Request&) {
      return Reply::json(200, QByteArray(R"({"file":{"id":"ef-)") + QByteArray::number(++uploaded) + "\"}}");
    });
    standIn.on("DELETE", "/engine/v1/files/*", Reply::json(200, "{}"));
  }
  void TearDown() override {
    AiChatEndpoints::setBaseUrlForTesting({});
    CloudStart::resetForTesting();
  }
  // The prefix decides what is counted: "/engine/v1/files/" with its last slash needs an id after
  // it, while the form without the slash matches uploads as well.
  int requests(const QByteArray& method, const QString& prefix) const {
    int n = 0;
    for (const auto& r : standIn.requests) n += r.method == method && r.rawPath.startsWith(prefix);
    return n;
  }
  // The last member, the file's text, stays unset, so an upload has to be made from the base64
  // bytes.
  static AttachedFile file(const QString& id, const QString& name, const QByteArray& bytes) {
    return {id, name, "application/pdf", QString::fromLatin1(bytes.toBase64()), std::nullopt};
  }

  DataLayerEnv env;
  AiStandIn standIn;
  int uploaded = 0;
  int deleted = 0;  // deletions that have finished (none may be left running at the end)
  AiChatEngine engine{[]() -> QCoro::Task<QString> { co_return QStringLiteral("fake-token-u1-1"); }, &env.clock};
  QMap<QString, QString> inChat;  // what the chat's link already has
  QStringList counted;
  // The coroutine callbacks take `key` and `id` by value: the copies live in the coroutine frame
  // and stay valid when it suspends.
  EngineEarlyUploads uploads{
      [this](EngineUpload r, std::shared_ptr<HttpClient> c, std::function<void(qint64, qint64)> p) {
        return engine.uploadFile(r.bytes, c, r.mimeType, r.name, p);
      },
      [] { return HttpClient::make(); },
      [this](QString key) -> QCoro::Task<std::optional<QString>> {
        if (inChat.contains(key)) co_return inChat.value(key);
        co_return std::nullopt;
      },
      [this](QString id) -> QCoro::Task<void> {
        auto deleting = engine.deleteFile(id);
        co_await deleting;
        // Reached after the awaited deletion has returned, so a test waiting for `deleted` knows
        // that the request is over, not just sent. A deletion that throws is not counted.
        ++deleted;
      },
      [this](const QString& name, int) { counted << name; },
      env.clock};
};

}  // namespace

TEST_F(EarlyUploadsTest, ASendWithinTwoSecondsUploadsOnceAtSendTime) {
  const AttachedFile a = file("a1", "plan.pdf", "%PDF-1.7 plan");
  uploads.want(a);
  // One second is short of the two-second delay, so no early upload has begun and idsFor has to
  // send the file itself.
  env.clock.advance(1s);
  auto link = std::make_shared<QMap<QString, QString>>();
  EXPECT_EQ(loop::run(uploads.idsFor({a}, link)), QStringList({"ef-1"}));
  EXPECT_EQ(requests("POST", "/engine/v1/files"), 1);
  // idsFor also records the new id in the map it was given, under the fingerprint of name and
  // bytes.
  EXPECT_EQ(link->value(AiChatTurn::fingerprint("plan.pdf", "%PDF-1.7 plan")), "ef-1");
  EXPECT_EQ(uploads.progressOf(a), FileProgress::done());
  uploads.handedOver();
  env.clock.advance(5s);  // the delay was cancelled: nothing more
  // A condition that never holds, with a zero limit: the loop gets a turn, so an upload started by
  // the clock would show in the count below.
  loop::until([] { return false; }, 0);
  EXPECT_EQ(requests("POST", "/engine/v1/files"), 1);
  EXPECT_EQ(uploads.uploads(), 0);
  // An upload made at send time is not counted as an early one; compare the two counters in the
  // next test.
  EXPECT_TRUE(counted.isEmpty());
}

TEST_F(EarlyUploadsTest, AfterWaitingTheSendUsesTheEarlyUpload) {
  const AttachedFile a = file("a1", "plan.pdf", "%PDF-1.7 plan");
  const AttachedFile same = file("a2", "copy.pdf", "%PDF-1.7 plan");  // the same bytes, another name: another key
  uploads.want(a);
  uploads.want(same);
  // The clock stood still between the two calls of want, so one step of 2 s ends both delays.
  env.clock.advance(2s);
  ASSERT_TRUE(loop::until([&] {
    return uploads.progressOf(a) == FileProgress::done() && uploads.progressOf(same) == FileProgress::done();
  }));
  EXPECT_EQ(requests("POST", "/engine/v1/files"), 2);
  EXPECT_EQ(loop::run(uploads.idsFor({a, same}, nullptr)).size(), 2);
  EXPECT_EQ(requests("POST", "/engine/v1/files"), 2);  // no second request
  EXPECT_EQ(counted.count("vz_engine_early_upload"), 2);
  EXPECT_EQ(counted.count("vz_engine_early_upload_used"), 2);
}

TEST_F(EarlyUploadsTest, FilesInTheChatRemovalsAndTextOnlyAttachments) {
  const AttachedFile known = file("k", "known.pdf", "%PDF known");
  // The key must be built from the same name and bytes as the attachment, or the lookup misses and
  // the file is uploaded again.
  inChat.insert(AiChatTurn::fingerprint("known.pdf", "%PDF known"), "ef-old");
  uploads.want(known);
  env.clock.advance(2s);
  ASSERT_TRUE(loop::until([&] { return uploads.progressOf(known) == FileProgress::done(); }));
  EXPECT_EQ(loop::run(uploads.idsFor({known}, nullptr)), QStringList({"ef-old"}));
  EXPECT_EQ(requests("POST", "/engine/v1/files"), 0);

  // Removed after its early upload: the engine copy goes. Removed while waiting: nothing is sent.
  const AttachedFile done = file("d", "done.pdf", "%PDF done");
  const AttachedFile waiting = file("w", "wait.pdf", "%PDF wait");
  uploads.want(done);
  env.clock.advance(2s);
  ASSERT_TRUE(loop::until([&] { return uploads.progressOf(done) == FileProgress::done(); }));
  // The clock does not move between this want and its removal, so the delay is still running when
  // it is cancelled.
  uploads.want(waiting);
  uploads.remove(done);
  uploads.remove(waiting);
  ASSERT_TRUE(loop::until([&] { return deleted == 1; }));
  EXPECT_EQ(requests("DELETE", "/engine/v1/files/"), 1);
  env.clock.advance(5s);
  loop::until([] { return false; }, 0);
  // The single POST is that of done.pdf; the 5 s step went past the delay wait.pdf would have had.
  EXPECT_EQ(requests("POST", "/engine/v1/files"), 1);
  EXPECT_FALSE(uploads.progressOf(waiting).has_value());

  // The data cannot be decoded as base64, so the text is sent in its place, with the name and type
  // changed to match.
  const auto notes = engineUploadOf({"n", "notes", "application/pdf", "not base64 !", QString("Mud weight 10.5 ppg")});
  ASSERT_TRUE(notes.has_value());
  EXPECT_EQ(notes->name, "notes.txt");
  EXPECT_EQ(notes->mimeType, "text/plain");
  EXPECT_EQ(notes->bytes, "Mud weight 10.5 ppg");
  // Blank text does not count as a substitute, which leaves nothing to upload.
  EXPECT_FALSE(engineUploadOf({"x", "x.pdf", "application/pdf", "not base64 !", QString("  ")}).has_value());
}
