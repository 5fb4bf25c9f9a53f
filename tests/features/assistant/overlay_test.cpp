// The overlay and the floating button driven offscreen on the fake clock.
#include "core/cloud/firebase_ready.h"
#include "core/diagnostics/app_stats.h"
#include "core/platform/plugin_registry.h"
#include "fakes/fake_cloud_session.h"
#include "core/diagnostics/detached_task.h"
#include "core/routing/app_navigators.h"
#include "core/routing/navigator.h"
#include "core/widgets/dialogs.h"
#include "core/runtime/fake_clock.h"
#include "core/startup/first_frame.h"
#include "fakes/memory_preferences.h"
#include "fakes/theme_switch.h"
#include "fakes/window_navigator.h"
#include "features/profile/widgets/profile_avatar.h"
#include <QPlainTextEdit>
#include "core/ai/agent_settings.h"

#include <cmath>
#include "fake_agent_panel.h"
#include "features/assistant/agent_chat_panel.h"
#include "features/assistant/agent_overlay.h"
#include "features/assistant/button_clearance.h"
#include "core/widgets/floating_room.h"
#include "features/assistant/floating_agent_button.h"
#include "features/assistant/markdown_reply.h"

#include <QCoreApplication>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QScreen>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.install();
    ReducedMotion::setForTests(true);
    MarkdownReply::setLoader([](std::function<void(QString)>) {});
  }
  void TearDown() override {
    overlay.reset();
    ReducedMotion::setForTests(std::nullopt);
    MarkdownReply::setLoader({});
    MarkdownReply::resetForTests();
  }
  void make(bool signedIn, QSize size = QSize(1200, 900)) {
    signedIn_ = signedIn;
    OverlayHooks hooks;
    hooks.signedIn = [this] { return signedIn_; };
    hooks.askGuestToSignUp = [this] { ++guestAsks; };
    hooks.resumeAfterSignIn = [this] { ++resumes; };
    hooks.onOpened = [this] { events << "opened"; };
    hooks.onClosed = [this] { events << "closed"; };
    overlay = std::make_unique<KestroveAgentOverlay>(&service, new QWidget, hooks);
    overlay->resize(size);
    overlay->show();
    QCoreApplication::processEvents();
  }
  FakeClock clock;
  FakeAgentPanel service;
  std::unique_ptr<KestroveAgentOverlay> overlay;
  bool signedIn_ = false;
  int guestAsks = 0;
  int resumes = 0;
  QStringList events;
};

}  // namespace

