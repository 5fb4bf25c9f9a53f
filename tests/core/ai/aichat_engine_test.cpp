// The AI chat engine's client and its resumable event streams, against the scripted
// stand-in serving the engine under /engine.
#include "core/ai/ai_errors.h"
#include "core/ai/aichat_engine.h"
#include "core/config/app_http.h"
#include "core/cloud/cloud_start.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "support/ai_stand_in.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <random>

using namespace std::chrono_literals;
using Reply = AiStandIn::Reply;
using Step = AiStandIn::Step;

namespace {

void runEngineVoid(QCoro::Task<void> task, int seconds = 20) { loop::startVoid(std::move(task))->get(seconds); }

QByteArray event(const Json& e) { return "data: " + QByteArray::fromStdString(e.dump()) + "\n\n"; }
QByteArray seqEvent(int seq, const char* type, Json more = Json::object()) {
  more["seq"] = seq;
  more["type"] = type;
  return event(more);
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standIn.install();
    ASSERT_TRUE(AiChatEndpoints::setBaseUrlForTesting(standIn.origin() + "/engine//"));
  }
  void TearDown() override {
    AiChatEndpoints::setBaseUrlForTesting({});
    AiChatEndpoints::setFileHostsForTesting({});
    CloudStart::resetForTesting();
  }
  DataLayerEnv env;  // before the engine, which keeps its clock
  AiChatEngine engine{[]() -> QCoro::Task<QString> { co_return QStringLiteral("fake-token-u1-1"); }, &env.clock};

