// The assistant in the running app: a signed-in user opens the panel from the floating
// button, types a request and watches the reply stream in from the scripted AI stand-in.

#include "agent/service/agent_service.h"
#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "agent/service/turn.h"
#include "agent/service/turn_memory.h"
#include "core/cloud/cloud_start.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/theme/app_theme_controller.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/dialog_host.h"
#include "fakes/screen_shots.h"
#include "fakes/snack_host.h"
#include "features/assistant/agent_chat_panel.h"
#include "features/assistant/agent_overlay.h"
#include "features/assistant/floating_agent_button.h"
#include "features/assistant/markdown_reply.h"
#include "features/assistant/message_list.h"
#include "features/home/screens/dashboard_screen.h"
#include "root/agent_app_host.h"
#include "root/kestrove_app.h"
#include "agent/tool_set.h"
#include "support/ai_stand_in.h"
#include "support/clock_loop.h"
#include "support/model_stream.h"
#include "support/open_calls.h"
#include "support/event_loop.h"
#include "agent/agent_logic.h"
#include "core/ai/aichat_engine.h"
#include "core/diagnostics/app_stats.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/routing/navigator.h"
#include "core/runtime/clock.h"
#include "fakes/memory_document_store.h"
#include "features/admin/stats/stats_text.h"
#include "features/admin/views/admin_stats_tab.h"
#include "l10n/assistant_answers_texts.h"
#include "agent/tools/app_tools.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;
using Reply = AiStandIn::Reply;

