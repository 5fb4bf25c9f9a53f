// The scripted AI stand-in, and the HTTP layer's streamed calls and client groups that the
// AI clients run on, against it.
#include "core/config/app_http.h"
#include "core/platform/connectivity.h"
#include "core/cloud/cloud_start.h"
#include "fakes/data_layer_env.h"
#include "support/ai_stand_in.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;
using Step = AiStandIn::Step;
using Reply = AiStandIn::Reply;

namespace {

class AiStandInTest : public ::testing::Test {
 protected:
  void SetUp() override { standIn.install(); }
  void TearDown() override { CloudStart::resetForTesting(); }

  AppHttpRequest request(const QString& path, bool token = true) {
    AppHttpRequest r;
    r.method = "POST";
    r.url = QUrl(standIn.origin() + path);
    r.body = "{}";
    if (token) r.headers = {{"Authorization", "Bearer fake-token-u1-1"}};
    return r;
  }
  // Opens a stream and reads it to its end: the pieces, or the failure's kind.
  struct Read {
    int status = 0;
    QList<QByteArray> pieces;
    std::optional<AppHttpError::Kind> failure;
  };
  static QCoro::Task<Read> readAll(AppHttpRequest r, AppHttpStream::Limits limits, Timers& timers) {
    Read out;
    try {
      auto opening = AppHttpStream::open(std::move(r), limits, timers);
      auto stream = co_await opening;
      out.status = stream->status();
      while (true) {
        auto next = stream->next();
        const QByteArray piece = co_await next;
        if (piece.isEmpty()) break;
        out.pieces << piece;
      }
    } catch (const AppHttpError& e) {
      out.failure = e.kind();
    }
    co_return out;
  }

  DataLayerEnv env;
  AiStandIn standIn;
};

}  // namespace