  // Runs a turn, keeping its events' types and sequence numbers.
  struct Run {
    QStringList events;  // "seq:type"
    std::exception_ptr failure;
    bool done = false;
  };
  std::shared_ptr<Run> start(AiChatEngine::Turn turn, std::function<bool(const Json&)> more = {}) {
    auto run = std::make_shared<Run>();
    auto body = [](AiChatEngine* engine, AiChatEngine::Turn turn, std::shared_ptr<Run> run,
                   std::function<bool(const Json&)> more) -> QCoro::Task<void> {
      try {
        auto sending = engine->send(std::move(turn), [run, more](const Json& e) {
          run->events << QString("%1:%2").arg(json::wholeOr(e, "seq", 0)).arg(json::textOr(e, "type"));
          return more ? more(e) : true;
        });
        co_await sending;
      } catch (...) {
        run->failure = std::current_exception();
      }
      run->done = true;
    };
    body(&engine, std::move(turn), run, std::move(more));
    return run;
  }
  static AiChatEngine::Turn turn(const QString& chat = "c1") {
    AiChatEngine::Turn t;
    t.chatId = chat;
    t.mode = "deep";
    t.text = "Plan the kill";
    return t;
  }
  // Lets the loopback traffic run for a moment of real time.
  static void pump(int ms = 15) {
    QDeadlineTimer d(ms);
    while (!d.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  // Moves the fake clock on by `step` until `done` holds, letting the traffic run between.
  bool advanceUntil(const std::function<bool()>& done, std::chrono::milliseconds step, int maxSteps) {
    for (int i = 0; i < maxSteps; ++i) {
      if (done()) return true;
      env.clock.advance(step);
      pump();
    }
    return done();
  }
  int requestsTo(const QString& prefix) const {
    int n = 0;
    for (const auto& r : standIn.requests) n += r.rawPath.startsWith(prefix);
    return n;
  }
  template <typename F>
  static QString failure(F&& f) {
    try {
      f();
    } catch (const AiChatEngineException& e) {
      return e.text();
    } catch (const AppHttpError& e) {
      return QString("http %1").arg(int(e.kind()));
    } catch (const AiFormatError& e) {
      return "format";
    }
    return "none";
  }

  AiStandIn standIn;
};

}  // namespace

TEST(AiChatEngineErrors, StatusesAndBodiesGiveTheirCodes) {
  struct Case {
    int status;
    QByteArray body;
    QString text;
    bool retryable;
  } cases[] = {
      {404, R"({"error":{"code":"file_gone","message":"gone"}})", "AI chat engine: file_gone (404) gone", false},
      {404, "not here", "AI chat engine: not_found (404) ", false},
      {401, "{}", "AI chat engine: unauthorized (401) ", false},
      {400, R"({"error":{"code":"bad_request"}})", "AI chat engine: bad_request (400) ", false},
      {408, "", "AI chat engine: internal (408) ", true},
      {503, R"({"error":"text only"})", "AI chat engine: internal (503) ", true},
  };
  for (const Case& c : cases) {
    const auto e = AiChatEngineException::fromResponse(c.status, c.body);
    EXPECT_EQ(e.text(), c.text) << c.status;
    EXPECT_EQ(e.retryable(), c.retryable) << c.status;
  }
  const auto fromEvent =
      AiChatEngineException::fromEvent(Json::parse(R"({"type":"error","code":"overloaded","retryable":true})"));
  EXPECT_EQ(fromEvent.text(), "AI chat engine: overloaded (0) ");
  EXPECT_TRUE(fromEvent.retryable());
}

TEST_F(EngineTest, JsonCallsAndIdsAsOneSegment) {
  standIn.on("POST", "/engine/v1/chats", Reply::json(200, R"({"chat":{"id":"chat-9"}})"));
  EXPECT_EQ(loop::run(engine.createChat("deep")), "chat-9");
  EXPECT_EQ(standIn.requests.last().rawPath, "/engine/v1/chats");  // one "/" after the base
  EXPECT_EQ(standIn.requests.last().body, R"({"mode":"deep","client":"kestrove"})");
  EXPECT_EQ(standIn.requests.last().headers.value("authorization"), "Bearer fake-token-u1-1");
  standIn.clearRules();
  standIn.on("POST", "/engine/v1/chats", Reply::json(200, "[1]"));
  EXPECT_EQ(failure([&] { loop::run(engine.createChat("deep")); }), "AI chat engine: internal (0) No chat id");

  // A run id that tries to climb out of its path stays one segment.
  standIn.on("POST", "/engine/v1/runs/*", Reply::json(200, "{}"));
  runEngineVoid(engine.stop("x/../../chats/c1"));
  EXPECT_EQ(standIn.requests.last().rawPath, "/engine/v1/runs/x%2F..%2F..%2Fchats%2Fc1/stop");
  const auto before = standIn.requests.size();
  runEngineVoid(engine.stop(".."));  // refused before anything is sent, and stop never fails
  EXPECT_EQ(standIn.requests.size(), before);

  standIn.on("DELETE", "/engine/v1/chats/*", [](const AiStandIn::Request& r) {
    if (r.rawPath.endsWith("gone")) return Reply::json(404, "no such chat");
    return Reply::json(200, "");  // an empty body is no JSON
  });
  EXPECT_TRUE(loop::run(engine.deleteChat("gone")));
  EXPECT_FALSE(loop::run(engine.deleteChat("c 1")));
  EXPECT_EQ(standIn.requests.last().rawPath, "/engine/v1/chats/c%201");
  standIn.on("POST", "/engine/v1/messages/*", Reply::json(200, "{}"));
  runEngineVoid(engine.rate("m1", 0));
  EXPECT_EQ(standIn.requests.last().body, R"({"rating":-1})");
  standIn.clearRules();
  standIn.on("POST", "/engine/v1/runs/r1/app-result", Reply::json(200, R"({"ok":true})"));
  EXPECT_TRUE(loop::run(engine.appResult("r1", "t1", Json::object())));
}

TEST_F(EngineTest, DownloadsOnlyFromTheEnginesHostsWithinTheirLimits) {
  standIn.on("GET", "/engine/files/a.pdf", Reply::json(200, "%PDF-1.7"), {}, false);
  standIn.on("GET", "/engine/files/moved", Reply{302, {{"Location", "http://169.254.169.254/"}}, {}}, {}, false);
  Reply huge;
  huge.framing = AiStandIn::Framing::chunked;
  for (int i = 0; i < 65; ++i) huge.steps << Step::piece(QByteArray(1 << 20, 'x'));
  standIn.on("GET", "/engine/files/huge", huge, {}, false);
  EXPECT_EQ(loop::run(engine.download(QUrl(standIn.origin() + "/engine/files/a.pdf"))), "%PDF-1.7");
  for (const char* refused :
       {"file:///etc/passwd", "qrc:/kestrove/theme/check_on_light.svg", "http://169.254.169.254/latest/meta-data",
        "https://elsewhere.example/a.pdf", "http://127.0.0.1:9/engine/files/a.pdf"})
    EXPECT_FALSE(AiChatEngine::allowsDownload(QUrl(refused))) << refused;
  EXPECT_EQ(failure([&] { loop::run(engine.download(QUrl("file:///etc/passwd"))); }),
            QString("http %1").arg(int(AppHttpError::Kind::refused)));
  EXPECT_EQ(failure([&] { loop::run(engine.download(QUrl(standIn.origin() + "/engine/files/moved"))); }),
            "AI chat engine: internal (302) ");  // no redirect is followed
  EXPECT_EQ(failure([&] { loop::run(engine.download(QUrl(standIn.origin() + "/engine/files/huge")), 60); }),
            QString("http %1").arg(int(AppHttpError::Kind::tooLarge)));
  AiChatEndpoints::setFileHostsForTesting({"files.kestrove.example"});
  EXPECT_TRUE(AiChatEngine::allowsDownload(QUrl("https://files.kestrove.example/a.pdf")));
  EXPECT_FALSE(AiChatEngine::allowsDownload(QUrl("http://files.kestrove.example/a.pdf")));
  // The base itself: https, or loopback http in emulator mode only.
  EXPECT_FALSE(AiChatEndpoints::setBaseUrlForTesting("http://engine.example"));
  EXPECT_TRUE(AiChatEndpoints::setBaseUrlForTesting("https://engine.example/"));
  EXPECT_EQ(AiChatEngine::address({"v1", "chats"}).toString(), "https://engine.example/v1/chats");
}

TEST(EngineStreamParser, BlocksDataLinesAndSplits) {
  struct Case {
    QByteArray body;
    QList<Json> events;
  } cases[] = {
      {"data: {\"seq\":1,\"type\":\"run\",\"runId\":\"r1\"}\n\n",
       {Json::parse(R"({"seq":1,"type":"run","runId":"r1"})")}},
      {"data:{\"seq\":1,\"type\":\"run\",\"runId\":\"r1\"}\n\n",
       {Json::parse(R"({"seq":1,"type":"run","runId":"r1"})")}},
      {"data: {\"a\":\ndata: 1}\n\n", {Json::parse(R"({"a":1})")}},
      {": just a comment\n\n", {}},
      {"data: not json\n\n", {}},
      {"data: [1]\n\nevent: x\nid: 3\ndata: {\"b\":2}\r\n\r\n", {Json::parse(R"({"b":2})")}},
      {"data: {\"c\":3}\r\rdata: {\"d\":4}\n\ndata: {\"left\":1}",
       {Json::parse(R"({"c":3})"), Json::parse(R"({"d":4})")}},
  };
  std::mt19937 random(11);
  for (const Case& c : cases) {
    for (int round = 0; round < 30; ++round) {
      AiChatSseParser parser;
      QList<Json> got;
      qsizetype at = 0;
      while (at < c.body.size()) {
        const qsizetype n = round == 0 ? c.body.size() : std::min<qsizetype>(c.body.size() - at, 1 + random() % 7);
        got += parser.add(QByteArrayView(c.body.constData() + at, n));
        at += n;
      }
      EXPECT_EQ(got, c.events) << c.body.constData() << " round " << round;
    }
  }
  // One-byte pieces of a 1 MB block, then a block past 8 MiB fails clearly.
  AiChatSseParser parser;
  const QByteArray big = "data: {\"t\":\"" + QByteArray(1 << 20, 'a') + "\"}\n\n";
  QList<Json> got;
  for (qsizetype i = 0; i < big.size(); ++i) got += parser.add(QByteArrayView(big.constData() + i, 1));
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(parser.pending(), 0);
  const QByteArray mib(1 << 20, 'a');
  QString failed;
  try {
    for (int i = 0; i < 10; ++i) parser.add(mib);
  } catch (const AiChatEngineException& e) {
    failed = e.code();
  }
  EXPECT_EQ(failed, "stream_too_large");
  EXPECT_THROW(AiChatSseParser().add("data: {\"x\":\"\xff\"}\n\n"), AiChatEngineException);
}

TEST(EngineStreamTurn, HistoryAndHandOffSheet) {
  const Json h = AiChatTurn::history({{true, QString(20001, 'a')}, {false, "  "}, {false, " Done. "}});
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0]["role"], "user");
  EXPECT_EQ(h[0]["text"].get<std::string>().size(), 20000u);
  EXPECT_EQ(h[1].dump(), R"({"role":"assistant","text":"Done."})");
  EXPECT_FALSE(AiChatTurn::handOffSheet({}, QString("  ")).has_value());
  EXPECT_EQ(AiChatTurn::handOffSheet({{"t1", {"Depth", "MW"}, {{"1000", "10.5"}}}}, QString(" MW is 10.5 ")),
            "MW is 10.5\n\nREADING t1:\n| Depth | MW |\n| 1000 | 10.5 |");
  EXPECT_EQ(AiChatTurn::handOffSheet({}, QString(9000, 'n'))->size(), 7500);
}