TEST_F(Overlay, AGuestGetsTheButtonAndTheSignUpNeverThePanel) {
  make(false);
  overlay->button()->findChild<QWidget*>();
  service.open = true;  // even if something opened it
  service.notify();
  EXPECT_FALSE(overlay->panelArea()->isVisible());
  // The button's tap asks for sign-up.
  auto* button = overlay->button();
  const QPointF centre = button->position() + QPointF(29, 29);
  QMouseEvent press(QEvent::MouseButtonPress, centre, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, centre, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(button, &press);
  QCoreApplication::sendEvent(button, &release);
  EXPECT_EQ(guestAsks, 1);
  EXPECT_FALSE(service.calls.contains(QStringLiteral("toggle")));

  // Signing in resumes the kept request once; later changes do not resume it again.
  EXPECT_EQ(resumes, 0);
  signedIn_ = true;
  overlay->refresh();
  EXPECT_EQ(resumes, 1);
  service.notify();
  EXPECT_EQ(resumes, 1);
}

TEST_F(Overlay, AUserSignedInFromTheStartResumesNothing) {
  make(true);
  service.notify();
  EXPECT_EQ(resumes, 0);
}

TEST_F(Overlay, OpeningClosingAndTheBackAction) {
  make(true);
  EXPECT_TRUE(events.isEmpty());               // closed at the first build: no closing work
  EXPECT_FALSE(AppBackHandler::handleBack());  // closed: the back action goes on to the pages
  service.openPanel();
  EXPECT_EQ(events, QStringList{QStringLiteral("opened")});
  EXPECT_DOUBLE_EQ(overlay->openFraction(), 1.0);  // reduced motion: no slide
  EXPECT_TRUE(overlay->panelArea()->isVisible());
  EXPECT_EQ(overlay->panelArea()->geometry(), QRect(1200 - 24 - 400, 900 - 675, 400, 675));
  EXPECT_TRUE(AppBackHandler::handleBack());
  EXPECT_FALSE(service.open);
  EXPECT_EQ(events.last(), QStringLiteral("closed"));
  EXPECT_DOUBLE_EQ(overlay->openFraction(), 0.0);
  // The panel stays built while closed: its draft survives.
  EXPECT_NE(overlay->panel(), nullptr);
}

TEST_F(Overlay, DragsResizeThenGoFullScreenAndBack) {
  make(true, QSize(600, 700));
  service.openPanel();
  EXPECT_EQ(overlay->panelArea()->geometry(), QRect(0, 8, 600, 692));  // narrow: the full width
  overlay->dragHeight(-(692 + 24 - 692));
  EXPECT_TRUE(service.full);
  overlay->dragHeight(12);
  EXPECT_TRUE(service.full);
  overlay->dragHeight(13);
  EXPECT_FALSE(service.full);
  EXPECT_EQ(service.height, 652.0);
}

TEST_F(Overlay, TheDoneTickLastsFourSecondsButNotAfterAStop) {
  make(true);
  FloatingAgentButton* b = overlay->button();
  service.loading = true;
  service.notify();
  EXPECT_FALSE(b->done());
  service.loading = false;
  service.notify();
  EXPECT_TRUE(b->done());
  clock.advance(3999ms);
  EXPECT_TRUE(b->done());
  clock.advance(1ms);
  EXPECT_FALSE(b->done());

  service.loading = true;
  service.notify();
  service.loading = false;
  service.stopped = true;
  service.notify();
  EXPECT_FALSE(b->done());
}

TEST_F(Overlay, TheButtonRestsByTheCornerAndHidesOnTheTarget) {
  make(true);
  FloatingAgentButton* b = overlay->button();
  EXPECT_EQ(b->position(), QPointF(1200 - 82, 900 - 82));  // no saved place: bottom right
  service.panelCorner = PanelCorner::bottomLeft;
  service.notify();
  EXPECT_EQ(b->position().x(), 24);  // settled on the corner's side

  const QPointF start = b->position();
  b->beginDrag();
  const QPointF target = hideTargetCentre(b->metrics()) - QPointF(29, 29);
  b->dragBy(target - start);
  EXPECT_TRUE(b->overTarget());
  b->endDrag();
  EXPECT_FALSE(service.button);
  EXPECT_TRUE(b->hintShown());
  EXPECT_EQ(b->position(), start);  // back at the edge and height where the drag began
  clock.advance(4000ms);
  EXPECT_FALSE(b->hintShown());
  b->showAgain();
  EXPECT_TRUE(service.button);
}

// The window grows from 1280 x 720 to 1920 x 1080 and back: the button keeps its corner,
// at the edge and as high above the bottom as the user left it.
TEST_F(Overlay, TheButtonFollowsTheWindowsCorner) {
  make(true, QSize(1280, 720));
  FloatingAgentButton* b = overlay->button();
  EXPECT_EQ(b->position(), QPointF(1280 - 82, 720 - 82));
  b->beginDrag();
  b->dragBy(QPointF(0, -200));
  b->endDrag();
  EXPECT_EQ(b->position(), QPointF(1280 - 82, 720 - 282));
  overlay->resize(1920, 1080);
  QCoreApplication::processEvents();
  EXPECT_EQ(b->position(), QPointF(1920 - 82, 1080 - 282));
  service.panelCorner = PanelCorner::bottomLeft;
  service.notify();
  overlay->resize(1280, 720);
  QCoreApplication::processEvents();
  EXPECT_EQ(b->position(), QPointF(24, 720 - 282));
  overlay->resize(400, 200);  // too short to keep the height: pulled inside
  QCoreApplication::processEvents();
  EXPECT_EQ(b->position(), QPointF(24, 64));  // the highest it may stand
}

// Drawn frame by frame, the glide to the other corner leaves nothing behind: what the
// window holds afterwards is the page and the one button at its end.
TEST_F(Overlay, AGlideLeavesNoCopiesOfTheButton) {
  ReducedMotion::setForTests(false);
  OverlayHooks hooks;
  hooks.signedIn = [] { return true; };
  const QColor pageColour(200, 10, 10);
  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, pageColour);
  page->setPalette(pal);
  overlay = std::make_unique<KestroveAgentOverlay>(&service, page, hooks);
  overlay->resize(1200, 900);
  overlay->show();
  QCoreApplication::processEvents();
  FloatingAgentButton* b = overlay->button();
  service.panelCorner = PanelCorner::bottomLeft;
  service.notify();
  for (int frame = 0; frame < 30; ++frame) {
    clock.advance(16ms);
    QCoreApplication::processEvents();  // each frame painted, as a screen shows it
  }
  ASSERT_EQ(b->position().x(), 24);
  // What the window's backing store holds, not a fresh rendering of the widgets.
  const QImage shown = overlay->screen()->grabWindow(overlay->winId()).toImage();
  const int y = int(b->position().y() + 29);
  int copies = 0;
  for (int x = 24 + 58 + 8; x < shown.width(); x += 2)
    if (shown.pixelColor(x, y) != pageColour) ++copies;
  EXPECT_EQ(copies, 0) << "pixels of the button left along its way";
}