namespace {

using modelstream::data;
using modelstream::text;
using modelstream::toolCall;  // the model asking for one tool
QByteArray end() { return modelstream::end("end_turn"); }

struct Join : ::testing::Test {
  void SetUp() override {
    ReducedMotion::setForTests(true);
    standIn.install();
    // The first piece, then the rest once the test has seen it on screen.
    standIn.onFunction("aiGateway", [](const AiStandIn::Request&) {
      Reply r = Reply::events({text("Kill mud weight: 10 + 450 / (0.052 × 9000) ")});
      r.then(AiStandIn::Step::stall("rest"));
      r.then(AiStandIn::Step::piece(text("= 10.96, round up to 11.0 ppg."))).then(AiStandIn::Step::piece(end()));
      return r;
    });
  }
  void TearDown() override {
    app.reset();
    // What the app still had in flight (a confirmation mail, the chat to learn from) ends
    // here, on this test's clock.
    standIn.stop();
    EXPECT_TRUE(endOpenCalls(env.clock));
    CloudStart::resetForTesting();
    ReducedMotion::setForTests(std::nullopt);
  }
  void start(bool plainReplies = true) {
    if (plainReplies) MarkdownReply::setLoader([](std::function<void(QString)>) {});  // the bubble's own labels
    app = std::make_unique<KestroveApp>();
    app->resize(1280, 800);
    app->show();
    ASSERT_TRUE(drive([&] { return app->agent().chat().accountId.has_value(); }));
  }
  // The event loop with the fake clock moving on beside it (bounded).
  bool drive(const std::function<bool()>& done, std::chrono::milliseconds step = 10ms, int rounds = 3000) {
    return runWithClock(env.clock, done, step, rounds) || done();
  }
  KestroveAgentOverlay* overlay() const { return app->agentOverlay(); }
  // What the cloud client tells the app when the user changes.
  void signInAs(std::optional<CloudUser> user) {
    cloud.session->user = user;
    emit CloudUserEvents::events().authStateChanged(user);
  }
  void tapButton() {
    FloatingAgentButton* button = overlay()->button();
    const QPointF centre = button->position() + QPointF(29, 29);
    QMouseEvent press(QEvent::MouseButtonPress, centre, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, centre, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QCoreApplication::sendEvent(button, &release);
  }
  QString shownText() const {
    QStringList texts;
    for (QLabel* l : overlay()->panel()->findChildren<QLabel*>(QStringLiteral("bubbleText")))
      if (l->isVisible()) texts << l->text();
    return texts.join(QLatin1Char('\n'));
  }
  void ask(const QString& request) {
    auto* input = overlay()->panel()->findChild<QPlainTextEdit*>(QStringLiteral("chatInput"));
    ASSERT_TRUE(input);
    input->setFocus();
    // Typed key by key where the test keyboard has the keys (Latin text), else pasted.
    bool latin = true;
    for (QChar c : request) latin = latin && c.unicode() < 128;
    if (latin) QTest::keyClicks(input, request);
    else input->insertPlainText(request);
    QTest::keyClick(input, Qt::Key_Return);
  }

  DataLayerEnv env;
  AiStandIn standIn;
  DataLayerEnv::Cloud cloud = env.signIn("u1");
  std::unique_ptr<KestroveApp> app;
};

}  // namespace

TEST_F(Join, ASignedInUserAsksFromTheButtonAndSeesTheReplyStream) {
  start();
  ASSERT_TRUE(overlay());
  EXPECT_TRUE(overlay()->button()->isVisible());
  EXPECT_FALSE(overlay()->panelArea()->isVisible());

  tapButton();
  ASSERT_TRUE(drive([&] { return overlay()->panelArea()->isVisible(); }));
  EXPECT_TRUE(app->agent().panel().isPanelOpen);

  ask(QStringLiteral("calculate the kill mud weight for 450 psi at 9000 ft and 10 ppg"));
  ASSERT_TRUE(drive([&] { return shownText().contains(QStringLiteral("calculate the kill mud weight")); }));
  // The first piece shows while the model is still writing.
  ASSERT_TRUE(drive(
      [&] { return standIn.stalled() == 1 && shownText().contains(QStringLiteral("Kill mud weight: 10 + 450")); }));
  EXPECT_TRUE(app->agent().panel().isLoading);
  EXPECT_FALSE(shownText().contains(QStringLiteral("11.0 ppg")));

  standIn.release("rest");
  ASSERT_TRUE(drive([&] {
    return !app->agent().panel().isLoading && shownText().contains(QStringLiteral("round up to 11.0 ppg."));
  }));
  QString request;
  for (const AiStandIn::Request& r : standIn.requests)
    if (r.path.endsWith(QStringLiteral("aiGateway"))) request = QString::fromUtf8(r.body);
  EXPECT_TRUE(request.contains(QStringLiteral("450 psi at 9000 ft"))) << request.left(300).toStdString();

  // Back closes the panel; the button stays.
  QTest::keyClick(app.get(), Qt::Key_Escape);
  ASSERT_TRUE(drive([&] { return !overlay()->panelArea()->isVisible(); }));
  EXPECT_FALSE(app->agent().panel().isPanelOpen);
  EXPECT_TRUE(overlay()->button()->isVisible());
}

TEST_F(Join, SigningOutTakesThePanelAwayAndTheNextAccountStartsEmpty) {
  start();
  tapButton();
  ask(QStringLiteral("calculate the kill mud weight for 450 psi at 9000 ft and 10 ppg"));
  ASSERT_TRUE(drive([&] { return standIn.stalled() == 1; }));
  signInAs(std::nullopt);
  ASSERT_TRUE(drive([&] { return !app->agent().chat().accountId.has_value(); }));
  EXPECT_FALSE(overlay()->panelArea()->isVisible());
  EXPECT_FALSE(app->agent().panel().isLoading);
  signInAs(CloudUser{QStringLiteral("u2"), QStringLiteral("u2@example.com")});
  ASSERT_TRUE(drive([&] { return app->agent().chat().accountId == QStringLiteral("u2"); }));
  EXPECT_TRUE(app->agent().chat().messages.isEmpty());
  tapButton();
  ASSERT_TRUE(drive([&] { return overlay()->panelArea()->isVisible(); }));
  EXPECT_TRUE(shownText().isEmpty());
}

// Opening the panel wakes the engine, so it is up by the first message, and loads the
// user's remembered facts for the prompt; closing drops them, so the next opening reads them
// fresh.
TEST_F(Join, OpeningWakesTheEngineAndLoadsTheMemoryClosingDropsIt) {
  ASSERT_TRUE(AiChatEndpoints::setBaseUrlForTesting(standIn.origin() + QStringLiteral("/engine")));
  start();
  AgentLogic::clearMemoryContexts();
  const auto wakes = [&] {
    int n = 0;
    for (const AiStandIn::Request& r : standIn.requests)
      if (r.path == QStringLiteral("/engine/health") && r.query.value(QStringLiteral("wake")) == QStringLiteral("1"))
        ++n;
    return n;
  };
  EXPECT_EQ(wakes(), 0);
  tapButton();
  ASSERT_TRUE(drive([&] { return wakes() == 1; }));
  ASSERT_TRUE(drive([&] { return AgentLogic::memoryContext().has_value(); }));
  QTest::keyClick(app.get(), Qt::Key_Escape);
  ASSERT_TRUE(drive([&] { return !app->agent().panel().isPanelOpen; }));
  EXPECT_FALSE(AgentLogic::memoryContext().has_value());
  tapButton();
  ASSERT_TRUE(drive([&] { return wakes() == 2 && AgentLogic::memoryContext().has_value(); }));
  AiChatEndpoints::setBaseUrlForTesting({});
}

// Closing the panel hands the chat's new part to the answer service to learn from.
TEST_F(Join, ClosingThePanelSendsTheChatToLearnFrom) {
  int ends = 0;
  standIn.onFunction("assistantSessionEnd", [&](const AiStandIn::Request&) {
    ++ends;
    return Reply::json(200, "{}");
  });
  start();
  tapButton();
  ASSERT_TRUE(drive([&] { return app->agent().panel().isPanelOpen; }));
  for (const char* t : {"MW 10.5 ppg", "Noted.", "TVD 9000 ft", "Noted too."})
    app->agent().chat().modelHistory << Json{{"role", "user"}, {"content", t}};
  QTest::keyClick(app.get(), Qt::Key_Escape);
  ASSERT_TRUE(drive([&] { return ends == 1; }));
  EXPECT_FALSE(app->agent().panel().isPanelOpen);
}

// The user signs out or closes the app while one of the assistant's calls is still out:
// whatever the call brings afterwards, or its connection dropping, reaches nothing that is
// gone, and a signed-out panel is left idle and empty.
enum class OutCall { reply, knowledgeAnswer, chatToLearnFrom };
struct JoinLeaving : Join, ::testing::WithParamInterface<std::tuple<OutCall, bool>> {};

TEST_P(JoinLeaving, WhileACallIsOutLeavesNothingBehind) {
  const auto [call, closeApp] = GetParam();
  standIn.clearRules();
  // The stand-in holds the call's reply at "held", after its first piece.
  Reply held;
  switch (call) {
    case OutCall::reply:
      held = Reply::events({text("Kill mud weight: "), text("11.0 ppg."), end()});
      held.steps.insert(1, AiStandIn::Step::stall("held"));
      standIn.onFunction("aiGateway", held);
      break;
    case OutCall::knowledgeAnswer:
      held = Reply::ndjson({R"({"result":{"answer":"ECD is the equivalent circulating density.",)"
                            R"("sources":[],"confidence":"established","mode":"fast","basis":"general"}})"});
      held.steps.prepend(AiStandIn::Step::stall("held"));
      standIn.onFunction("assistantAnswer", held);
      break;
    case OutCall::chatToLearnFrom:
      held = Reply::json(200, "{}");
      held.steps.prepend(AiStandIn::Step::stall("held"));
      standIn.onFunction("assistantSessionEnd", held);
      break;
  }
  // The first rule that matches answers: these only where the held one does not.
  standIn.onFunction("assistantAnswer", Reply::ndjson({R"({"result":{"route":"app"}})"}));
  standIn.onFunction("aiGateway", Reply::events({text("Noted."), end()}));
  start();
  tapButton();
  ASSERT_TRUE(drive([&] { return overlay()->panelArea()->isVisible(); }));
  if (call == OutCall::chatToLearnFrom) {
    for (const char* m : {"MW 10.5 ppg", "Noted.", "TVD 9000 ft", "Noted too."})
      app->agent().chat().modelHistory << Json{{"role", "user"}, {"content", m}};
    QTest::keyClick(app.get(), Qt::Key_Escape);
  } else {
    ask(call == OutCall::reply ? QStringLiteral("calculate the kill mud weight for 450 psi at 9000 ft")
                               : QStringLiteral("what is ECD?"));
  }
  ASSERT_TRUE(drive([&] { return standIn.stalled() == 1; }));

  if (closeApp) {
    app.reset();
  } else {
    signInAs(std::nullopt);
    ASSERT_TRUE(drive([&] { return !app->agent().chat().accountId.has_value(); }));
  }
  // A turn's calls end with the turn; the chat handed over to learn from may still go.
  if (call != OutCall::chatToLearnFrom) {
    EXPECT_TRUE(drive([&] { return standIn.stalled() == 0; }, 10ms, 100));
  }
  standIn.release("held");  // the rest of the reply comes, to whoever is left
  drive([] { return false; }, 10ms, 50);
  standIn.stop();
  EXPECT_TRUE(endOpenCalls(env.clock));
  if (app) {
    EXPECT_FALSE(app->agent().panel().isLoading);
    EXPECT_TRUE(app->agent().chat().messages.isEmpty());
    EXPECT_FALSE(overlay()->panelArea()->isVisible());
  }
}

std::string leavingName(const ::testing::TestParamInfo<JoinLeaving::ParamType>& info) {
  static const char* calls[] = {"Reply", "KnowledgeAnswer", "ChatToLearnFrom"};
  return std::string(calls[int(std::get<0>(info.param))]) + (std::get<1>(info.param) ? "AppClosed" : "SignedOut");
}
INSTANTIATE_TEST_SUITE_P(Calls, JoinLeaving,
                         ::testing::Combine(::testing::Values(OutCall::reply, OutCall::knowledgeAnswer,
                                                              OutCall::chatToLearnFrom),
                                            ::testing::Bool()),
                         leavingName);

// A guest's button stands aside while the login or sign-up screen is up, and comes back
// when the guest leaves it.
TEST_F(Join, AGuestsButtonStandsAsideForTheLoginScreen) {
  start();
  signInAs(std::nullopt);
  ASSERT_TRUE(drive([&] { return !app->agent().chat().accountId.has_value(); }));
  ASSERT_TRUE(drive([&] { return overlay()->button()->isVisible(); }));
  startDetached(app->mainNavigator()->pushNamed(QStringLiteral("/login")), QStringLiteral("test"));
  ASSERT_TRUE(drive([&] { return !overlay()->button()->isVisible(); }));
  app->mainNavigator()->maybePop();
  ASSERT_TRUE(drive([&] { return overlay()->button()->isVisible(); }));
}

// A plain conversion is the converter's own figure, in the chat, without a model.
TEST_F(Join, APlainConversionIsAnsweredInTheChatFromTheConverter) {
  start();
  tapButton();
  ASSERT_TRUE(drive([&] { return overlay()->panelArea()->isVisible(); }));
  ask(QStringLiteral("convert 5 bbl to m3"));
  ASSERT_TRUE(drive([&] { return !app->agent().panel().isLoading && app->agent().chat().messages.size() >= 2; }));
  for (const AiStandIn::Request& r : standIn.requests)
    EXPECT_FALSE(r.path.endsWith(QStringLiteral("aiGateway"))) << r.path.toStdString();
  const AgentMessage& answer = app->agent().chat().messages.last();
  EXPECT_EQ(answer.role, MessageRole::assistant);
  EXPECT_TRUE(answer.content.contains(QStringLiteral("0.794936"))) << answer.content.toStdString();
  // The converter showed it; the panel is back with the answer and the task's card.
  ASSERT_TRUE(drive([&] { return overlay()->panelArea()->isVisible(); }));
  ASSERT_TRUE(drive([&] { return overlay()->panel()->messageList()->taskRow() != nullptr; }));
  EXPECT_EQ(overlay()->panel()->messageList()->taskRow()->objectName(), QStringLiteral("taskResultCard"));
}

// What the assistant counts while a user works reaches the staff console: a knowledge answer
// and its time, a request for files none of which came, and a next step tapped, sent to the
// statistics function and added up for the day as the cloud does.
TEST_F(Join, WhatTheAssistantCountsIsWhatTheStaffConsoleShows) {
  AppStats::instance().resetForTesting();
  QList<Json> sent;  // the statistics as the function received them
  standIn.clearRules();
  standIn.onFunction("appStats", [&](const AiStandIn::Request& r) {
    sent << json::parse(r.body.toStdString()).value_or(Json::object());
    return Reply::json(200, "{}");
  });
  standIn.onFunction("aiGateway",
                     Reply::events({text("Which pit log should I use?\n<next>Use the last pit log</next>"), end()}));
  // The knowledge service answers the plain question, in its own time; the rest are app jobs.
  standIn.onFunction("assistantAnswer", [](const AiStandIn::Request& r) {
    if (!r.body.contains("ECD")) return Reply::ndjson({R"({"result":{"route":"app"}})"});
    Reply reply = Reply::ndjson({R"({"result":{"answer":"ECD is the equivalent circulating density.",)"
                                 R"("sources":[],"confidence":"established","mode":"fast","basis":"general"}})"});
    reply.steps.prepend(AiStandIn::Step::stall("answer"));
    return reply;
  });
  start();
  tapButton();
  ASSERT_TRUE(drive([&] { return overlay()->panelArea()->isVisible(); }));

  ask(QStringLiteral("what is ECD?"));
  ASSERT_TRUE(drive([&] { return standIn.stalled() == 1; }));
  env.clock.advance(2500ms);
  standIn.release("answer");
  ASSERT_TRUE(drive([&] { return !app->agent().panel().isLoading && shownText().contains("equivalent circulating"); }));

  ask(QStringLiteral("give me 9 files of the pit volumes"));
  ASSERT_TRUE(drive([&] { return !app->agent().panel().isLoading && shownText().contains("Which pit log"); }));
  QPushButton* step = nullptr;
  ASSERT_TRUE(drive([&] {
    const auto chips = overlay()->panel()->messageList()->findChildren<QPushButton*>(QStringLiteral("nextStep"));
    step = chips.isEmpty() ? nullptr : chips.last();
    return step && step->isEnabled();
  }));
  QTest::mouseClick(step, Qt::LeftButton);
  ASSERT_TRUE(drive([&] {
    return !app->agent().panel().isLoading && app->agent().chat().messages.size() >= 6 &&
           app->agent().chat().messages.last().role == MessageRole::assistant;
  }));

  auto flushing = AppStats::instance().flush();
  ASSERT_TRUE(drive([&] { return !AppStats::instance().isSending() && !sent.isEmpty(); }));
  std::vector<admin::DayDocument> posts;
  for (const Json& body : sent) posts.emplace_back(QStringLiteral("post"), body);
  const QString today = Clock::instance().now().toUTC().date().toString(Qt::ISODate);
  cloud.store->put("app_stats_daily/" + today, admin::sumDocs(posts));

  AdminStatsTab console;
  console.resize(900, 1600);
  console.show();
  ASSERT_TRUE(drive([&] { return console.summary().has_value(); }));
  QMap<QString, QString> tiles;
  for (QWidget* tile : console.findChildren<QWidget*>(QStringLiteral("admin_stats_tile")))
    tiles.insert(tile->property("label").toString(),
                 tile->findChild<QLabel*>(QStringLiteral("admin_stats_tile_value"))->text());
  EXPECT_EQ(tiles.value("Messages"), "3");
  EXPECT_EQ(tiles.value("With files"), "0");
  EXPECT_EQ(tiles.value("Next-step taps"), "1");
  EXPECT_EQ(tiles.value("Files delivered"), "0 of 5 asked");
  // The one knowledge answer took the 2.5 s the service kept it waiting, and a little more.
  const admin::StatsSummary& sum = *console.summary();
  EXPECT_GE(sum.avgTiming("vz_answer"), 2500);
  EXPECT_LT(sum.avgTiming("vz_answer"), 4000);
  EXPECT_EQ(tiles.value("Avg answer"), admin::seconds(sum.avgTiming("vz_answer")));
  EXPECT_TRUE(sum.warnings().contains("Only 0% of the files users asked for were delivered"))
      << sum.warnings().join(" | ").toStdString();
}

// Where no model can be reached at all (the local backend serves no AI function), the reply
// says so and what works without one, and that still works.
TEST_F(Join, WithoutAModelTheReplySaysWhatStillWorks) {
  standIn.clearRules();  // neither the gateway nor the knowledge service is there
  start();
  tapButton();
  ASSERT_TRUE(drive([&] { return overlay()->panelArea()->isVisible(); }));
  ask(QStringLiteral("why does the pit gain after a connection?"));
  ASSERT_TRUE(drive([&] { return !app->agent().panel().isLoading && app->agent().chat().messages.size() >= 2; }));
  const QString noModel = assistantAnswersTexts(AppStrings::current()).vessioNoModelHere();
  EXPECT_EQ(app->agent().chat().messages.last().content, noModel);
  EXPECT_FALSE(noModel.contains(QStringLiteral("Install the latest version")));

  ask(QStringLiteral("convert 5 bbl to m3"));
  ASSERT_TRUE(drive([&] { return !app->agent().panel().isLoading && app->agent().chat().messages.size() >= 4; }));
  EXPECT_TRUE(app->agent().chat().messages.last().content.contains(QStringLiteral("0.794936")));
}

// A screen task in the chat: its progress while the assistant asks for an input, then its
// card, whose Save keeps the result in the well records and whose Export shares it.
TEST_F(Join, ATaskTurnShowsItsProgressThenItsCardAndTheCardSavesAndShares) {
  const Json volumes = Json::parse(R"({"display": "chat_only", "dp_id_in": 4.276, "dc_id_in": 2.813,
      "hole_size_in": 8.5, "dp_od_in": 5, "dc_od_in": 6.5, "dp_length_ft": 9000, "dc_length_ft": 600})");
  int rounds = 0;
  standIn.clearRules();
  standIn.onFunction("aiGateway", [&](const AiStandIn::Request&) {
    ++rounds;
    if (rounds == 1)
      return Reply::events(toolCall("tu1", "ask_user",
                                    Json{{"question", "How long are the drill collars?"},
                                         {"field_name", "dc_length_ft"},
                                         {"options", {"600 ft", "900 ft"}},
                                         {"collected_count", 6},
                                         {"total_required", 7}}));
    if (rounds == 2) return Reply::events(toolCall("tu2", "calculate_hole_volumes", volumes));
    return Reply::events({text("The well holds about 595 bbl."), end()});
  });
  QStringList snacks;
  start();
  readSnacksInto(app->messenger(), &snacks);
  tapButton();
  ASSERT_TRUE(drive([&] { return overlay()->panelArea()->isVisible(); }));
  ask(
      QStringLiteral("In the chat only: hole volumes for 5 in drill pipe ID 4.276 in, 9000 ft, and 6.5 in collars "
                     "ID 2.813 in, in 8.5 in hole"));
  ChatMessageList* list = overlay()->panel()->messageList();
  ASSERT_TRUE(drive([&] {
    QWidget* row = list->taskRow();
    return row && row->objectName() == QStringLiteral("taskProgress") && row->isVisible();
  }));
  EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("taskProgress.count"))->text(), QStringLiteral("6 / 7 inputs"));
  QAbstractButton* choice = nullptr;
  for (QAbstractButton* b : list->findChildren<QAbstractButton*>(QStringLiteral("questionChoice")))
    if (b->text() == QStringLiteral("600 ft")) choice = b;
  ASSERT_NE(choice, nullptr);
  choice->click();
  ASSERT_TRUE(drive([&] { return !app->agent().panel().isLoading && rounds == 3; }));
  ASSERT_TRUE(drive([&] { return list->taskRow() && list->taskRow()->objectName() == "taskResultCard"; }));
  QWidget* card = list->taskRow();
  EXPECT_TRUE(card->isVisible());
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("taskResultCard.title"))->text(), QStringLiteral("Hole Volumes"));

  card->findChild<QAbstractButton*>(QStringLiteral("taskResultCard.save"))->click();
  ASSERT_TRUE(drive([&] { return snacks.contains(QStringLiteral("Saved to well records")); }));
  const auto kept = cloud.store->documentsOf(QStringLiteral("users/u1/well_records/calculate_hole_volumes/entries"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].data["tool"], "calculate_hole_volumes");
  EXPECT_NEAR(kept[0].data["result"]["total_well_volume_bbl"].get<double>(), 595.06, 0.01);
  // The sizes the well is known by become the user's facts for the next sheet.
  ASSERT_TRUE(drive([&] { return cloud.store->doc(QStringLiteral("users/u1/agent_memory/facts")).has_value(); }));
  const Json facts = *cloud.store->doc(QStringLiteral("users/u1/agent_memory/facts"));
  EXPECT_EQ(facts["hole_size_in"], "8.5");
  EXPECT_EQ(facts["dc_id_in"], "2.813");

  QApplication::clipboard()->clear();
  card->findChild<QAbstractButton*>(QStringLiteral("taskResultCard.export"))->click();
  ASSERT_TRUE(
      drive([&] { return QApplication::clipboard()->text().startsWith(QStringLiteral("═══ Hole Volumes ═══")); }));
  EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Total Well Volume Bbl: 595.06")));
}

