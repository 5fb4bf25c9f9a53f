// The chat panel's view of the real assistant service: the chat and the settings read in
// the panel's terms and the operations passed on.

#include "agent/service/agent_service.h"
#include "agent/service/chat_history.h"
#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "agent/service/turn.h"
#include "agent/service/turn_memory.h"
#include "fakes/data_layer_env.h"
#include "features/assistant/link/agent_panel_link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

namespace {

struct Link : ::testing::Test {
  void SetUp() override { service.onAccountChanged(QStringLiteral("u1")); }
  DataLayerEnv env;
  AgentService service{false};
  AgentPanelLink link{service};
};

}  // namespace

TEST_F(Link, TheChatIsReadInThePanelsTermsAndFollowsEveryChange) {
  QSignalSpy changed(&link, &AgentPanelPort::changed);
  AgentMessage asked(MessageRole::user, QStringLiteral("tally please"));
  AgentMessage step = AgentMessage::tool(QStringLiteral("vessio_step"), QStringLiteral("Reading tally.xlsx"));
  AgentMessage answer(MessageRole::assistant, QStringLiteral("Here is the tally."));
  answer.isTurnAnswer = true;
  answer.rating = 1;
  answer.exportableFiles << ExportableFile{QStringLiteral("tally.xlsx"), QStringLiteral("application/zip"),
                                           QStringLiteral("UEs=")};
  answer.questionChoices = {QStringLiteral("Yes"), QStringLiteral("No")};
  answer.sources << AnswerSource{QStringLiteral("API RP 59"), QStringLiteral("https://example.org/rp59")};
  answer.confidence = AnswerConfidence::sourced;
  answer.answerMode = QStringLiteral("deep");
  answer.modeNote = QStringLiteral("well_control");
  service.chat().messages = {asked, step, answer};
  service.notifyChanged();
  EXPECT_EQ(changed.count(), 1);

  const QList<ChatMessage> chat = link.messages();
  ASSERT_EQ(chat.size(), 3);
  EXPECT_EQ(chat[0].role, ChatRole::user);
  EXPECT_EQ(chat[1].role, ChatRole::tool);
  EXPECT_EQ(chat[1].toolName, QStringLiteral("vessio_step"));
  EXPECT_EQ(chat[2].role, ChatRole::assistant);
  EXPECT_EQ(chat[2].id, answer.id);
  EXPECT_TRUE(chat[2].isFinal);
  EXPECT_EQ(chat[2].rating, 1);
  EXPECT_EQ(chat[2].questionChoices, answer.questionChoices);
  ASSERT_EQ(chat[2].exportableFiles.size(), 1);
  EXPECT_EQ(chat[2].exportableFiles[0].name, QStringLiteral("tally.xlsx"));
  EXPECT_EQ(chat[2].exportableFiles[0].base64, QStringLiteral("UEs="));
  ASSERT_EQ(chat[2].sources.size(), 1);
  EXPECT_EQ(chat[2].sources[0].url, QStringLiteral("https://example.org/rp59"));
  EXPECT_EQ(chat[2].confidence, AnswerConfidence::sourced);
  EXPECT_TRUE(chat[2].canRate);   // the turn's non-blank answer
  EXPECT_FALSE(chat[0].canRate);  // the user's own message
  EXPECT_EQ(chat[2].answerMode, QStringLiteral("deep"));
  EXPECT_EQ(chat[2].modeNote, QStringLiteral("well_control"));

  // A streaming reply grows in place: the panel reads the new text after the change.
  service.chat().messages.last().content = QStringLiteral("Here is the tally, 42 joints.");
  service.notifyChanged();
  EXPECT_EQ(link.messages().last().content, QStringLiteral("Here is the tally, 42 joints."));
}

