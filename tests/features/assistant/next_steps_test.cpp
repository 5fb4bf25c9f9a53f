// The steps under a reply and the thinking-mode sheet as a user reaches them: the real panel
// over the real service, the model's gateway played by the scripted stand-in.

#include "agent/service/agent_service.h"
#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "core/ai/agent_settings.h"
#include "core/cloud/cloud_start.h"
#include "core/diagnostics/app_stats.h"
#include "core/l10n/localization_scope.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "features/assistant/agent_chat_panel.h"
#include "features/assistant/link/agent_panel_link.h"
#include "features/assistant/markdown_reply.h"
#include "features/assistant/message_list.h"
#include "l10n/app_localizations_fwd.h"
#include "l10n/assistant_chat_texts.h"
#include "l10n/assistant_panel_texts.h"
#include "support/ai_stand_in.h"
#include "support/clock_loop.h"
#include "support/model_stream.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace std::chrono_literals;
using Reply = AiStandIn::Reply;

namespace {

const QString kQuestion = QStringLiteral("what should I check before tripping out?");
const QString kExport = QStringLiteral("Explain the hole fill check");
const QString kAttach = QStringLiteral("Attach the pit log");

class NextSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    AppStats::instance().resetForTesting();
    MarkdownReply::resetForTests();
    MarkdownReply::setLoader([](std::function<void(QString)>) {});  // plain replies
    standIn.install();
    cloud = env.signIn("u1");
    service.onAccountChanged(QStringLiteral("u1"));
    service.panel().modeSetting = ThinkingMode::fast;
    standIn.onFunction("assistantAnswer", Reply::ndjson({R"({"result":{"route":"app"}})"}));
    // The first question's reply offers two steps; every later turn waits at the gate
    // `turn` while `hold` is set, so that the test sees it running.
    standIn.onFunction("aiGateway", [this](const AiStandIn::Request& r) {
      bodies << r.body;
      if (bodies.size() == 1)
        return Reply::events(
            {modelstream::text("Check the trip tank and the hole fill.\n<next>" + kExport.toStdString() +
                               "</next>\n<next>" + kAttach.toStdString() + "</next>"),
             modelstream::end("end_turn")});
      Reply reply = Reply::events({modelstream::text("Done."), modelstream::end("end_turn")});
      if (hold) reply.steps.prepend(AiStandIn::Step::stall(QStringLiteral("turn")));
      return reply;
    });
    panel = std::make_unique<AgentChatPanel>(&link, PanelCallbacks{});
    panel->setNotice([](const QString&) {});
    panel->setFilePicker([this](QWidget*, std::function<void(QStringList)> chosen) {
      ++dialogs;
      chosen(picked);
    });
    panel->resize(420, 760);
    panel->show();
  }
  void TearDown() override {
    panel.reset();
    CloudStart::resetForTesting();
    MarkdownReply::setLoader({});
    MarkdownReply::resetForTests();
  }

  bool drive(const std::function<bool()>& done) { return runWithClock(env.clock, done, 50ms, 4000); }
  bool idleNow() const { return !service.panel().isLoading; }

  QPlainTextEdit* input() { return panel->findChild<QPlainTextEdit*>(QStringLiteral("chatInput")); }
  QAbstractButton* button(const char* name) {
    auto* b = panel->findChild<QAbstractButton*>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  void type(const QString& text) {
    input()->selectAll();
    QTest::keyClick(input(), Qt::Key_Delete);
    QTest::keyClicks(input(), text);
  }
  // Asks the first question through the composer and waits for its reply's steps.
  void askFirst() {
    type(kQuestion);
    QTest::mouseClick(button("chatSend"), Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return idleNow() && chips().size() == 2; }));
  }
  // A sheet that closed is gone from sight at once and deleted later: only what is shown counts.
  QWidget* shown(const QString& name) {
    for (QWidget* w : panel->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  QList<QPushButton*> chips() { return panel->messageList()->findChildren<QPushButton*>(QStringLiteral("nextStep")); }
  QPushButton* chip(const QString& text) {
    for (QPushButton* b : chips())
      if (b->text() == text) return b;
    return nullptr;
  }
  void attachFile(const QString& name) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("pit,bbl\n1,40\n");
    f.close();
    picked = {f.fileName()};
    QTest::mouseClick(button("chatAttach"), Qt::LeftButton);
    QTest::mouseClick(button("chatAttachBand.browse"), Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return panel->intake().pending().size() == 1; }));
    picked.clear();
  }
  QStringList userTexts() const {
    QStringList out;
    for (const AgentMessage& m : service.chat().messages)
      if (m.role == MessageRole::user) out << m.content;
    return out;
  }
  int count(const char* name) const {
    const auto counts = AppStats::instance().counts();
    const auto it = counts.find(QString::fromLatin1(name));
    return it == counts.end() ? 0 : int(it->second);
  }

  DataLayerEnv env;
  AiStandIn standIn;
  DataLayerEnv::Cloud cloud;
  AgentService service{false};
  AgentPanelLink link{service};
  std::unique_ptr<AgentChatPanel> panel;
  QTemporaryDir dir;
  QStringList picked;
  int dialogs = 0;  // file dialogs opened
  bool hold = false;
  QList<QByteArray> bodies;  // what reached the gateway, in order
};

}  // namespace