// A dialog's backdrop dims the page: the button is out of sight under it, and back after.
TEST_F(Overlay, TheButtonStaysUnderADialogsBackdrop) {
  OverlayHooks hooks;
  hooks.signedIn = [] { return true; };
  auto* nav = new Navigator;
  overlay = std::make_unique<KestroveAgentOverlay>(&service, nav, hooks);
  overlay->resize(1200, 900);
  auto first = nav->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QWidget));
  overlay->show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(overlay->button()->isVisible());
  auto* body = new DialogBody;
  auto asking = presentDialog(nav->top()->widget(), body);
  QCoreApplication::processEvents();
  EXPECT_FALSE(overlay->button()->isVisible());
  body->dismiss();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(overlay->button()->isVisible());
}

// A page with a scrolling body and a fixed bar at its foot: the bar lifts the button above
// it, the body keeps a strip along the button's side so that none of its rows passes under
// the button at any scroll position, and a button hidden to its tab gives the strip back and
// comes down again.
TEST_F(Overlay, TheButtonKeepsClearOfThePagesControls) {
  OverlayHooks hooks;
  hooks.signedIn = [] { return true; };
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  auto* rows = new QVBoxLayout(body);
  for (int i = 0; i < 30; ++i) rows->addWidget(new QPushButton(QStringLiteral("Row %1").arg(i)));
  scroll->setWidget(body);
  column->addWidget(scroll, 1);
  auto* bar = new QPushButton(QStringLiteral("Generate"));
  bar->setFixedHeight(48);
  column->addWidget(bar);
  overlay = std::make_unique<KestroveAgentOverlay>(&service, page, hooks);
  overlay->resize(1280, 720);
  overlay->show();
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  FloatingAgentButton* b = overlay->button();
  const QRectF seen = b->shownRect();
  const QRect barRect(bar->mapTo(overlay.get(), QPoint(0, 0)), bar->size());
  EXPECT_LE(seen.bottom(), barRect.top() - ButtonClearance::kGap) << "above the bar";
  EXPECT_EQ(b->position(), QPointF(1280 - 82, 720 - 82)) << "the user's place is kept";
  EXPECT_GT(floating_room::givenSide(scroll), 0);
  EXPECT_EQ(floating_room::sideGiven(scroll), Qt::RightEdge);
  auto rowsClear = [&] {
    for (QPushButton* row : body->findChildren<QPushButton*>())
      if (row->mapTo(overlay.get(), QPoint(row->width(), 0)).x() > seen.left() - ButtonClearance::kGap) return false;
    return true;
  };
  EXPECT_TRUE(rowsClear()) << "no row reaches the button's column";
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
  QCoreApplication::processEvents();
  EXPECT_TRUE(rowsClear()) << "scrolled half way";

  // Hidden to its tab, the button gives the strip back.
  b->hideButton();
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(floating_room::givenSide(scroll), 0);
  EXPECT_FALSE(rowsClear());
  bar->hide();
  b->showAgain();
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(b->shownRect().topLeft(), b->position()) << "nothing at the foot: back down";
}