// Pictures for a person: the app with the button, then with the panel open on a finished
// reply, in English and Arabic, light and dark.
TEST_F(Join, Pictures) {
  if (!shots::enabled()) GTEST_SKIP() << "pictures only: set KESTROVE_SHOTS to a folder";
  standIn.release("rest");
  // A confirmed address, so that the dashboard stands behind the panel rather than the
  // page asking the user to confirm it.
  const auto confirmed = [this] {
    cloud.session->user->emailVerified = true;
    cloud.session->claims = Json{{"email_verified", true}};
  };
  confirmed();
  for (const QString& code : {QStringLiteral("en"), QStringLiteral("ar")}) {
    shots::useLanguage(code);
    start(false);
    ASSERT_TRUE(drive([&] { return app->findChild<DashboardScreen*>() != nullptr; }));
    for (bool dark : {false, true}) {
      app->theme().setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
      drive([] { return false; }, 10ms, 20);
      app->grab().save(shots::fileFor(QStringLiteral("join-button"), code, dark));
    }
    app->theme().setThemeMode(ThemeMode::light);
    tapButton();
    ask(code == QLatin1String("ar")
            ? QStringLiteral("احسب وزن طين القتل لـ 450 psi عند 9000 ft و 10 ppg")
            : QStringLiteral("calculate the kill mud weight for 450 psi at 9000 ft and 10 ppg"));
    drive([&] { return !app->agent().panel().isLoading && app->agent().chat().messages.size() >= 2; });
    for (bool dark : {false, true}) {
      app->theme().setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
      drive([] { return false; }, 10ms, 40);
      app->grab().save(shots::fileFor(QStringLiteral("join-panel"), code, dark));
    }
    app->theme().setThemeMode(ThemeMode::light);
    app.reset();
    CloudStart::resetForTesting();
    cloud = env.signIn("u1");
    confirmed();
    standIn.install();
  }
  shots::useLanguage(QStringLiteral("en"));
}

