#pragma once

// The tally editor in a window: the app's navigator and snack bars, the sheet frame over the
// real device store in a temporary folder, the tallies' own stores over it, a fresh units
// controller and tally settings store, English.

#include "core/database/auto_save_mixin.h"
#include "core/diagnostics/detached_task.h"
#include "core/routing/app_navigators.h"
#include "core/routing/navigator.h"
#include "core/auth/app_owner.h"
#include "core/sheets/sheet_hub.h"
#include "fakes/data_layer_env.h"
#include "features/files/services/zephyl_service.h"
#include "features/files/services/zephyl_sheet_store.h"
#include "support/navigator_dialogs.h"
#include "support/run_until.h"
#include "core/units/unit_table.h"
#include "core/units/units_controller.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/snack_bar.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/assistant/tally_agent_work.h"
#include "features/tallies/screens/tally_editor_screen.h"
#include "features/tallies/services/tally_settings_store.h"
#include "features/tallies/services/tally_store_adapters.h"
#include "editor_env.h"
#include "tally_fixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tallytest {

// The sheet frame over the real device store in a temporary folder, a cloud that is never
// reached, the fake clock and memory preferences; signed in as "u1".
struct StoreEnv {
  DataLayerEnv data;
  QTemporaryDir dir;
  std::shared_ptr<IoLocalStore> device = std::make_shared<IoLocalStore>(dir.path());
  ZephylService service{device, std::make_shared<UnreachableCloudFiles>()};
  DataLayerEnv::Cloud session;
  StoreEnv() {
    session = data.signIn("u1");
    AppOwner::set("u1");
    ZephylService::setInstance(&service);
    ZephylSheetStore::install();
  }
  ~StoreEnv() {
    settle(SheetHub::cloudCopies().drain());
    // A listing the screens started may still wait on the device store, which works in
    // turn: once a listing queued now is done, theirs have moved on past the service.
    settle(device->list(QStringLiteral("u1")));
    QCoreApplication::processEvents();
    ZephylService::setInstance(nullptr);
    AppOwner::set(AppOwner::kGuest);
  }
  void put(const QString& folder, const QString& name, const QByteArray& bytes) {
    ZephylService::AddOptions o;
    o.folder = folder;
    settle(service.add(name, bytes, QStringLiteral("application/json"), o));
  }
};

inline TallySheet jointsSheet(int n, TallyKind kind = TallyKind::drillPipe) { return pipeTally(n, kind); }

class ScreenTest : public TallyPrefsTest {
 protected:
  void SetUp() override {
    installPrefs();
    TallyStores::install();
    TallyAgentWork::forgetRuns();
    window = std::make_unique<QWidget>();
    window->resize(1200, 800);
    nav = new Navigator(window.get());
    nav->resize(1200, 800);
    messenger = new SnackBarMessenger(window.get());
    AppNavigators::setMain(nav);
    AppFeedback::setMessenger(messenger);
    (void)nav->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QLabel("home")));
    window->show();
  }
  void TearDown() override {
    // Pages leave the way the app lets them go, so their guards end before the navigator.
    while (nav->depth() > 1) nav->removeRoute(nav->stack().back());
    pump();
    delete nav;
    pump();
    AppNavigators::setMain(nullptr);
    AppFeedback::setMessenger(nullptr);
    window.reset();
    settle(AutoSaveMixin::writeChain().drain());
    removePrefs();
  }

  TallyEditorScreen* open(TallyEditorOptions o, QSize size = QSize(1200, 800)) {
    window->resize(size);
    nav->resize(size);
    auto* screen = new TallyEditorScreen(std::move(o));
    result = std::make_shared<QVariant>();
    auto route = std::make_unique<Route>(RouteSettings{QStringLiteral("/tallies/editor"), {}}, screen);
    auto pushed = [](Navigator* n, std::unique_ptr<Route> r, std::shared_ptr<QVariant> out) -> QCoro::Task<void> {
      *out = co_await n->push(std::move(r));
    };
    startDetached(pushed(nav, std::move(route), result), QStringLiteral("test push"));
    pump();
    return screen;
  }

  static void pump(int rounds = 8) { navtest::pump(rounds); }
  // The open dialog or sheet of that object name, once it shows.
  DialogBody* dialog(const QString& name) { return navtest::dialog(nav, name); }
  bool showing(const QString& name) { return navtest::showing(nav, name); }
  template <class W = QPushButton>
  W* child(QWidget* in, const QString& name) {
    W* w = nullptr;
    runUntil(
        [&] {
          for (W* c : in->findChildren<W*>(name))
            if (c->isVisibleTo(in) || !in->isVisible()) w = c;
          return w != nullptr;
        },
        3000);
    return w;
  }
  template <class W = QPushButton>
  void click(QWidget* in, const QString& name) {
    W* w = child<W>(in, name);
    ASSERT_TRUE(w) << name.toStdString();
    // A check box takes clicks on its box and label only: click its box.
    if (qobject_cast<QCheckBox*>(w)) QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(9, w->height() / 2));
    else QTest::mouseClick(w, Qt::LeftButton);
    pump();
  }
  void type(QWidget* in, const QString& name, const QString& text, bool enter = false) {
    auto* e = child<QLineEdit>(in, name);
    ASSERT_TRUE(e) << name.toStdString();
    e->setFocus();
    e->selectAll();
    if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
    else QTest::keyClicks(e, text);
    if (enter) QTest::keyClick(e, Qt::Key_Return);
    pump();
  }
  // The snack bar showing now; the bars are cleared so the next message shows at once.
  QString snack() {
    const QString text = messenger->current() ? messenger->current()->text : QString();
    messenger->clearAll();
    return text;
  }

  StoreEnv env;
  std::unique_ptr<QWidget> window;
  Navigator* nav = nullptr;
  SnackBarMessenger* messenger = nullptr;
  std::shared_ptr<QVariant> result;
};

}  // namespace tallytest
