// The simple AI screen through the real router and gateway client, against the scripted
// stand-in of "aiGateway".
#include "core/ai/gateway_ai_router.h"
#include "core/platform/plugin_registry.h"
#include "core/cloud/cloud_start.h"
#include "root/kestrove_app.h"
#include "core/l10n/locale_controller.h"
#include "features/home/screens/kestrove_ai_screen.h"
#include "fakes/data_layer_env.h"
#include "support/ai_stand_in.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>

using Reply = AiStandIn::Reply;

namespace {

class HandConnectivity final : public Connectivity {
 public:
  bool isOnline() const override { return online; }
  void set(bool on) {
    online = on;
    notifyListeners(on);
  }
  bool online = true;
};

class AiScreenRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocaleController::setDeviceLanguages(QStringList{"en-US"});
    LocaleController::resetInstance();
    standIn.install();
    PluginRegistry::instance().add<Connectivity>("connectivity", connectivity);
    standIn.onFunction(
        "aiGateway",
        Reply::json(200, R"({"candidates":[{"content":{"parts":[{"text":"ECD is the effective density."}]}}]})"));
  }
  void TearDown() override {
    CloudStart::resetForTesting();
    LocaleController::setDeviceLanguages(std::nullopt);
    LocaleController::resetInstance();
  }
  static QStringList bubbles(const KestroveAiScreen& s) {
    QStringList out;
    for (const auto& m : s.messages()) out << QString(m.fromUser ? "user:" : m.isError ? "error:" : "ai:") + m.text;
    return out;
  }
  DataLayerEnv env;
  AiStandIn standIn;
  std::shared_ptr<HandConnectivity> connectivity = std::make_shared<HandConnectivity>();
};

}  // namespace

TEST_F(AiScreenRouterTest, TheRootViewRegistersTheRouterForItsLifetime) {
  EXPECT_EQ(AiRouter::registered(), nullptr);
  {
    KestroveApp app;
    ASSERT_NE(AiRouter::registered(), nullptr);
    EXPECT_NE(dynamic_cast<GatewayAiRouter*>(AiRouter::registered()), nullptr);
    connectivity->set(false);
    EXPECT_FALSE(AiRouter::registered()->isOnline());
  }
  EXPECT_EQ(AiRouter::registered(), nullptr);
  EXPECT_EQ(connectivity->listenerCount(), 0);
}

TEST_F(AiScreenRouterTest, AnswersComeThroughTheGatewayAndOfflineNothingIsSent) {
  env.signIn("u1");
  GatewayAiRouter router;
  AiRouter::setRegistered(&router);
  KestroveAiScreen screen;
  screen.input()->setPlainText("What is ECD?");
  screen.send();
  ASSERT_TRUE(loop::until([&] { return !screen.busy(); }));
  EXPECT_EQ(bubbles(screen), (QStringList{"user:What is ECD?", "ai:ECD is the effective density."}));
  ASSERT_EQ(standIn.requests.size(), 1);
  EXPECT_EQ(standIn.requests[0].uid, "u1");

  connectivity->set(false);
  EXPECT_TRUE(screen.chipText().endsWith("Offline"));
  screen.input()->setPlainText("Kick tolerance?");
  screen.send();
  ASSERT_TRUE(loop::until([&] { return !screen.busy(); }, 2));
  EXPECT_TRUE(bubbles(screen).back().startsWith("error:"));
  EXPECT_EQ(standIn.requests.size(), 1);  // nothing more was sent
  AiRouter::setRegistered(nullptr);
}