// The service gives each account a store of its own: the file tools must read the one of
// the chat open at the call, not the store that was there when the app started.
TEST(JoinFileTools, ReadTheStoreOfTheAccountSignedInAtTheCall) {
  DataLayerEnv env;
  AgentService service{false};
  service.onAccountChanged(QStringLiteral("u1"));
  std::shared_ptr<AgentToolSet> tools = currentChatFileTools(service);
  service.addFileToChat(QStringLiteral("u1_tally.csv"), QStringLiteral("text/csv"), "joint,length\n1,31.2\n");
  service.onAccountChanged(QStringLiteral("u2"));  // the first store is gone
  service.addFileToChat(QStringLiteral("u2_pits.csv"), QStringLiteral("text/csv"), "pit,bbl\n1,40\n");
  ASSERT_TRUE(tools->handles(QStringLiteral("read_file")));
  std::optional<QString> out;
  auto run = [](std::shared_ptr<AgentToolSet> t, std::optional<QString>* o) -> QCoro::Task<void> {
    auto reading = t->run(QStringLiteral("read_file"), Json{{"file_name", "u2_pits.csv"}}, {});
    *o = co_await reading;
  };
  auto running = run(tools, &out);
  QElapsedTimer guard;
  guard.start();
  while (!out && guard.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(out->contains(QStringLiteral("40"))) << out->left(300).toStdString();
  EXPECT_FALSE(out->contains(QStringLiteral("31.2")));
}

// The app tools reach the chat through the host: the work files of the chat open now, and
// the newest picture a message carries.
TEST(JoinHost, GivesTheChatsFilesAndItsNewestPicture) {
  DataLayerEnv env;
  AgentService service{false};
  service.onAccountChanged(QStringLiteral("u1"));
  AgentAppHost host(service, nullptr);
  EXPECT_FALSE(host.latestImage());
  AgentMessage older(MessageRole::user, QStringLiteral("first page"));
  older.fileAttachments << AttachedFile{
      QStringLiteral("a1"), QStringLiteral("p1.png"), QStringLiteral("image/png"), QStringLiteral("UDE="), {}};
  AgentMessage newer(MessageRole::user, QStringLiteral("second page"));
  newer.fileAttachments << AttachedFile{
      QStringLiteral("a2"), QStringLiteral("p2.jpg"), QStringLiteral("image/jpeg"), QStringLiteral("UDI="), {}};
  newer.fileAttachments << AttachedFile{
      QStringLiteral("a3"), QStringLiteral("notes.csv"), QStringLiteral("text/csv"), QStringLiteral("YQ=="), {}};
  service.chat().messages = {older, newer, AgentMessage(MessageRole::assistant, QStringLiteral("Read."))};
  const auto image = host.latestImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->base64, QStringLiteral("UDI="));
  EXPECT_EQ(image->mimeType, QStringLiteral("image/jpeg"));
  service.addFileToChat(QStringLiteral("pits.csv"), QStringLiteral("text/csv"), "pit,bbl\n");
  ASSERT_TRUE(host.workFiles());
  EXPECT_EQ(host.workFiles(), service.chat().workFiles.get());
}