TEST_F(Link, SettingsAndPanelStateAreTheServices) {
  service.panelControls().setPosition(AgentPosition::bottomLeft);
  EXPECT_EQ(link.corner(), PanelCorner::bottomLeft);
  service.panelControls().setPosition(AgentPosition::bottomRight);
  EXPECT_EQ(link.corner(), PanelCorner::bottomRight);

  link.openPanel();
  EXPECT_TRUE(service.panel().isPanelOpen);
  link.setFullScreen(true);
  EXPECT_TRUE(link.fullScreen());
  link.resizePanel(500.0, std::nullopt);
  EXPECT_EQ(link.panelHeight(), 500.0);
  EXPECT_EQ(link.panelWidth(), service.panel().panelWidth);
  link.togglePanel();
  EXPECT_FALSE(link.panelOpen());

  link.toggleDashboardBanner(false);
  EXPECT_FALSE(service.showDashboardBanner());
  link.setThinkingMode(ThinkingMode::deeper);
  EXPECT_EQ(link.thinkingMode(), ThinkingMode::deeper);

  // Text other screens leave for the input, and the service's request for the file dialog.
  QSignalSpy prefilled(&link, &AgentPanelPort::prefillChanged);
  QSignalSpy attach(&link, &AgentPanelPort::attachRequested);
  service.prefillInput(QStringLiteral("Check this tally"));
  EXPECT_EQ(link.prefill(), QStringLiteral("Check this tally"));
  EXPECT_EQ(prefilled.count(), 1);
  link.setPrefill(std::nullopt);
  EXPECT_FALSE(service.panel().prefill.value().has_value());
  service.panelControls().requestAttach();
  EXPECT_EQ(attach.count(), 1);

  // A screen's file joins the chat's files.
  service.addFileToChat(QStringLiteral("pits.csv"), QStringLiteral("text/csv"), "pit,bbl\n1,40\n");
  ASSERT_EQ(link.chatFiles().size(), 1);
  EXPECT_EQ(link.chatFiles()[0].name, QStringLiteral("pits.csv"));
  EXPECT_EQ(link.chatFiles()[0].bytes, QByteArray("pit,bbl\n1,40\n"));
}

TEST_F(Link, AMessageTypedDuringATurnWaitsInTheQueue) {
  service.panel().isLoading = true;
  link.queueMessage(QStringLiteral("  also the trip sheet "), {});
  QCoreApplication::processEvents();
  ASSERT_EQ(link.queue().size(), 1);
  EXPECT_EQ(link.queue()[0].text, QStringLiteral("also the trip sheet"));
}

TEST_F(Link, TheChatOperationsReachTheService) {
  AgentMessage asked(MessageRole::user, QStringLiteral("hi"));
  AgentMessage answer(MessageRole::assistant, QStringLiteral("Hello."));
  answer.isTurnAnswer = true;
  service.chat().messages = {asked, answer};
  service.panel().queuedMessages = {QueuedMessage{{}, QStringLiteral("later")},
                                    QueuedMessage{{}, QStringLiteral("and this")}};
  service.notifyChanged();

  link.removeQueued(0);
  ASSERT_EQ(link.queue().size(), 1);
  EXPECT_EQ(link.queue()[0].text, QStringLiteral("and this"));

  link.rateMessage(answer.id, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(link.messages().last().rating, 1);

  // Undo from the answer keeps the question; undo from the question empties the chat.
  link.undoFrom(link.messages().last());
  ASSERT_EQ(link.messages().size(), 1);
  EXPECT_EQ(link.messages()[0].content, QStringLiteral("hi"));
  link.undoFrom(link.messages().first());
  EXPECT_TRUE(link.messages().isEmpty());

  service.chat().messages = {asked};
  service.notifyChanged();
  link.startNewChat();
  EXPECT_TRUE(link.messages().isEmpty());
}

// The history list shows the chats kept before, for the account signed in now, also after a
// new start of the app.
TEST_F(Link, TheHistoryListReadsTheStoredChatsWhenItOpens) {
  AgentMessage asked(MessageRole::user, QStringLiteral("open the mud tanks"));
  AgentMessage answer(MessageRole::assistant, QStringLiteral("I opened Mud Tanks."));
  answer.isTurnAnswer = true;
  service.chat().messages = {asked, answer};
  bool saved = false;
  auto save = [](AgentService& s, bool* done) -> QCoro::Task<void> {
    auto saving = s.history().saveConversationHistory();
    co_await saving;
    *done = true;
  };
  auto saving = save(service, &saved);
  for (int i = 0; i < 200 && !saved; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_TRUE(saved);

  AgentService later{false};
  later.onAccountChanged(QStringLiteral("u1"));
  AgentPanelLink laterLink{later};
  laterLink.setShowingHistory(true);
  for (int i = 0; i < 200 && laterLink.sessions().isEmpty(); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_EQ(laterLink.sessions().size(), 1);
  EXPECT_EQ(laterLink.sessions()[0].preview, QStringLiteral("open the mud tanks"));
}
