#include "support/spawn.h"
#include "core/routing/navigator.h"
#include "core/routing/route_tracker.h"
#include "core/runtime/fake_clock.h"
#include "core/widgets/snack_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace {
std::unique_ptr<Route> page(const QString& name) {
  return std::make_unique<Route>(RouteSettings{name, {}}, new QLabel(name));
}
std::unique_ptr<Route> dialog(const QString& name) {
  return std::make_unique<Route>(RouteSettings{name, {}}, new QLabel(name), false);
}
}  // namespace

TEST(Navigator, PushAwaitsThePoppedResult) {
  Navigator nav;
  nav.setRoutes({{"/", [](const RouteSettings&) { return new QLabel("home"); }},
                 {"/b", [](const RouteSettings& s) { return new QLabel(s.arguments.toString()); }}});
  auto root = nav.pushNamed("/");
  QVariant got;
  bool done = false;
  auto t = spawn([&]() -> QCoro::Task<void> {
    got = co_await nav.pushNamed("/b", QString("arg"));
    done = true;
  });
  EXPECT_EQ(nav.depth(), 2);
  EXPECT_EQ(qobject_cast<QLabel*>(nav.top()->widget())->text(), QString("arg"));
  EXPECT_TRUE(nav.pop(42));
  EXPECT_TRUE(done);
  EXPECT_EQ(got.toInt(), 42);
  EXPECT_FALSE(nav.pop());  // the first route stays
  EXPECT_EQ(nav.depth(), 1);
}

TEST(Navigator, UnknownNameHasNoPageAndGeneratorServesOthers) {
  Navigator nav;
  nav.setGenerator([](const RouteSettings& s) -> std::unique_ptr<Route> {
    if (!s.name.startsWith("/brain/")) return nullptr;
    return std::make_unique<Route>(s, new QLabel(s.name.mid(7)));
  });
  auto a = nav.pushNamed("/brain");
  EXPECT_EQ(nav.depth(), 0);
  auto b = nav.pushNamed("/brain/abc");
  ASSERT_EQ(nav.depth(), 1);
  EXPECT_EQ(qobject_cast<QLabel*>(nav.top()->widget())->text(), QString("abc"));
}

TEST(Navigator, MaybePopRespectsWillPop) {
  Navigator nav;
  auto a = nav.push(page("/"));
  auto r = page("/guarded");
  bool allow = false;
  r->willPop = [&] { return allow; };
  auto b = nav.push(std::move(r));
  EXPECT_FALSE(nav.maybePop());
  allow = true;
  EXPECT_TRUE(nav.maybePop());
}

TEST(Navigator, PoppedRoutesGoWithTheNavigatorWhenNoLoopTurns) {
  auto sentinel = std::make_shared<int>(0);
  std::weak_ptr<int> watch = sentinel;
  {
    Navigator nav;
    auto a = nav.push(page("/"));
    auto r = page("/b");
    r->willPop = [s = std::move(sentinel)] { return true; };
    auto b = nav.push(std::move(r));
    EXPECT_TRUE(nav.pop());
    EXPECT_FALSE(watch.expired());  // kept until the waiters have read the result
  }
  EXPECT_TRUE(watch.expired());  // no event loop ran, and still nothing is left behind
}

TEST(Navigator, RemoveRouteTakesOutARouteUnderAnother) {
  Navigator nav;
  auto a = nav.push(page("/"));
  auto lowerRoute = dialog("lower");
  Route* lower = lowerRoute.get();
  QVariant got;
  auto t = spawn([&]() -> QCoro::Task<void> { got = co_await nav.push(std::move(lowerRoute)); });
  auto upper = nav.push(dialog("upper"));
  EXPECT_TRUE(nav.removeRoute(lower, 7));
  EXPECT_EQ(got.toInt(), 7);
  ASSERT_EQ(nav.depth(), 2);
  EXPECT_EQ(nav.top()->name(), QString("upper"));
  EXPECT_FALSE(nav.removeRoute(lower));  // gone already
}