// The model's delete question waits for the user at most the app tools' limit: unanswered it
// goes away and counts as Cancel, so the turn is not held for ever; a tap on Delete before
// then answers yes.
TEST(JoinHost, TheDeleteQuestionAnswersNoOnceItsLimitPasses) {
  DataLayerEnv env;
  AgentService service{false};
  DialogHost page;
  AgentAppHost host(service, page.page());
  const auto dialog = [&] { return page.find<QWidget>("vessioDeleteConfirm_dialog"); };

  auto unanswered = loop::start(host.confirmDelete(QStringLiteral("Kill sheet \"Well 7\"")));
  ASSERT_TRUE(loop::until([&] { return dialog() && dialog()->isVisible(); }, 5));
  env.clock.advance(AppTools::kConfirmWait - 1s);
  QCoreApplication::processEvents();
  EXPECT_FALSE(unanswered->done());
  EXPECT_TRUE(dialog() && dialog()->isVisible());
  env.clock.advance(1s);
  EXPECT_FALSE(unanswered->get(5));
  ASSERT_TRUE(loop::until([&] { return !dialog() || !dialog()->isVisible(); }, 5));

  auto answered = loop::start(host.confirmDelete(QStringLiteral("Tank system \"Active\"")));
  ASSERT_TRUE(loop::until([&] { return dialog() && dialog()->isVisible(); }, 5));
  auto* yes = page.find<QAbstractButton>("vessioDeleteConfirm_confirm");
  ASSERT_TRUE(yes);
  DialogHost::click(yes);
  EXPECT_TRUE(answered->get(5));
  EXPECT_EQ(env.clock.pendingTimers(), 0);  // the limit was called off
}