TEST_F(AiStandInTest, RulesMatchMethodPathAndQueryKeysAndTokensAreChecked) {
  standIn.on("POST", "/f", Reply::json(200, R"({"which":"turn"})"), {"turn"});
  standIn.on("POST", "/f", Reply::json(200, R"({"which":"plain"})"));
  standIn.on("GET", "/open", Reply::json(200, "{}"), {}, false);
  struct Case {
    QByteArray method;
    QString path;
    bool token;
    int status;
    QByteArray body;
  } cases[] = {
      {"POST", "/f?turn=t1&x=1", true, 200, R"({"which":"turn"})"},
      {"POST", "/f?x=1", true, 200, R"({"which":"plain"})"},
      {"POST", "/f", false, 401, {}},
      {"GET", "/f", true, 404, {}},
      {"GET", "/open", false, 200, "{}"},
  };
  for (const Case& c : cases) {
    AppHttpRequest r = request(c.path, c.token);
    r.method = c.method;
    const AppHttpAnswer a = loop::run(AppHttp::send(r, env.clock));
    EXPECT_EQ(a.status, c.status) << c.method.constData() << ' ' << c.path.toStdString();
    if (!c.body.isEmpty()) {
      EXPECT_EQ(a.body, c.body);
    }
  }
  ASSERT_EQ(standIn.requests.size(), 5);
  EXPECT_EQ(standIn.requests[0].uid, "u1");
  EXPECT_EQ(standIn.requests[0].queryKeys, QStringList({"turn", "x"}));
  EXPECT_EQ(standIn.requests[0].body, "{}");
  // The Auth emulator's unsigned tokens name their user too.
  const QByteArray payload =
      QByteArray(R"({"user_id":"emu-7"})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  AppHttpRequest jwt = request("/f");
  jwt.headers = {{"Authorization", "Bearer e30." + QString::fromLatin1(payload) + "."}};
  EXPECT_EQ(loop::run(AppHttp::send(jwt, env.clock)).status, 200);
  EXPECT_EQ(standIn.requests.last().uid, "emu-7");
}

TEST_F(AiStandInTest, StreamsComeInPiecesUnderEveryFraming) {
  for (auto framing : {AiStandIn::Framing::length, AiStandIn::Framing::chunked, AiStandIn::Framing::untilClose}) {
    AiStandIn own;  // a fresh server per framing: an until-close reply ends its connection
    Reply reply;
    reply.framing = framing;
    reply.headers = {{"Content-Type", "application/x-ndjson"}, {"X-Run", "r1"}};
    reply.steps = {Step::piece("one\n"), Step::pause(5), Step::piece("two\n"), Step::stall("g"),
                   Step::piece("three\n")};
    own.on("POST", "/s", reply);
    AppHttpRequest r = request("/s");
    r.url = QUrl(own.origin() + "/s");
    auto run = loop::start(readAll(r, {}, env.clock));
    ASSERT_TRUE(loop::until([&] { return own.stalled() == 1; }));
    EXPECT_FALSE(run->done());
    own.release("g");
    const Read read = run->get();
    EXPECT_EQ(read.status, 200);
    EXPECT_FALSE(read.failure.has_value());
    EXPECT_EQ(read.pieces.join(), "one\ntwo\nthree\n") << int(framing);
  }
}

// A streamed body comes as its reader takes it: a server sending 64 MiB to a reader that
// takes a piece now and then gets no further ahead of it than the connection holds (the
// kernel's buffers, some MiB on loopback), and the whole body still arrives in order.
TEST_F(AiStandInTest, AStreamHoldsItsServerBackToWhatItsReaderTakes) {
  QByteArray big(64 << 20, 'x');
  for (qsizetype i = 0; i < big.size(); i += 4096) big[i] = char('a' + (i / 4096) % 26);
  Reply reply;
  reply.framing = AiStandIn::Framing::chunked;
  reply.steps = {Step::piece(big)};
  standIn.on("POST", "/big", reply);
  const auto stream = loop::run(AppHttpStream::open(request("/big"), {}, env.clock));
  QByteArray taken;
  qint64 furthestAhead = 0;
  while (true) {
    const QByteArray piece = loop::run(stream->next(64 << 10));
    if (piece.isEmpty()) break;
    taken += piece;
    furthestAhead = std::max(furthestAhead, standIn.bytesOut - taken.size());
    loop::until([] { return false; }, 0);  // the loop turns: the server sends what it may
  }
  EXPECT_LT(furthestAhead, 16 << 20);
  EXPECT_TRUE(taken == big);
}

TEST_F(AiStandInTest, DropsSilenceAndClosedClientsEndAStreamWithTheirOwnFailure) {
  // A reset, a body cut short of its length and a chunked body cut before its last chunk
  // are drops.
  Reply reset;
  reset.steps = {Step::piece("data: 1\n\n"), Step::reset(), Step::piece("data: 2\n\n")};
  standIn.on("POST", "/reset", reset);
  Reply shortBody;
  shortBody.steps = {Step::piece("abc"), Step::close(), Step::piece("def")};  // says 6 bytes, sends 3
  standIn.on("POST", "/short", shortBody);
  Reply cutChunks = Reply::events({"data: 1\n\n"}).then(Step::close());
  standIn.on("POST", "/cut", cutChunks);
  for (const char* path : {"/reset", "/short", "/cut"}) {
    const Read read = loop::run(readAll(request(path), {}, env.clock));
    EXPECT_EQ(read.failure, AppHttpError::Kind::network) << path;
  }

  // A stall past the silence limit is a time-out, and its connection goes.
  standIn.on("POST", "/stall", Reply::events({": hi\n"}).then(Step::stall("never")));
  auto silent = loop::start(readAll(request("/stall"), {std::nullopt, 90s}, env.clock));
  ASSERT_TRUE(loop::until([&] { return standIn.stalled() == 1; }));
  env.clock.advance(89s);
  loop::until([] { return false; }, 0);
  EXPECT_FALSE(silent->done());
  // Past 90 s from the last byte, wherever the client read it.
  env.clock.advance(91s);
  EXPECT_EQ(silent->get().failure, AppHttpError::Kind::timeout);
  EXPECT_TRUE(loop::until([&] { return standIn.openConnections() == 0; }));

  // Closing the group ends its open stream at once; later clients of it are closed.
  HttpClientGroup group;
  AppHttpRequest r = request("/stall");
  r.client = group.newClient();
  auto held = loop::start(readAll(r, {}, env.clock));
  ASSERT_TRUE(loop::until([&] { return standIn.stalled() == 1; }));
  EXPECT_EQ(r.client->openCalls(), 1);
  group.closeAll();
  EXPECT_EQ(held->get().failure, AppHttpError::Kind::network);
  EXPECT_TRUE(loop::until([&] { return standIn.openConnections() == 0; }));
  const auto before = standIn.requests.size();
  AppHttpRequest late = request("/stall");
  late.client = group.newClient();
  EXPECT_TRUE(late.client->isClosed());
  EXPECT_THROW(loop::run(AppHttp::send(late, env.clock)), AppHttpError);
  EXPECT_EQ(standIn.requests.size(), before);  // nothing was sent
}

TEST_F(AiStandInTest, StopClosesEveryConnection) {
  standIn.on("POST", "/stall", Reply::events({"data: x\n"}).then(Step::stall("never")));
  auto a = loop::start(readAll(request("/stall"), {}, env.clock));
  auto b = loop::start(readAll(request("/stall"), {}, env.clock));
  ASSERT_TRUE(loop::until([&] { return standIn.openConnections() == 2 && standIn.stalled() == 2; }));
  standIn.stop();
  EXPECT_EQ(standIn.openConnections(), 0);
  EXPECT_TRUE(a->get().failure.has_value());
  EXPECT_TRUE(b->get().failure.has_value());
}

namespace {
class StandInConnectivity final : public Connectivity {
 public:
  bool isOnline() const override { return online; }
  void set(bool on) {
    online = on;
    notifyListeners(on);
  }
  bool online = true;
};
}  // namespace

TEST(ConnectivityListeners, EveryListenerHearsAndARemovedOneDoesNot) {
  StandInConnectivity c;
  QStringList heard;
  Connectivity::ListenerId second = 0;
  c.addListener([&](bool on) {
    heard << QString("first %1").arg(on);
    c.removeListener(second);  // removed before its turn: not called
  });
  second = c.addListener([&](bool on) { heard << QString("second %1").arg(on); });
  c.addListener([&](bool on) { heard << QString("third %1").arg(on); });
  c.set(false);
  EXPECT_EQ(heard, QStringList({"first 0", "third 0"}));
  EXPECT_EQ(c.listenerCount(), 2);
}
