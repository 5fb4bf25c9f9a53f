// A draft's files on their way to the engine while the user is still typing: the real panel
// over the real service, the engine and the chat links played by the scripted stand-in, the
// early-upload delay on the fake clock.

#include "agent/service/agent_service.h"
#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "core/ai/aichat_engine.h"
#include "core/ai/aichat_link.h"
#include "core/cloud/cloud_start.h"
#include "core/diagnostics/app_stats.h"
#include "core/l10n/localization_scope.h"
#include "core/utils/json.h"
#include "core/widgets/file_progress_tile.h"
#include "fakes/data_layer_env.h"
#include "fakes/screen_shots.h"
#include "features/assistant/agent_chat_panel.h"
#include "features/assistant/link/agent_panel_link.h"
#include "features/assistant/markdown_reply.h"
#include "l10n/file_store_texts.h"
#include "support/ai_stand_in.h"
#include "support/clock_loop.h"
#include "support/model_stream.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using Reply = AiStandIn::Reply;

namespace {

class DraftUploads : public ::testing::Test {
 protected:
  void SetUp() override {
    AppStats::instance().resetForTesting();
    MarkdownReply::resetForTests();
    MarkdownReply::setLoader([](std::function<void(QString)>) {});  // plain replies
    standIn.install();
    standIn.serveChatLinks();
    ASSERT_TRUE(AiChatEndpoints::setBaseUrlForTesting(standIn.origin() + "/engine"));
    cloud = env.signIn("u1");
    service.onAccountChanged(QStringLiteral("u1"));
    service.panel().modeSetting = ThinkingMode::deeper;
    standIn.on("POST", "/engine/v1/chats", Reply::json(200, R"({"chat":{"id":"c1"}})"));
    // Each upload waits at the gate `gate` until the test lets it through (or it is open); a
    // file whose name begins "ready" goes through at once.
    standIn.on("POST", "/engine/v1/files", [this](const AiStandIn::Request& r) {
      uploaded << json::textOr(json::parse(r.body.toStdString()).value_or(Json::object()), "name");
      Reply reply = Reply::json(200, QByteArray(R"({"file":{"id":"f)") + QByteArray::number(uploaded.size()) + "\"}}");
      if (!uploaded.last().startsWith(QStringLiteral("ready"))) reply.steps.prepend(AiStandIn::Step::stall(gate));
      return reply;
    });
    standIn.on("DELETE", "/engine/v1/files/*", [this](const AiStandIn::Request& r) {
      deleted << r.path.section(u'/', -1);
      return Reply::json(200, "{}");
    });
    standIn.on("POST", "/engine/v1/chats/c1/*", [this](const AiStandIn::Request& r) {
      messages << json::parse(r.body.toStdString()).value_or(Json::object());
      return Reply::events(
          {modelstream::engineEvent(1, "run", Json{{"runId", "r1"}}),
           modelstream::engineEvent(2, "delta", Json{{"text", "Merged."}}),
           modelstream::engineEvent(3, "done", Json{{"message", Json{{"id", "m1"}, {"text", "Merged."}}}})});
    });
    openPanel();
  }
  void TearDown() override {
    panel.reset();
    AiChatEndpoints::setBaseUrlForTesting({});
    CloudStart::resetForTesting();
    MarkdownReply::setLoader({});
    MarkdownReply::resetForTests();
  }

