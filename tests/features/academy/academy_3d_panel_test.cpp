#include "core/diagnostics/detached_task.h"
#include "core/routing/navigator.h"
#include "core/runtime/fake_clock.h"
#include "features/academy/model3d/academy_3d_panel.h"
#include "features/academy/model3d/model3d.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

const QString kPump = QStringLiteral("assets/academy/models/mud_pump.json");

TEST(Academy3DRules, SpeedsCycleAndRead) {
  double s = 1;
  QStringList seen;
  for (int i = 0; i < 5; ++i) {
    s = academyNextSpeed(s);
    seen << academySpeedText(s);
  }
  EXPECT_EQ(seen, (QStringList{QString::fromUtf8("2×"), QString::fromUtf8("3×"), QString::fromUtf8(".25×"),
                               QString::fromUtf8(".5×"), QString::fromUtf8("1×")}));
  EXPECT_EQ(academyNextSpeed(0.7), 0.25);  // not in the list
}

TEST(Academy3DRules, TheHostReleasesAfterAMinuteInTheBackground) {
  FakeClock clock;
  clock.install();
  AcademyGlHost& host = AcademyGlHost::instance();
  const int before = host.drops();
  using L = AcademyGlHost::Lifecycle;
  host.didChangeAppLifecycleState(L::paused);
  clock.advance(std::chrono::seconds(30));
  host.didChangeAppLifecycleState(L::resumed);
  clock.advance(std::chrono::seconds(60));
  EXPECT_EQ(host.drops(), before);  // resumed in time
  host.didChangeAppLifecycleState(L::hidden);
  clock.advance(std::chrono::seconds(40));
  host.didChangeAppLifecycleState(L::paused);  // starts the minute again
  clock.advance(std::chrono::seconds(40));
  EXPECT_EQ(host.drops(), before);
  host.didChangeAppLifecycleState(L::inactive);  // changes nothing
  clock.advance(std::chrono::seconds(30));
  EXPECT_EQ(host.drops(), before + 1);
  clock.advance(std::chrono::seconds(120));
  EXPECT_EQ(host.drops(), before + 1);  // once
}

class Panels : public ::testing::Test {
 protected:
  void SetUp() override {
    Model3D::clearCacheForTests();
    window = new QWidget;
    window->resize(900, 700);
    nav = new Navigator(window);
    nav->resize(900, 700);
    window->show();
  }
  void TearDown() override { delete window; }
  Academy3DPanel* show(Academy3DPanelConfig c) {
    auto* page = new QWidget;
    auto* panel = new Academy3DPanel(std::move(c), page);
    panel->resize(800, 420);
    startDetached(nav->push(std::make_unique<Route>(RouteSettings{"/academy/item", {}}, page)), "test");
    EXPECT_TRUE(
        runUntil([&] { return panel->findChild<QWidget*>("academy_model_view") || panel->modelFailed(); }, 20000));
    return panel;
  }
  static Part3D part(const char* id, std::optional<QString> item = std::nullopt) {
    Part3D p;
    p.id = QString::fromLatin1(id);
    p.item = std::move(item);
    return p;
  }
  static void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }
  QWidget* window = nullptr;
  Navigator* nav = nullptr;
};