TEST_F(Overlay, AHeldButtonHidesAndItsReleaseIsNoTap) {
  make(true);
  FloatingAgentButton* b = overlay->button();
  const QPointF centre = b->position() + QPointF(29, 29);
  auto press = [&] {
    QMouseEvent e(QEvent::MouseButtonPress, centre, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(b, &e);
  };
  auto release = [&] {
    QMouseEvent e(QEvent::MouseButtonRelease, centre, centre, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(b, &e);
  };
  // A short press is a tap.
  press();
  clock.advance(499ms);
  release();
  EXPECT_EQ(service.calls.last(), QStringLiteral("toggle"));
  clock.advance(1000ms);  // the cancelled hold does nothing later
  EXPECT_TRUE(service.button);

  // Held: hidden with the hint, and the release opens nothing.
  service.calls.clear();
  press();
  clock.advance(500ms);
  EXPECT_FALSE(service.button);
  EXPECT_TRUE(b->hintShown());
  release();
  EXPECT_FALSE(service.calls.contains(QStringLiteral("toggle")));
}

TEST_F(Overlay, TheSnapGlidesToTheEdgeEasingOutAndSavesOnceAtTheEnd) {
  ReducedMotion::setForTests(false);
  QList<QPointF> saved;
  OverlayHooks hooks;
  hooks.signedIn = [] { return true; };
  hooks.buttonPlace = [&] {
    ButtonPlaceStore store;
    store.save = [&](QPointF at) { saved << at; };
    return store;
  };
  overlay = std::make_unique<KestroveAgentOverlay>(&service, new QWidget, hooks);
  overlay->resize(1200, 900);
  overlay->show();
  QCoreApplication::processEvents();
  FloatingAgentButton* b = overlay->button();
  const QPointF rest = b->position();
  b->beginDrag();
  b->dragBy(QPointF(-400, -300));  // let go right of the middle: back to the right edge
  const QPointF let = b->position();
  b->endDrag();
  EXPECT_EQ(b->position(), let);  // the glide starts where the finger left it
  clock.advance(96ms);            // a quarter of the way in time
  const double quarter = (b->position().x() - let.x()) / (rest.x() - let.x());
  EXPECT_NEAR(quarter, 1 - std::pow(0.75, 3), 0.05);  // ahead of a straight line: it slows into the edge
  EXPECT_EQ(b->position().y(), let.y());
  EXPECT_TRUE(saved.isEmpty());
  clock.advance(284ms);
  EXPECT_EQ(b->position(), QPointF(rest.x(), let.y()));
  EXPECT_EQ(saved, QList<QPointF>{QPointF(rest.x(), let.y())});
  clock.advance(1000ms);
  EXPECT_EQ(saved.size(), 1);
}

TEST_F(Overlay, TheButtonsPlaceIsKeptInThePreferencesAsAPair) {
  MemoryPreferences prefs;
  prefs.install();
  ButtonPlaceStore none = ButtonPlaceStore::preferences();
  EXPECT_FALSE(none.x || none.y);
  none.save(QPointF(24, 300));
  const ButtonPlaceStore back = ButtonPlaceStore::preferences();
  EXPECT_EQ(back.x, 24.0);
  EXPECT_EQ(back.y, 300.0);
  // A new corner forgets the place; the next start rests by the corner.
  AgentSettings::instance().setPosition(AgentPosition::bottomLeft);
  const ButtonPlaceStore forgotten = ButtonPlaceStore::preferences();
  EXPECT_FALSE(forgotten.x || forgotten.y);
  AgentSettings::instance().setPosition(AgentPosition::bottomRight);
}

TEST_F(Overlay, ANewThemeBuildsThePanelAgainAndKeepsTheDraft) {
  ThemeSwitch theme;  // light
  make(true);
  QPointer<AgentChatPanel> light = overlay->panel();
  auto* input = light->findChild<QPlainTextEdit*>(QStringLiteral("chatInput"));
  ASSERT_TRUE(input);
  input->setPlainText(QStringLiteral("Pit gain 10 bbl"));
  ThemeSwitch::apply(true);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  ASSERT_TRUE(light.isNull());  // the light one is gone
  auto* again = overlay->panel()->findChild<QPlainTextEdit*>(QStringLiteral("chatInput"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->toPlainText(), QStringLiteral("Pit gain 10 bbl"));
  EXPECT_FALSE(service.prefillText.has_value());  // taken by the new panel
  // The same theme again builds nothing.
  QPointer<AgentChatPanel> dark = overlay->panel();
  ThemeSwitch::apply(true);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(dark.isNull());
}

// The scrim behind an open panel dims the page in both themes; under the dark theme a light
// scrim would brighten the page instead.
TEST_F(Overlay, TheScrimDimsThePageInBothThemes) {
  ThemeSwitch theme;
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeSwitch::apply(dark);
    make(true);
    service.openPanel();
    auto* scrim = overlay->findChild<QWidget*>(QStringLiteral("agentScrim"));
    ASSERT_TRUE(scrim);
    ASSERT_TRUE(scrim->isVisible());
    const QColor page = schemeInForce().surface;
    QImage shot(scrim->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(page);
    scrim->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor seen = shot.pixelColor(20, 20);  // beside the panel, which stands on the right
    EXPECT_LT(seen.lightnessF(), 0.8 * page.lightnessF())
        << seen.name().toStdString() << " over " << page.name().toStdString();
    service.closePanel();
    overlay.reset();
  }
}

// The panel is hidden on the first frame, so it is built after that frame, or at once when it
// is opened before it; a theme change before then builds nothing twice.
TEST_F(Overlay, ThePanelIsBuiltAfterTheFirstFrameOrWhenFirstOpened) {
  ThemeSwitch theme;  // light
  FirstFrame::resetForTest();
  make(true);
  EXPECT_EQ(overlay->findChild<AgentChatPanel*>(), nullptr);
  ThemeSwitch::apply(true);  // before the panel exists
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(overlay->findChild<AgentChatPanel*>(), nullptr);
  FirstFrame::markDrawn();
  QCoreApplication::processEvents();
  QPointer<AgentChatPanel> built = overlay->findChild<AgentChatPanel*>();
  ASSERT_FALSE(built.isNull());
  EXPECT_EQ(built->parentWidget(), overlay->panelArea());
  service.openPanel();
  EXPECT_TRUE(built->isVisible());
  EXPECT_EQ(built->geometry(), overlay->panelArea()->rect());
  ThemeSwitch::apply(true);  // the theme it was built in: kept
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(built.isNull());

  // Opened before any frame: built there and then, filling the open area.
  FirstFrame::resetForTest();
  service.open = false;
  events.clear();
  make(true);
  EXPECT_EQ(overlay->findChild<AgentChatPanel*>(), nullptr);
  service.openPanel();
  auto* now = overlay->findChild<AgentChatPanel*>();
  ASSERT_NE(now, nullptr);
  EXPECT_TRUE(now->isVisible());
  EXPECT_EQ(now->geometry(), overlay->panelArea()->rect());
  EXPECT_EQ(events, QStringList{QStringLiteral("opened")});
  FirstFrame::resetForTest();
}

// The chat menu's "What Vessio remembers" opens the memory page over the app.
TEST_F(Overlay, TheChatMenusMemoryEntryOpensTheMemoryPage) {
  QWidget window;
  auto* nav = new Navigator(&window);
  window.resize(800, 600);
  nav->resize(800, 600);
  startDetached(nav->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QWidget)), "test");
  AppNavigators::setMain(nav);
  make(true);
  overlay->panel()->menuChosen(QStringLiteral("memory"));
  QCoreApplication::processEvents();
  ASSERT_TRUE(nav->top());
  EXPECT_EQ(nav->top()->name(), QStringLiteral("/memory_panel"));
  AppNavigators::setMain(nullptr);
}

namespace {

// Greetings read by an account of its own (each account is greeted once a run), with the
// app's own taps: its page navigator and the profile sheet.
GreetingSource greeter(const QString& uid, std::optional<QString> name, QStringList habits) {
  GreetingSource g = GreetingSource::app();
  g.currentUid = [uid] { return std::optional<QString>(uid); };
  g.greetingName = [name] { return name; };
  g.habits = [habits] { return habits; };
  return g;
}

QWidget* slotOf(FloatingAgentButton* b) { return b->findChild<QWidget*>(QStringLiteral("agentButtonSlot")); }

long long counted(const char* name) {
  const auto& counts = AppStats::instance().counts();
  const auto it = counts.find(QString::fromLatin1(name));
  return it == counts.end() ? 0 : it->second;
}

}  // namespace

// Each greeting's tap does what it offers, counted as a greeting tap: edit the profile, open
// a screen, continue a chat, open the chat, or (the hello) only put the bubbles away. The
// bubble shows the sparkle, a chevron when it offers something, and its "Hide" button.
TEST_F(Overlay, EachGreetingsTapDoesWhatItOffersAndIsCounted) {
  QWidget window;
  auto* nav = fillWithNavigator(window, {800, 600});
  nav->setRoutes({{"/volumes", [](const RouteSettings&) -> QWidget* { return new QLabel("volumes"); }}});
  startDetached(nav->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QLabel("home"))), "test");
  window.show();
  AppNavigators::setMain(nav);
  AppStats::instance().resetForTesting();
  service.stored = {
      StoredChat{QStringLiteral("c7"), clock.now().addDays(-1), QStringLiteral("Kill sheet for well 7"), 6}};
  struct Row {
    const char* uid;
    std::optional<QString> name;
    QStringList habits;
    GreetingAction tap;
  };
  const Row rows[] = {
      {"g-hello", QStringLiteral("Sam"), {}, GreetingAction::none},
      {"g-profile", std::nullopt, {}, GreetingAction::editProfile},
      {"g-route", QStringLiteral("Sam"), {QStringLiteral("/volumes")}, GreetingAction::openRoute},
      {"g-session", QStringLiteral("Sam"), {}, GreetingAction::openSession},
  };
  int taps = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.uid);
    service.calls.clear();
    make(true);
    FloatingAgentButton* b = overlay->button();
    b->setGreetingSource(greeter(QString::fromLatin1(r.uid), r.name, r.habits));
    service.notify();
    clock.advance(1800ms);
    for (int i = 0; i < 4 && b->currentGreeting() && b->currentGreeting()->action != r.tap; ++i)
      clock.advance(std::chrono::milliseconds(greetingDurationMs(b->currentGreeting()->text) + 450));
    ASSERT_TRUE(b->currentGreeting());
    ASSERT_EQ(b->currentGreeting()->action, r.tap);
    QWidget* slot = slotOf(b);
    ASSERT_TRUE(slot->isVisible());
    EXPECT_EQ(slot->findChild<QLabel*>(QStringLiteral("agentButtonSlot.text"))->text(), b->currentGreeting()->text);
    EXPECT_TRUE(slot->findChild<QLabel*>(QStringLiteral("agentButtonSlot.icon"))->isVisible());
    EXPECT_EQ(slot->findChild<QLabel*>(QStringLiteral("agentButtonSlot.chevron"))->isVisible(),
              r.tap != GreetingAction::none);
    auto* close = slot->findChild<QToolButton*>(QStringLiteral("agentButtonSlot.close"));
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(close->toolTip(), QStringLiteral("Hide"));
    QTest::mouseClick(slot, Qt::LeftButton, {}, QPoint(30, slot->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(counted("vz_greeting_tap"), ++taps);
    EXPECT_FALSE(b->currentGreeting());
    EXPECT_FALSE(slot->isVisible());
    clock.advance(10000ms);
    EXPECT_FALSE(b->currentGreeting()) << "the rest of the greetings went with the tap";
    switch (r.tap) {
      case GreetingAction::none: EXPECT_TRUE(service.calls.isEmpty()) << service.calls.join(',').toStdString(); break;
      case GreetingAction::editProfile:
        ASSERT_NE(window.findChild<EditProfileSheet*>(), nullptr);
        window.findChild<EditProfileSheet*>()->dismiss();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        break;
      case GreetingAction::openRoute: EXPECT_EQ(nav->top()->name(), QStringLiteral("/volumes")); break;
      case GreetingAction::openSession:
        EXPECT_EQ(service.calls, (QStringList{QStringLiteral("load:c7"), QStringLiteral("open")}));
        break;
      default: break;
    }
    service.closePanel();
  }
  EXPECT_EQ(counted("vz_nudge_tap"), 0);

  // A name, no habits and no chat of the week: the default offer opens the chat. Its close
  // button only puts it away, uncounted.
  service.stored.clear();
  service.calls.clear();
  make(true);
  FloatingAgentButton* b = overlay->button();
  b->setGreetingSource(greeter(QStringLiteral("g-chat"), QStringLiteral("Sam"), {}));
  service.notify();
  clock.advance(1800ms);
  ASSERT_TRUE(b->currentGreeting());
  clock.advance(std::chrono::milliseconds(greetingDurationMs(b->currentGreeting()->text) + 450));
  ASSERT_TRUE(b->currentGreeting());
  ASSERT_EQ(b->currentGreeting()->action, GreetingAction::openChat);
  QTest::mouseClick(slotOf(b), Qt::LeftButton, {}, QPoint(30, slotOf(b)->height() / 2));
  EXPECT_EQ(service.calls.last(), QStringLiteral("open"));
  EXPECT_EQ(counted("vz_greeting_tap"), ++taps);
  service.closePanel();
  make(true);
  b = overlay->button();
  b->setGreetingSource(greeter(QStringLiteral("g-closed"), QStringLiteral("Sam"), {}));
  service.notify();
  clock.advance(1800ms);
  ASSERT_TRUE(b->currentGreeting());
  QTest::mouseClick(slotOf(b)->findChild<QToolButton*>(QStringLiteral("agentButtonSlot.close")), Qt::LeftButton);
  EXPECT_FALSE(b->currentGreeting());
  EXPECT_EQ(counted("vz_greeting_tap"), taps);
  AppNavigators::setMain(nullptr);
}