  void openPanel() {
    panel = std::make_unique<AgentChatPanel>(&link, PanelCallbacks{});
    panel->setNotice([](const QString&) {});
    panel->setFilePicker([this](QWidget*, std::function<void(QStringList)> chosen) { chosen(picked); });
    panel->resize(420, 700);
    panel->show();
  }
  // Runs the event loop, the fake clock standing still, until `done` holds (at most 10 s).
  static bool settle(const std::function<bool()>& done) {
    QElapsedTimer real;
    real.start();
    while (!done() && real.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
  }
  // A short while of real time for what is already on its way.
  static void idle() {
    for (int i = 0; i < 20; ++i)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  void later(std::chrono::milliseconds by) {
    env.clock.advance(by);
    idle();
  }

  // The user attaches files through the panel's attach band and the file dialog.
  void attach(const QList<std::pair<QString, QByteArray>>& files) {
    picked.clear();
    for (const auto& [name, bytes] : files) {
      QFile f(dir.filePath(name));
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
      picked << f.fileName();
    }
    const qsizetype before = panel->intake().pending().size();
    QTest::mouseClick(button("chatAttach"), Qt::LeftButton);
    QTest::mouseClick(button("chatAttachBand.browse"), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return panel->intake().pending().size() == before + files.size(); }));
  }
  void type(const QString& text) {
    QPlainTextEdit* input = panel->findChild<QPlainTextEdit*>(QStringLiteral("chatInput"));
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Delete);
    QTest::keyClicks(input, text);
  }
  void sendAndWait() {
    QTest::mouseClick(button("chatSend"), Qt::LeftButton);
    ASSERT_TRUE(runWithClock(
        env.clock, [&] { return !service.panel().isLoading && !messages.isEmpty(); }, 50ms, 4000));
    idle();
  }
  QAbstractButton* button(const char* name) {
    auto* b = panel->findChild<QAbstractButton*>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  // The tile of the pending file of that name, as the strip shows it now.
  FileProgressTile* tile(const QString& name) {
    for (FileProgressTile* t : panel->findChildren<FileProgressTile*>(QStringLiteral("pendingFile")))
      if (t->accessibleName().startsWith(name)) return t;
    return nullptr;
  }
  std::optional<FileProgress> progressOf(const QString& name) {
    for (const AttachedFile& f : panel->intake().pending())
      if (f.name == name) return link.fileProgressOf(f);
    return std::nullopt;
  }
  QStringList fileIdsSent(int message) const {
    QStringList ids;
    for (const Json& id : messages[message].value("fileIds", Json::array())) ids << json::toQ(id.get<std::string>());
    return ids;
  }

  DataLayerEnv env;
  AiStandIn standIn;
  DataLayerEnv::Cloud cloud;
  AgentService service{false};
  AgentPanelLink link{service};
  std::unique_ptr<AgentChatPanel> panel;
  QTemporaryDir dir;
  QStringList picked;
  QString gate = QStringLiteral("upload");
  QStringList uploaded;  // the names of the files uploaded to the engine, in order
  QStringList deleted;   // the engine file ids deleted
  QList<Json> messages;  // the message requests to the engine's chat
};

}  // namespace

// Waiting is what makes the send quick: the file goes up after the delay, its tile shows it
// going, and the send then hands over the engine's id without uploading it again.
TEST_F(DraftUploads, AnEngineDraftsFileGoesUpAfterTheDelayOnItsTileAndTheSendHandsItsIdOver) {
  attach({{"pits.csv", "pit,bbl\n1,40\n2,55\n"}});
  type(QStringLiteral("merge these into one tally"));
  later(1900ms);
  EXPECT_TRUE(uploaded.isEmpty());

  later(100ms);
  ASSERT_TRUE(settle([&] { return standIn.stalled() == 1; }));
  EXPECT_EQ(uploaded, QStringList{"pits.csv"});
  ASSERT_TRUE(settle([&] { return tile("pits.csv") && tile("pits.csv")->findChild<QProgressBar*>(); }));
  const std::optional<FileProgress> going = progressOf("pits.csv");
  ASSERT_TRUE(going);
  EXPECT_EQ(going->stage, FileStage::uploading);
  EXPECT_EQ(tile("pits.csv")->statusText(),
            fileStoreTexts(l10n::stringsFor(panel.get())).fileUploading(going->percent()));

  standIn.release(QStringLiteral("upload"));
  ASSERT_TRUE(settle([&] { return progressOf("pits.csv") == FileProgress::done(); }));
  ASSERT_NE(tile("pits.csv"), nullptr);
  EXPECT_EQ(tile("pits.csv")->findChild<QProgressBar*>(), nullptr);  // done: no bar

  sendAndWait();
  EXPECT_EQ(uploaded.size(), 1);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(fileIdsSent(0), QStringList{"f1"});
  EXPECT_EQ(AppStats::instance().counts().at(QStringLiteral("vz_engine_early_upload_used")), 1);
  EXPECT_TRUE(deleted.isEmpty());
}