TEST_F(Panels, SelectionCardAndReset) {
  Academy3DPanelConfig c;
  c.model = kPump;
  c.names = {{"crank", AcademyNamedJob{"Turns the rods", "Crank"}}};
  c.selected = QStringLiteral("crank");  // made with a selection: not applied
  std::vector<std::optional<QString>> told;
  c.onSelect = [&](const std::optional<QString>& id) { told.push_back(id); };
  Academy3DPanel* panel = show(c);
  ASSERT_FALSE(panel->modelFailed());
  EXPECT_FALSE(panel->selected());
  EXPECT_FALSE(panel->findChild<QWidget*>("academy_part_card"));

  const Part3D crank = part("crank");
  panel->tapPart(&crank);
  settle();
  EXPECT_EQ(panel->selected(), QStringLiteral("crank"));
  ASSERT_TRUE(panel->findChild<QLabel*>("academy_part_name"));
  EXPECT_EQ(panel->findChild<QLabel*>("academy_part_name")->text(), "Crank");
  EXPECT_FALSE(panel->findChild<QPushButton*>("academy_part_open"));  // no onOpen on an item page

  panel->setExplode(0.6);
  panel->toggleCut();
  panel->togglePlaying();
  panel->nextSpeed();
  panel->findChild<QToolButton*>("academy_3d_reset")->click();
  settle();
  EXPECT_EQ(panel->resetCount(), 1);
  EXPECT_EQ(panel->explode(), 0);
  EXPECT_FALSE(panel->cut());
  EXPECT_FALSE(panel->selected());
  EXPECT_FALSE(panel->playing());  // play state and speed stay
  EXPECT_EQ(panel->speed(), 2);
  EXPECT_FALSE(panel->findChild<QWidget*>("academy_part_card"));

  panel->tapPart(nullptr);  // empty space
  EXPECT_EQ(told, (std::vector<std::optional<QString>>{QStringLiteral("crank"), std::nullopt}));
  panel->setSelected(QStringLiteral("crank"));  // unchanged from what it was made with: nothing
  EXPECT_FALSE(panel->selected());
  panel->setSelected(std::nullopt);
  panel->setSelected(QStringLiteral("crank"));
  EXPECT_EQ(panel->selected(), QStringLiteral("crank"));
}

TEST_F(Panels, AMissingModelShowsTheIconAndKeepsTheButtons) {
  Academy3DPanelConfig c;
  c.model = QStringLiteral("assets/academy/models/none.json");
  Academy3DPanel* panel = show(c);
  EXPECT_TRUE(panel->modelFailed());
  EXPECT_TRUE(panel->findChild<QWidget*>("academy_3d_failed"));
  EXPECT_TRUE(panel->findChild<QWidget*>("academy_3d_reset"));
  EXPECT_TRUE(panel->findChild<QWidget*>("academy_3d_hint"));
}

TEST_F(Panels, FullScreenHasItsOwnStateAndOpensAboveThePanelsPage) {
  Academy3DPanelConfig c;
  c.model = kPump;
  c.rig = AcademyRig3dText{};
  c.rig->parts["crank"] = AcademyNamedJob{"Turns", "Crank"};
  std::vector<QString> opened;
  c.onOpen = [&](const QString& id) { opened.push_back(id); };
  Academy3DPanel* panel = show(c);
  const int depth = nav->depth();
  panel->findChild<QToolButton*>("academy_3d_full")->click();
  settle();
  ASSERT_EQ(nav->depth(), depth + 1);
  auto* full = qobject_cast<Academy3DFullScreen*>(nav->top()->widget());
  ASSERT_TRUE(full);
  ASSERT_TRUE(runUntil([&] { return full->panel()->findChild<QWidget*>("academy_model_view") != nullptr; }, 20000));
  full->panel()->findChild<QToolButton*>("academy_3d_play")->click();
  settle();
  EXPECT_FALSE(full->panel()->playing());
  EXPECT_TRUE(panel->playing());
  full->panel()->findChild<QToolButton*>("academy_3d_pull")->click();
  settle();
  EXPECT_TRUE(full->panel()->findChild<QWidget*>("academy_3d_explode"));

  // A rig part that names an item: the card opens it, after the full-screen page closed.
  const Part3D crank = part("crank", QStringLiteral("mud_pump"));
  full->panel()->tapPart(&crank);
  settle();
  auto* open = full->panel()->findChild<QPushButton*>("academy_part_open");
  ASSERT_TRUE(open);
  open->click();
  settle();
  EXPECT_EQ(opened, (std::vector<QString>{"mud_pump"}));
  EXPECT_EQ(nav->depth(), depth);
}

}  // namespace