// Without a source of its own the button greets the account signed in to the cloud client:
// the app's greeter is the button's from the start.
TEST_F(Overlay, TheButtonGreetsTheSignedInCloudUser) {
  auto session = FakeCloudSession::install();
  session->user = CloudUser{QStringLiteral("cloud-user-1"), QStringLiteral("c1@example.com")};
  FirebaseReady::markReady();
  make(true);
  service.notify();
  clock.advance(1800ms);
  ASSERT_TRUE(overlay->button()->currentGreeting());
  EXPECT_EQ(overlay->button()->currentGreeting()->text, QString::fromUtf8("Hello 👋"));
  overlay.reset();
  PluginRegistry::instance().clear();
  FirebaseReady::resetForTesting();
}

// A nudge every 180 s is counted when shown and when tapped; it makes way as soon as the
// user types, and none comes while the focus is in a text field.
TEST_F(Overlay, NudgesAreCountedAndMakeWayForTyping) {
  AppStats::instance().resetForTesting();
  OverlayHooks hooks;
  hooks.signedIn = [] { return true; };
  auto* page = new QWidget;
  auto* field = new QLineEdit(page);
  auto* other = new QPushButton(QStringLiteral("Calculate"), page);
  other->move(0, 40);
  overlay = std::make_unique<KestroveAgentOverlay>(&service, page, hooks);
  overlay->resize(1200, 900);
  overlay->show();
  overlay->activateWindow();
  QApplication::setActiveWindow(overlay.get());
  QCoreApplication::processEvents();
  FloatingAgentButton* b = overlay->button();
  b->setGreetingSource(greeter(QStringLiteral("n-user"), QStringLiteral("Sam"), {}));
  other->setFocus();
  QCoreApplication::processEvents();
  service.notify();
  clock.advance(20000ms);  // the greetings come and go first
  ASSERT_FALSE(b->currentGreeting());
  clock.advance(180000ms);
  ASSERT_TRUE(b->currentGreeting());
  EXPECT_EQ(b->currentGreeting()->text, QStringLiteral("Need a hand? Ask me anything about drilling"));
  EXPECT_EQ(counted("vz_nudge_shown"), 1);
  QTest::mouseClick(slotOf(b), Qt::LeftButton, {}, QPoint(30, slotOf(b)->height() / 2));
  EXPECT_EQ(counted("vz_nudge_tap"), 1);
  EXPECT_EQ(counted("vz_greeting_tap"), 0);
  EXPECT_EQ(service.calls.last(), QStringLiteral("open"));
  service.closePanel();

  clock.advance(180000ms);
  ASSERT_TRUE(b->currentGreeting());
  field->setFocus();  // the user starts typing
  QCoreApplication::processEvents();
  EXPECT_FALSE(b->currentGreeting());
  clock.advance(180000ms);
  EXPECT_FALSE(b->currentGreeting()) << "no nudge while the user types";
  EXPECT_EQ(counted("vz_nudge_shown"), 2);
}