// A step goes as a message of its own: the draft's text and its file stay in the composer,
// the chips are out of reach while the step's turn runs and back when it ends, and an attach
// step opens the file dialog.
TEST_F(NextSteps, AStepSendsOnlyItsTextLeavesTheDraftAndWaitsOutARunningTurn) {
  askFirst();
  for (QPushButton* b : chips()) EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
  type(QStringLiteral("and the trip margin?"));
  attachFile(QStringLiteral("pits.csv"));

  hold = true;
  QTest::mouseClick(chip(kExport), Qt::LeftButton);
  ASSERT_TRUE(drive([&] { return standIn.stalled() == 1; }));
  ASSERT_TRUE(service.panel().isLoading);
  EXPECT_EQ(userTexts(), (QStringList{kQuestion, kExport}));
  EXPECT_TRUE(service.chat().messages.last().fileAttachments.isEmpty());
  ASSERT_EQ(bodies.size(), 2);
  EXPECT_TRUE(bodies[1].contains(kExport.toUtf8()));
  EXPECT_FALSE(bodies[1].contains("trip margin"));
  EXPECT_FALSE(bodies[1].contains("pits.csv"));
  // The draft is as the user left it.
  EXPECT_EQ(input()->toPlainText(), QStringLiteral("and the trip margin?"));
  ASSERT_EQ(panel->intake().pending().size(), 1);
  EXPECT_EQ(panel->intake().pending()[0].name, QStringLiteral("pits.csv"));

  // While the turn runs no chip takes a tap, so nothing queues behind it.
  ASSERT_EQ(chips().size(), 2);
  for (QPushButton* b : chips()) EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  QTest::mouseClick(chip(kAttach), Qt::LeftButton);
  EXPECT_TRUE(service.panel().queuedMessages.isEmpty());
  EXPECT_EQ(dialogs, 1);  // the one that attached pits.csv

  standIn.release(QStringLiteral("turn"));
  ASSERT_TRUE(drive([&] { return idleNow(); }));
  for (QPushButton* b : chips()) EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
  EXPECT_EQ(count("vz_next_step_tap"), 1);

  // An attach step asks for files; nothing is sent.
  QTest::mouseClick(chip(kAttach), Qt::LeftButton);
  ASSERT_TRUE(drive([&] { return dialogs == 2; }));
  EXPECT_EQ(userTexts(), (QStringList{kQuestion, kExport}));
  EXPECT_EQ(bodies.size(), 2);
  EXPECT_EQ(count("vz_next_step_tap"), 2);
  EXPECT_EQ(input()->toPlainText(), QStringLiteral("and the trip margin?"));
}

// A step tapped while an earlier message is being edited goes on its own; the edit stays in
// progress and is sent, as edited, only when the user sends it.
TEST_F(NextSteps, AStepTappedWhileEditingLeavesTheEditInProgress) {
  askFirst();
  QTest::mouseClick(panel->messageList()->findChild<QPushButton*>(QStringLiteral("bubbleEdit")), Qt::LeftButton);
  const QString edited = QStringLiteral("what should I check before tripping in?");
  type(edited);

  QTest::mouseClick(chip(kExport), Qt::LeftButton);
  ASSERT_TRUE(drive([&] { return idleNow() && userTexts().size() == 2; }));
  EXPECT_EQ(userTexts(), (QStringList{kQuestion, kExport}));
  EXPECT_EQ(input()->toPlainText(), edited);
  EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("chatEditing"))->isVisible());

  QTest::mouseClick(button("chatSend"), Qt::LeftButton);
  ASSERT_TRUE(drive([&] { return idleNow() && userTexts().size() == 1; }));
  EXPECT_EQ(userTexts(), QStringList{edited});  // the chat cut back to the edited message
}