TEST_F(EngineTest, ATurnResumesAfterADropWithoutRepeats) {
  standIn.on("POST", "/engine/v1/chats/c1/messages",
             Reply::events({seqEvent(1, "run", {{"runId", "r1"}}), seqEvent(2, "delta", {{"text", "a"}}),
                            event({{"type", "notice"}}), seqEvent(7, "delta", {{"text", "b"}})})
                 .then(Step::reset()));
  standIn.on("GET", "/engine/v1/runs/r1/events",
             Reply::events({seqEvent(7, "delta", {{"text", "b"}}), seqEvent(8, "done", {{"message", {{"id", "m1"}}}}),
                            seqEvent(9, "delta")}),
             {"after"});
  AiChatEngine::Turn t = turn();
  t.history = AiChatTurn::history({{true, "earlier"}});
  t.fileIds = {"f1"};
  auto run = start(t);
  ASSERT_TRUE(loop::until([&] { return run->events.size() == 4; }));
  EXPECT_EQ(requestsTo("/engine/v1/runs/"), 0);
  // The first resume delay, once the engine has seen the drop: the drop reaches it some time
  // after the last event, so the clock moves on a second at a time until the turn is done.
  ASSERT_TRUE(advanceUntil([&] { return run->done; }, 1s, 10));
  EXPECT_FALSE(run->failure);
  EXPECT_EQ(run->events, QStringList({"1:run", "2:delta", "0:notice", "7:delta", "8:done"}));
  const auto& first = standIn.requests[0];
  EXPECT_EQ(first.headers.value("accept"), "text/event-stream");
  const Json body = Json::parse(first.body.toStdString());
  EXPECT_EQ(body["client"], "kestrove");
  EXPECT_EQ(body["parentId"], nullptr);
  EXPECT_EQ(body["fileIds"], Json::array({"f1"}));
  EXPECT_FALSE(body.contains("sheet"));
  EXPECT_EQ(standIn.requests[1].query.value("after"), "7");
}