TEST(RouteTracker, ListsOnlyPagesAndFollowsReplace) {
  RouteTracker tracker;  // observers outlive the navigator that tells them of its routes
  Navigator nav;
  nav.addObserver(&tracker);
  auto a = nav.push(page("/"));
  auto b = nav.push(page("/kill_sheet"));
  auto d = nav.push(dialog("dialog"));
  EXPECT_EQ(tracker.where(), QString("/ \u203A /kill_sheet"));
  nav.pop();
  EXPECT_EQ(tracker.where(), QString("/ \u203A /kill_sheet"));
  nav.pushReplacement(page(""));  // unnamed page takes the old page's place
  EXPECT_EQ(tracker.where(), QString("/ \u203A page"));
  nav.pushReplacement(dialog("sheet"));  // a non-page replacement: removed, nothing inserted
  EXPECT_EQ(tracker.where(), QString("/"));
  nav.pushAndRemoveAll(page("/dashboard"));
  EXPECT_EQ(tracker.where(), QString("/dashboard"));
  Navigator empty;
  RouteTracker none;
  EXPECT_EQ(none.where(), QString());
}

TEST(SnackBarRouteObserver, PagePushClearsAfterFrameButPopDoesNot) {
  FakeClock clock;
  QWidget host;
  host.resize(800, 600);
  auto* messenger = new SnackBarMessenger(&host, &clock);
  SnackBarRouteObserver observer([messenger] { return messenger; });
  Navigator nav(&host);
  nav.addObserver(&observer);
  auto a = nav.push(page("/"));
  QCoreApplication::processEvents();
  messenger->show(SnackBarSpec::plain("saved"));
  ASSERT_TRUE(messenger->isShowing());
  auto b = nav.push(page("/next"));
  EXPECT_TRUE(messenger->isShowing());  // cleared only after the frame
  QCoreApplication::processEvents();
  EXPECT_FALSE(messenger->isShowing());
  messenger->show(SnackBarSpec::plain("again"));
  nav.pop();
  QCoreApplication::processEvents();
  EXPECT_TRUE(messenger->isShowing());
  auto c = nav.push(dialog("menu"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(messenger->isShowing());
}

#include "core/routing/app_navigators.h"

TEST(AppBackHandler, OverlayThenHookThenMain) {
  Navigator overlay, mainNav;
  AppNavigators::setOverlay(&overlay);
  AppNavigators::setMain(&mainNav);
  auto o1 = overlay.push(page("/"));
  auto m1 = mainNav.push(page("/"));
  auto m2 = mainNav.push(page("/kill_sheet"));
  int owner = 0;
  bool panelOpen = true;
  int hookCalls = 0;
  AppBackHandler::setOverlayHook(&owner, [&] {
    ++hookCalls;
    const bool was = panelOpen;
    panelOpen = false;
    return was;
  });
  auto o2 = overlay.push(dialog("chat menu"));
  EXPECT_TRUE(AppBackHandler::handleBack());  // the overlay's route goes first, the panel stays
  EXPECT_EQ(overlay.depth(), 1);
  EXPECT_TRUE(panelOpen);
  EXPECT_EQ(hookCalls, 0);
  EXPECT_TRUE(AppBackHandler::handleBack());  // then the hook closes the panel
  EXPECT_FALSE(panelOpen);
  EXPECT_EQ(mainNav.depth(), 2);
  EXPECT_TRUE(AppBackHandler::handleBack());  // then the main navigator pops
  EXPECT_EQ(mainNav.depth(), 1);
  EXPECT_FALSE(AppBackHandler::handleBack());  // first page, no panel: the platform decides
  int other = 0;
  AppBackHandler::clearOverlayHook(&other);  // not its hook: stays
  AppBackHandler::clearOverlayHook(&owner);
  AppNavigators::setOverlay(nullptr);
  AppNavigators::setMain(nullptr);
}
