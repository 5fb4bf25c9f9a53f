#pragma once

#include "core/auth/account_gate.h"
#include "core/routing/app_navigators.h"
#include "core/routing/navigator.h"
#include "core/sheets/sheet_actions.h"
#include "core/sheets/sheet_app_bar.h"
#include "core/sheets/sheet_dialogs.h"
#include "core/sheets/sheet_leave_guard.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/snack_bar.h"
#include "fakes/test_worksheet.h"
#include "sheets_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// A sheet screen as the worksheets build it: the app bar over the leave guard.
class TestSheetScreen : public QWidget {
 public:
  TestSheetScreen(std::shared_ptr<SheetWorkspace> workspace, SheetLeaveGuard::LeaveCallback onLeave = nullptr,
                  SheetAppBar::Options options = {}) {
    setObjectName(QStringLiteral("testSheetScreen"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    bar = new SheetAppBar(QStringLiteral("Trip sheet"), workspace, options, this);
    auto* body = new QLabel(QStringLiteral("sheet body"));
    body->setAlignment(Qt::AlignCenter);
    guard = new SheetLeaveGuard(workspace, body, std::move(onLeave), this);
    v->addWidget(bar);
    v->addWidget(guard, 1);
  }
  SheetAppBar* bar;
  SheetLeaveGuard* guard;
};

// A window with the app's navigator and snack bars, a first page, the sheets environment
// and one test worksheet over an app-wide controller.
struct FrameHost {
  SheetsEnv env;
  TestSheetController controller;
  std::shared_ptr<TestWorksheet> workspace = std::make_shared<TestWorksheet>(controller);
  QWidget window;
  Navigator* nav = new Navigator(&window);
  SnackBarMessenger* messenger = new SnackBarMessenger(&window);

  explicit FrameHost(bool signedIn = true) : env(signedIn) {
    window.resize(1000, 760);
    nav->resize(1000, 760);
    AppNavigators::setMain(nav);
    AppFeedback::setMessenger(messenger);
    auto first = nav->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QLabel("home")));
    window.show();
    settle(controller.initAutoSave());
  }
  ~FrameHost() {
    // The screens go while the controller still exists, and what their leaving queued runs.
    delete nav;
    pump();
    AccountGate::setSheetPresenter(nullptr);
    AppNavigators::setMain(nullptr);
    AppFeedback::setMessenger(nullptr);
    settle(AutoSaveMixin::writeChain().drain());
  }

  TestSheetScreen* push(std::shared_ptr<SheetWorkspace> ws = nullptr, SheetLeaveGuard::LeaveCallback onLeave = nullptr,
                        SheetAppBar::Options options = {}) {
    auto* screen = new TestSheetScreen(ws ? ws : workspace, std::move(onLeave), options);
    auto pushed = nav->push(std::make_unique<Route>(RouteSettings{"/trip_sheet", {}}, screen));
    (void)pushed;
    pump();
    return screen;
  }

  // Lets posted events and the work on the thread pool run.
  static void pump(int rounds = 8) {
    for (int i = 0; i < rounds; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Runs the event loop until `done`.
  static void until(const std::function<bool()>& done) { ASSERT_TRUE(runUntil(done)); }

  // The open dialog of a kind, once it shows.
  template <class D>
  D* dialog() {
    D* found = nullptr;
    runUntil(
        [&] {
          for (D* d : nav->findChildren<D*>())
            if (!d->isFinished()) found = d;
          return found != nullptr;
        },
        20000);
    return found;
  }
  template <class D>
  bool showing() {
    pump();
    for (D* d : nav->findChildren<D*>())
      if (!d->isFinished()) return true;
    return false;
  }
  template <class W = QPushButton>
  void click(QWidget* in, const char* name) {
    W* w = in->findChild<W*>(QString::fromLatin1(name));
    ASSERT_TRUE(w) << name;
    QTest::mouseClick(w, Qt::LeftButton);
    pump();
  }
  QString snack() const { return messenger->current() ? messenger->current()->text : QString(); }
  // The names of the trip sheets in the store.
  QStringList saved() {
    QStringList out;
    for (const auto& r : settle(SheetHub(SheetKind::trip).sheets())) out << r.name;
    out.sort();
    return out;
  }
  void saveAs(const QString& name, const Json& values = Json::object({{"depth", 1}})) {
    settle(SheetHub(SheetKind::trip).write(name, Json::object({{"values", values}})));
  }
};