// A picture's thumbnail shows its upload as it goes, in words for a screen reader too.
TEST_F(DraftUploads, APicturesThumbnailShowsItsUpload) {
  QImage gauge(40, 30, QImage::Format_RGB32);
  gauge.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  gauge.save(&buffer, "PNG");
  panel->intake().setShrinker([](QByteArray) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; });
  attach({{"gauge.png", png}});
  type(QStringLiteral("what does this gauge read"));
  later(2000ms);
  ASSERT_TRUE(settle([&] { return standIn.stalled() == 1; }));
  ASSERT_TRUE(
      settle([&] { return progressOf("gauge.png") && progressOf("gauge.png")->stage == FileStage::uploading; }));
  QWidget* thumb = panel->findChild<QWidget*>(QStringLiteral("photoThumb"));
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(
      thumb->accessibleName(),
      "gauge.png, " + fileStoreTexts(l10n::stringsFor(panel.get())).fileUploading(progressOf("gauge.png")->percent()));
  standIn.release(QStringLiteral("upload"));
  ASSERT_TRUE(settle([&] { return progressOf("gauge.png") == FileProgress::done(); }));
  EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("photoThumb"))->accessibleName(), "gauge.png");
}

// The draft as typed decides: only a message the engine will answer sends its files early,
// and one that stops being such a message before the delay has passed sends nothing.
TEST_F(DraftUploads, OnlyADraftTheEngineWillAnswerSendsItsFilesEarly) {
  standIn.release(QStringLiteral("upload"));
  struct Case {
    const char* what;
    std::optional<ThinkingMode> mode;  // none: auto
    QStringList texts;                 // typed in turn, a second apart
    bool engine;                       // the engine's address is known
    bool early;
  } cases[] = {
      {"auto, a file alone", std::nullopt, {""}, true, false},
      {"auto, a file job", std::nullopt, {"merge these into one tally"}, true, true},
      {"auto, a plain conversion", std::nullopt, {"convert this to excel"}, true, false},
      {"auto, a file job turned conversion", std::nullopt, {"merge these", "convert this to excel"}, true, false},
      {"auto, a conversion turned file job", std::nullopt, {"convert this to excel", "merge these"}, true, true},
      {"fast, a file job", ThinkingMode::fast, {"merge these into one tally"}, true, false},
      {"deeper, any text", ThinkingMode::deeper, {"what is in here"}, true, true},
      {"deeper, without the engine", ThinkingMode::deeper, {"what is in here"}, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service.panel().modeSetting = c.mode;
    if (!c.engine) {
      ASSERT_TRUE(AiChatEndpoints::setBaseUrlForTesting({}));
    }
    const qsizetype before = uploaded.size();
    const QString name = QStringLiteral("pits%1.csv").arg(++n);
    attach({{name, "pit,bbl\n" + QByteArray::number(n) + ",40\n"}});
    for (const QString& text : c.texts) {
      type(text);
      later(1000ms);
    }
    later(3000ms);
    EXPECT_EQ(uploaded.size() - before, c.early ? 1 : 0);
    EXPECT_EQ(progressOf(name) == FileProgress::done(), c.early);
    // The draft goes, and with it what it had started.
    panel.reset();
    openPanel();
    ASSERT_TRUE(AiChatEndpoints::setBaseUrlForTesting(standIn.origin() + "/engine"));
  }
}

// What the user takes back stops its upload: a file removed while it waits sends nothing, one
// removed once it is up is deleted on the engine, and a draft thrown away stops the upload
// under way and the one still waiting.
TEST_F(DraftUploads, ARemovedFileOrADiscardedDraftStopsItsUpload) {
  type(QStringLiteral("merge these into one tally"));
  attach({{"waits.csv", "pit,bbl\n1,40\n"}});
  later(1000ms);
  QTest::mouseClick(tile("waits.csv")->findChild<QAbstractButton*>(QStringLiteral("fileProgressRemove")),
                    Qt::LeftButton);
  later(3000ms);
  EXPECT_TRUE(uploaded.isEmpty());
  EXPECT_TRUE(panel->intake().pending().isEmpty());

  attach({{"up.csv", "pit,bbl\n2,55\n"}});
  later(2000ms);
  ASSERT_TRUE(settle([&] { return standIn.stalled() == 1; }));
  standIn.release(QStringLiteral("upload"));
  ASSERT_TRUE(settle([&] { return progressOf("up.csv") == FileProgress::done(); }));
  QTest::mouseClick(tile("up.csv")->findChild<QAbstractButton*>(QStringLiteral("fileProgressRemove")), Qt::LeftButton);
  ASSERT_TRUE(settle([&] { return deleted == QStringList{"f1"}; }));

  // One upload stalls at the engine, the next waits for its delay, and the draft goes.
  gate = QStringLiteral("late");
  attach({{"late.csv", "pit,bbl\n3,60\n"}});
  later(2000ms);
  ASSERT_TRUE(settle([&] { return standIn.stalled() == 1; }));
  attach({{"never.csv", "pit,bbl\n4,70\n"}});
  later(1000ms);
  const QList<AttachedFile> draft = panel->intake().pending();
  panel.reset();
  ASSERT_TRUE(settle([&] { return standIn.stalled() == 0; }));  // its connection was closed
  later(3000ms);
  EXPECT_EQ(uploaded.size(), 2);  // up.csv and late.csv; never.csv never left
  for (const AttachedFile& f : draft) EXPECT_FALSE(link.fileProgressOf(f).has_value()) << f.name.toStdString();
  // A stopped upload is no failure.
  EXPECT_EQ(AppStats::instance().counts().count(QStringLiteral("vz_engine_early_upload_failed")), 0u);
}

// A file the engine's copy of the chat already has (sent with an earlier message) is found,
// shows as done at once and goes with the next message without a new upload.
TEST_F(DraftUploads, AFileTheChatAlreadyHasIsFoundAndNotUploadedAgain) {
  standIn.release(QStringLiteral("upload"));
  attach({{"pits.csv", "pit,bbl\n1,40\n"}});
  type(QStringLiteral("merge these into one tally"));
  sendAndWait();
  ASSERT_EQ(uploaded.size(), 1);

  messages.clear();
  attach({{"pits.csv", "pit,bbl\n1,40\n"}});
  type(QStringLiteral("and add them up"));
  later(2000ms);
  ASSERT_TRUE(settle([&] { return progressOf("pits.csv") == FileProgress::done(); }));
  sendAndWait();
  EXPECT_EQ(uploaded.size(), 1);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(fileIdsSent(0), QStringList{"f1"});
}

// Pictures of a draft whose files are on their way (KESTROVE_SHOTS=<folder>); nothing is
// asserted.
TEST_F(DraftUploads, Pictures) {
  if (!shots::enabled()) GTEST_SKIP() << "pictures only: set KESTROVE_SHOTS to a folder";
  panel.reset();
  QImage gauge(160, 120, QImage::Format_RGB32);
  gauge.fill(QColor(0x2e, 0x6f, 0x8e));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  gauge.save(&buffer, "PNG");
  shots::capture(
      "assistant-draft-uploads",
      [&]() -> QWidget* {
        openPanel();
        panel->intake().setShrinker(
            [](QByteArray) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; });
        attach({{"ready-tally.csv", "joint,length\n1,31.2\n"},
                {"pit-log-march.csv", QByteArray(300000, 'x')},
                {"gauge.png", png}});
        type(QStringLiteral("merge these into one tally"));
        later(2000ms);
        settle([&] { return standIn.stalled() == 2; });
        idle();
        return panel.release();
      },
      QSize(420, 640));
  // The reply where no model can be reached (the stand-in serves no gateway).
  shots::capture(
      "assistant-no-model-reply",
      [&]() -> QWidget* {
        link.startNewChat();
        service.panel().modeSetting = ThinkingMode::fast;
        openPanel();
        type(QStringLiteral("why does the pit gain after a connection?"));
        QTest::mouseClick(button("chatSend"), Qt::LeftButton);
        runWithClock(
            env.clock, [&] { return !service.panel().isLoading && service.chat().messages.size() >= 2; }, 50ms, 4000);
        idle();
        return panel.release();
      },
      QSize(420, 640));
}