TEST_F(EngineTest, HowATurnEndsWithoutAnAnswer) {
  // Before any run: a drop is the drop's failure; a clean end is quiet.
  standIn.on("POST", "/engine/v1/chats/drop/messages", Reply::events({": hello\n\n"}).then(Step::reset()));
  standIn.on("POST", "/engine/v1/chats/clean/messages", Reply::events({": hello\n\n"}));
  standIn.on("POST", "/engine/v1/chats/refused/messages",
             Reply::json(404, R"({"error":{"code":"not_found","message":"no chat"}})"));
  auto drop = start(turn("drop"));
  auto clean = start(turn("clean"));
  auto refused = start(turn("refused"));
  ASSERT_TRUE(loop::until([&] { return drop->done && clean->done && refused->done; }));
  EXPECT_EQ(failure([&] { std::rethrow_exception(drop->failure); }),
            QString("http %1").arg(int(AppHttpError::Kind::network)));
  EXPECT_FALSE(clean->failure);
  EXPECT_EQ(failure([&] { std::rethrow_exception(refused->failure); }), "AI chat engine: not_found (404) no chat");

  // Eleven resumes in a row without a new event give up as "connection".
  standIn.on("POST", "/engine/v1/chats/c1/messages", Reply::events({seqEvent(1, "run", {{"runId", "r1"}})}));
  standIn.on("GET", "/engine/v1/runs/r1/events", Reply::events({seqEvent(1, "run", {{"runId", "r1"}})}), {"after"});
  auto run = start(turn());
  // The waits add up to 330 s; nothing more is asked after the eleventh attempt.
  ASSERT_TRUE(advanceUntil([&] { return run->done; }, 1s, 400));
  EXPECT_EQ(requestsTo("/engine/v1/runs/r1/events"), 11);
  EXPECT_GE(env.clock.monotonic(), 330s);
  EXPECT_EQ(failure([&] { std::rethrow_exception(run->failure); }),
            "AI chat engine: connection (0) The connection dropped before the answer finished.");
}

