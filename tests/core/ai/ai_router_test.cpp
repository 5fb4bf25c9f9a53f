// The simple AI chat's router over the gateway client and the platform's connectivity.
#include "core/ai/gateway_ai_router.h"
#include "core/config/firebase_endpoints.h"
#include "core/platform/plugin_registry.h"
#include "core/cloud/cloud_start.h"
#include "fakes/data_layer_env.h"
#include "support/ai_stand_in.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using Reply = AiStandIn::Reply;

namespace {

// set() changes the state and tells the listeners; writing online directly changes it in silence,
// which stands for a change nobody was told about.
class HandConnectivity final : public Connectivity {
 public:
  bool isOnline() const override { return online; }
  void set(bool on) {
    // Stored before the notice goes out, so a listener that asks isOnline() gets the new value.
    online = on;
    notifyListeners(on);
  }
  bool online = true;
};

struct Heard {
  QStringList pieces;
  QString failure;
  bool finished = false;
  bool done() const { return finished || !failure.isEmpty(); }
};

// Connects only after ask() has returned, so it relies on the answer speaking later, from the
// event loop. The state is shared with the handlers because they can outlive this call.
Heard listen(AiAnswer* a) {
  auto heard = std::make_shared<Heard>();
  QObject::connect(a, &AiAnswer::piece, [heard](const QString& p) { heard->pieces << p; });
  QObject::connect(a, &AiAnswer::failed, [heard](const QString& m) { heard->failure = m; });
  QObject::connect(a, &AiAnswer::finished, [heard] { heard->finished = true; });
  loop::until([&] { return heard->done(); });
  return *heard;
}

class AiRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standIn.install();
    PluginRegistry::instance().add<Connectivity>("connectivity", connectivity);
    standIn.onFunction(
        "aiGateway", Reply::json(200, R"({"candidates":[{"content":{"parts":[{"text":"Mud weight is density."}]}}]})"));
  }
  void TearDown() override { CloudStart::resetForTesting(); }
  DataLayerEnv env;
  AiStandIn standIn;
  std::shared_ptr<HandConnectivity> connectivity = std::make_shared<HandConnectivity>();
};

}  // namespace

TEST_F(AiRouterTest, TheFlagFollowsConnectivityAndAGoneRouterNoLongerListens) {
  // Written before the router exists, so only the check it makes for itself can find it offline.
  connectivity->online = false;
  auto router = std::make_unique<GatewayAiRouter>();
  EXPECT_FALSE(router->isOnline());  // the first check
  QSignalSpy changes(router.get(), &ChangeNotifier::changed);
  connectivity->set(true);
  connectivity->set(true);  // the same result twice: one notice
  EXPECT_TRUE(router->isOnline());
  EXPECT_EQ(changes.count(), 1);
  connectivity->set(false);
  EXPECT_EQ(changes.count(), 2);
  EXPECT_EQ(connectivity->listenerCount(), 1);
  // Destroying the router must take its listener off the list, or the next set() would call into a
  // dead object.
  router.reset();
  EXPECT_EQ(connectivity->listenerCount(), 0);
  connectivity->set(true);  // nobody left to hear it
}

TEST_F(AiRouterTest, QuestionsGoThroughTheGatewayOnlyWhenOnlineAndSignedIn) {
  GatewayAiRouter router;
  QObject owner;
  // Online, nobody signed in.
  EXPECT_EQ(listen(router.ask("q", &owner)).failure,
            "Kestrove AI is not configured. Please contact the app administrator.");
  env.signIn("u1");
  // The question checks the connection again, even without a change notice.
  connectivity->online = false;
  const Heard offline = listen(router.ask("q", &owner));
  EXPECT_EQ(offline.failure, "Kestrove AI needs an internet connection. Check your connection and try again.");
  EXPECT_FALSE(router.isOnline());
  // Covers both refusals above: neither the signed-out question nor the offline one reached the
  // gateway.
  EXPECT_TRUE(standIn.requests.isEmpty());
  connectivity->set(true);
  const Heard answered = listen(router.ask("What is mud weight?", &owner));
  EXPECT_EQ(answered.pieces, QStringList({"Mud weight is density."}));
  EXPECT_TRUE(answered.finished);
  ASSERT_EQ(standIn.requests.size(), 1);
  // Drops the 200 answer from SetUp(), so the 429 rule is the only one left for the gateway.
  standIn.clearRules();
  standIn.onFunction("aiGateway", Reply::json(429, R"({"error":"busy"})"));
  EXPECT_EQ(listen(router.ask("again", &owner)).failure, FirebaseEndpoints::gatewayErrorMessage(429, QString("busy")));
  // A cancelled answer says nothing more.
  AiAnswer* cancelled = router.ask("never mind", &owner);
  // Cancelled before the event loop turns again. The answer object must survive the call, since
  // handlers are connected to it right after.
  cancelled->cancel();
  bool spoke = false;
  QObject::connect(cancelled, &AiAnswer::failed, [&] { spoke = true; });
  QObject::connect(cancelled, &AiAnswer::finished, [&] { spoke = true; });
  // Two questions were sent before, so a third request would be the cancelled one. The result is
  // not checked, because a cancelled question need not be sent at all.
  loop::until([&] { return standIn.requests.size() >= 3; }, 1);
  // One more turn of the loop delivers any signal still queued before the flag is read.
  loop::until([] { return false; }, 0);
  EXPECT_FALSE(spoke);
}
