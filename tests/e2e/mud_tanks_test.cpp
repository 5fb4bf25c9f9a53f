// A guest's mud-tank system: two rectangular pits made through the shape and edit dialogs,
// the first filled, part of it transferred to the second, each pit's figures read on its
// full screen; after a restart the system opens again with the same figures.
#include "app_life.h"
#include "user_steps.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace e2e;

namespace {

// Two pits 8 ft wide and 8 ft deep, 20 ft and 16 ft long; 150 bbl into the first, then
// 50 bbl of it into the second. A barrel is 5.6146 cubic feet.
struct Pit {
  const char* name;
  double length, width, depth;
  double volume;  // after the fill and the transfer
  double perFoot() const { return length * width / 5.6146; }
  double capacity() const { return perFoot() * depth; }
  double level() const { return volume / perFoot(); }
};
const Pit kPits[] = {{"Pit 1", 20, 8, 8, 100}, {"Pit 2", 16, 8, 8, 50}};
constexpr double kFill = 150, kTransfer = 50;

// The tank cards of the grid, in the order shown.
QList<QWidget*> cards() {
  QList<QWidget*> out;
  if (QWidget* grid = shown(QStringLiteral("tank_grid")))
    for (QWidget* w : grid->findChildren<QWidget*>())
      if (w->isVisible() && w->objectName().startsWith(QLatin1String("tank_card_"))) out << w;
  return out;
}

QString label(const char* name) { return textOf(QString::fromLatin1(name), shown(QStringLiteral("tank_details"))); }

// Each pit's full screen, opened from its card and left with the app bar's arrow: its
// volume, level and capacity as worked out above.
QCoro::Task<bool> pitsShowTheirFigures() {
  for (int i = 0; i < 2; ++i) {
    const Pit& pit = kPits[i];
    auto opening = click(QStringLiteral("card_view"), cards().value(i));
    if (!co_await opening) co_return false;
    auto screen = showing(QStringLiteral("full_tank_screen"));
    if (!co_await screen) co_return false;
    EXPECT_EQ(textOf("tank_title", shown("full_tank_screen")).trimmed(), pit.name);
    EXPECT_EQ(label("detail_0"), QString::number(pit.volume, 'f', 2) + " bbl") << pit.name;
    EXPECT_EQ(label("detail_3_a"), QString::number(pit.level(), 'f', 2) + " ft") << pit.name;
    EXPECT_EQ(label("detail_8"), QString::number(pit.capacity(), 'f', 2) + " bbl") << pit.name;
    auto leaving = click(QStringLiteral("tank_back"), shown(QStringLiteral("full_tank_screen")));
    if (!co_await leaving) co_return false;
    auto back = waitGone(QStringLiteral("full_tank_screen"));
    if (!co_await back) co_return false;
  }
  EXPECT_EQ(textOf("totals_value_1"), QString::number(kFill, 'f', 1) + " bbl");  // filled in all
  EXPECT_EQ(textOf("totals_value_0"), QString::number(kPits[0].capacity() + kPits[1].capacity(), 'f', 1) + " bbl");
  co_return true;
}

E2E_LIFE(tanksFilledAndTransferred) {
  E2E_STEP(keepApiUnits());
  E2E_STEP(click("tile:/mud_tanks"));
  E2E_STEP(click("add_tank_system"));
  E2E_STEP(type("new_system_dialog_field", "Active pits"));
  E2E_STEP(click("new_system_dialog_ok"));
  E2E_STEP(waitFor([] { return shownStartingWith("system_row_"); }, "the new system"));
  E2E_STEP(clickOn(shownStartingWith("system_row_")));
  for (const Pit& pit : kPits) {
    E2E_STEP(click("system_add_tank"));
    E2E_STEP(click("type_rectangular"));
    E2E_STEP(type("edit_name", pit.name));
    E2E_STEP(type("edit_length", QString::number(pit.length)));
    E2E_STEP(type("edit_width", QString::number(pit.width)));
    E2E_STEP(type("edit_depth", QString::number(pit.depth)));
    E2E_STEP(click("edit_save"));
    E2E_STEP(waitGone("mud_tank_edit_dialog"));
  }
  // The cards, not the free-form board: the grid shows one per pit with its buttons.
  E2E_STEP(click("system_display"));
  E2E_STEP(waitFor([] { return cards().size() == 2; }, "the two pits' cards"));

  E2E_STEP(click("card_operations", cards().value(0)));
  E2E_STEP(waitFor([] { return textOf("op_title").trimmed() == "Tank Operation: Pit 1"; }, "Pit 1's operations"));
  E2E_STEP(click("op_type_fill"));
  E2E_STEP(type("op_volume", QString::number(kFill)));
  E2E_STEP(click("op_confirm"));
  E2E_STEP(waitGone("tank_operation_dialog"));
  E2E_STEP(click("card_operations", cards().value(0)));
  E2E_STEP(click("op_type_transfer"));
  E2E_STEP(chooseInCombo("op_target", "Pit 2"));
  E2E_STEP(type("op_volume", QString::number(kTransfer)));
  E2E_STEP(click("op_confirm"));
  E2E_STEP(waitGone("tank_operation_dialog"));
  E2E_STEP(pitsShowTheirFigures());
  keepShot("tanks-after-transfer");
}

E2E_LIFE(tanksAfterRestart) {
  E2E_STEP(click("tile:/mud_tanks"));
  E2E_STEP(waitFor([] { return shownStartingWith("system_row_"); }, "the kept system"));
  EXPECT_EQ(textOf("system_title", shownStartingWith("system_row_")), "Active pits");
  E2E_STEP(clickOn(shownStartingWith("system_row_")));
  // The grid the user chose is kept too.
  E2E_STEP(waitFor([] { return cards().size() == 2; }, "the two pits' cards"));
  E2E_STEP(pitsShowTheirFigures());
}

}  // namespace

TEST(E2eMudTanks, TwoPitsFilledAndTransferredOpenTheSameAfterARestart) {
  UserHome user;
  ASSERT_TRUE(runLife("tanksFilledAndTransferred", user));
  EXPECT_TRUE(runLife("tanksAfterRestart", user));
}