TEST_F(EngineTest, StoppedSilentAndEndlessRuns) {
  standIn.on("POST", "/engine/v1/chats/c1/messages",
             Reply::events({seqEvent(1, "run", {{"runId", "r1"}})}).then(Step::stall("never")));
  standIn.on("GET", "/engine/v1/runs/r1/events", Reply::events({seqEvent(2, "delta")}).then(Step::stall("never")),
             {"after"});

  // A stopped turn ends at once: no resume, no wait.
  HttpClientGroup group;
  AiChatEngine::Turn t = turn();
  t.newClient = [&group] { return group.newClient(); };
  auto stopped = start(t);
  ASSERT_TRUE(loop::until([&] { return stopped->events.size() == 1; }));
  group.closeAll();
  ASSERT_TRUE(loop::until([&] { return stopped->done; }));
  EXPECT_FALSE(stopped->failure);
  EXPECT_EQ(requestsTo("/engine/v1/runs/"), 0);
  EXPECT_TRUE(loop::until([&] { return standIn.openConnections() == 0; }));

  // 90 s of silence counts as a drop and the run resumes.
  auto silent = start(turn());
  ASSERT_TRUE(loop::until([&] { return silent->events.size() == 1; }));
  env.clock.advance(90s);
  env.clock.advance(1s);
  ASSERT_TRUE(loop::until([&] { return silent->events.size() == 2; }));
  EXPECT_EQ(silent->events.last(), "2:delta");

  // A run that keeps bringing events but never finishes ends at the run limit.
  int seq = 2;
  standIn.clearRules();
  standIn.on(
      "GET", "/engine/v1/runs/r1/events",
      [&](const AiStandIn::Request&) { return Reply::events({seqEvent(++seq, "delta")}).then(Step::stall("never")); },
      {"after"});
  ASSERT_TRUE(advanceUntil([&] { return silent->done; }, 30s, 200));
  EXPECT_EQ(failure([&] { std::rethrow_exception(silent->failure); }),
            "AI chat engine: run_timeout (0) The answer did not finish within 30 minutes.");
}

// An event past 8 MiB ends the turn as too large, and its reading stops there: the
// connection goes, and the server got out no more than the limit and what the connection
// holds of the 64 MiB it had.
TEST_F(EngineTest, AnEventPastItsLimitEndsTheTurnAndItsConnection) {
  Reply endless = Reply::events({"data: {\"seq\":1,\"type\":\"delta\",\"text\":\""});
  const QByteArray mib(1 << 20, 'a');
  for (int i = 0; i < 64; ++i) endless.steps << Step::piece(mib);
  endless.steps << Step::stall("never");
  standIn.on("POST", "/engine/v1/chats/c1/messages", endless);
  auto run = start(turn());
  ASSERT_TRUE(loop::until([&] { return run->done; }));
  ASSERT_TRUE(run->failure);
  EXPECT_TRUE(failure([&] { std::rethrow_exception(run->failure); }).startsWith("AI chat engine: stream_too_large"));
  EXPECT_TRUE(loop::until([&] { return standIn.openConnections() == 0; }));
  EXPECT_LT(standIn.bytesOut, AiChatSseParser::kMaxBlock + (16 << 20));
  EXPECT_EQ(requestsTo("/engine/v1/runs/"), 0);  // nothing to resume: too large is final
}

TEST(EngineStreamParser, RandomBytesInAnySplitGiveTheEventsOfOnePiece) {
  std::mt19937 random(23);
  const char alphabet[] = "data: {}\"a:1,\n\r\n\n";
  for (int round = 0; round < 200; ++round) {
    QByteArray body;
    const int n = 1 + int(random() % 400);
    for (int i = 0; i < n; ++i)
      body += random() % 4 ? alphabet[random() % (sizeof alphabet - 1)] : char(random() % 128);
    const auto readAll = [&](bool split) {
      AiChatSseParser parser;
      QList<Json> got;
      try {
        for (qsizetype at = 0; at < body.size();) {
          const qsizetype k = split ? std::min<qsizetype>(body.size() - at, 1 + random() % 5) : body.size();
          got += parser.add(QByteArrayView(body.constData() + at, k));
          at += k;
          EXPECT_LE(parser.pending(), body.size());
        }
      } catch (const AiChatEngineException& e) {
        got << Json{{"failed", e.code().toStdString()}};
      }
      return got;
    };
    EXPECT_EQ(readAll(true), readAll(false)) << body.toHex().constData();
  }
}