// The composer's mode button opens the sheet: the four modes with their labels and hints, the
// current one marked with a check at its row's end (the left in Arabic); a swipe on the
// handle closes it with nothing changed, and a tapped row becomes the mode.
TEST_F(NextSteps, TheModeSheetListsTheModesChecksTheCurrentOneAndADismissChangesNothing) {
  struct Case {
    const char* what;
    std::unique_ptr<AppLocalizations> strings;
    Qt::LayoutDirection direction;
  };
  Case cases[] = {{"English", std::unique_ptr<AppLocalizations>(l10n::newAppLocalizationsEn()), Qt::LeftToRight},
                  {"Arabic", std::unique_ptr<AppLocalizations>(l10n::newAppLocalizationsAr()), Qt::RightToLeft}};
  const QStringList names{"auto", "fast", "deeper", "accuratePlus"};
  const QStringList english{"Auto", "Fast", "Deeper", "Accurate +"};
  const QStringList hints{"Picks Fast, Deeper or Accurate + for each message",
                          "Quick answers and app screens in seconds", "Thorough and works with your files",
                          "Double-checked before you get it"};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AppLocalizations& l = *c.strings;
    l10n::LocalizationScope::install(panel.get(), &l);
    panel->setLayoutDirection(c.direction);
    const QStringList labels{assistantChatTexts(l).vessioModeAuto(), assistantChatTexts(l).vessioModeFast(),
                             assistantPanelTexts(l).vessioModeDeeper(),
                             assistantPanelTexts(l).vessioModeAccuratePlus()};
    if (c.direction == Qt::LeftToRight) {
      EXPECT_EQ(labels, english);
      EXPECT_EQ(assistantPanelTexts(l).vessioThinkingMode(), QStringLiteral("Thinking mode"));
    }
    QTest::mouseClick(button("chatMode"), Qt::LeftButton);
    QWidget* sheet = nullptr;
    ASSERT_TRUE(drive([&] { return (sheet = shown(QStringLiteral("thinkingModeSheet"))); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("thinkingModeSheet.title"))->text(),
              assistantPanelTexts(l).vessioThinkingMode());
    for (int i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i].toStdString());
      QWidget* row = sheet->findChild<QWidget*>(QStringLiteral("thinking-") + names[i]);
      ASSERT_NE(row, nullptr);
      const auto* label = row->findChild<QLabel*>(QStringLiteral("thinkingModeSheet.label"));
      EXPECT_EQ(label->text(), labels[i]);
      const QString hint = row->findChild<QLabel*>(QStringLiteral("thinkingModeSheet.hint"))->text();
      if (c.direction == Qt::LeftToRight) EXPECT_EQ(hint, hints[i]);
      else EXPECT_NE(hint, hints[i]);
      const bool current = names[i] == QStringLiteral("fast");
      EXPECT_EQ(row->property("selected").toBool(), current);
      const auto* check = row->findChild<QLabel*>(QStringLiteral("thinkingModeSheet.check"));
      ASSERT_EQ(check != nullptr, current);
      if (!check) continue;
      EXPECT_FALSE(check->pixmap().isNull());
      // At the row's end, past the texts.
      if (c.direction == Qt::LeftToRight) EXPECT_GE(check->geometry().left(), label->geometry().right());
      else EXPECT_LE(check->geometry().right(), label->geometry().left());
    }

    // Pulled down by its handle, the sheet goes and the mode stays.
    QWidget* handle = sheet->findChild<QWidget*>(QStringLiteral("thinkingModeSheet.handle"));
    ASSERT_NE(handle, nullptr);
    const QPoint at = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, 80));
    ASSERT_TRUE(drive([&] { return !shown(QStringLiteral("thinkingModeSheet")); }));
    EXPECT_EQ(link.thinkingMode(), ThinkingMode::fast);
    EXPECT_EQ(count("vz_mode_set_fast"), 0);
  }

  // A row picked becomes the mode, and the button shows it.
  QTest::mouseClick(button("chatMode"), Qt::LeftButton);
  QWidget* row = nullptr;
  ASSERT_TRUE(drive([&] { return (row = shown(QStringLiteral("thinking-deeper"))); }));
  QTest::mouseClick(row, Qt::LeftButton);
  ASSERT_TRUE(drive([&] { return link.thinkingMode() == ThinkingMode::deeper; }));
  EXPECT_EQ(count("vz_mode_set_deeper"), 1);
  EXPECT_EQ(button("chatMode")->property("modeIcon").toString(), QStringLiteral("psychology"));
}