// Hidden, the button leaves a tab at its edge that says what it does; a tap on it (or on the
// hint) brings the button back, a drag moves it along the edge; both ways are counted.
TEST_F(Overlay, TheEdgeTabSaysShowVessioAndHidingAndRestoringAreCounted) {
  AppStats::instance().resetForTesting();
  QList<QPointF> saved;
  OverlayHooks hooks;
  hooks.signedIn = [] { return true; };
  hooks.buttonPlace = [&] {
    ButtonPlaceStore store;
    store.save = [&](QPointF at) { saved << at; };
    return store;
  };
  overlay = std::make_unique<KestroveAgentOverlay>(&service, new QWidget, hooks);
  overlay->resize(1200, 900);
  overlay->show();
  QCoreApplication::processEvents();
  FloatingAgentButton* b = overlay->button();
  QWidget* tab = b->edgeTab();
  ASSERT_NE(tab, nullptr);
  EXPECT_FALSE(tab->isVisible());
  b->hideButton();
  EXPECT_EQ(counted("vz_button_hidden"), 1);
  ASSERT_TRUE(tab->isVisible());
  EXPECT_EQ(tab->toolTip(), QStringLiteral("Show Vessio"));
  EXPECT_EQ(tab->accessibleName(), QStringLiteral("Show Vessio"));
  EXPECT_EQ(tab->geometry(), QRect(1200 - 34, int(b->position().y() - 3), 34, 64));  // flush with the right edge
  // The hint beside it: its close button turns it off, a tap on it brings the button back.
  QWidget* hint = slotOf(b);
  ASSERT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->property("content").toString(), QStringLiteral("agentHiddenHint"));
  QTest::mouseClick(hint->findChild<QToolButton*>(QStringLiteral("agentButtonSlot.close")), Qt::LeftButton);
  EXPECT_FALSE(b->hintShown());
  EXPECT_FALSE(service.button);

  // Dragged up by 200, the tab moves the button's place with it; the drop saves it and is no tap.
  const double y = b->position().y();
  // (The tab follows the finger: each point is where the finger is on the screen.)
  const QPoint from = tab->mapToGlobal(QPoint(28, 30));
  QTest::mousePress(tab, Qt::LeftButton, {}, QPoint(28, 30));
  QTest::mouseMove(tab, tab->mapFromGlobal(from - QPoint(0, 10)));
  QTest::mouseMove(tab, tab->mapFromGlobal(from - QPoint(0, 200)));
  QTest::mouseRelease(tab, Qt::LeftButton, {}, tab->mapFromGlobal(from - QPoint(0, 200)));
  EXPECT_EQ(b->position().y(), y - 200);
  EXPECT_EQ(saved.last().y(), y - 200);
  EXPECT_FALSE(service.button);
  EXPECT_EQ(tab->y(), int(y - 203));
  QTest::mouseClick(tab, Qt::LeftButton, {}, QPoint(28, 30));
  EXPECT_TRUE(service.button);
  EXPECT_EQ(counted("vz_button_restored"), 1);
  EXPECT_FALSE(tab->isVisible());
  EXPECT_EQ(b->position().y(), y - 200);

  // A long press hides it again; the hint's tap restores it.
  b->hideButton();
  ASSERT_TRUE(slotOf(b)->isVisible());
  QTest::mouseClick(slotOf(b), Qt::LeftButton, {}, QPoint(30, slotOf(b)->height() / 2));
  EXPECT_TRUE(service.button);
  EXPECT_EQ(counted("vz_button_hidden"), 2);
  EXPECT_EQ(counted("vz_button_restored"), 2);
}
