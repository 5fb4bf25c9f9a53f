// A guest working on a sheet presses Save, makes an account on the sign-up page, confirms
// its address and keeps the work done as a guest: the app comes back to that sheet, with
// what was typed, and goes on with the save. In the whole shell, clicked as a user does.
#include "core/auth/account_gate.h"
#include "core/auth/app_owner.h"
#include "core/auth/last_owner.h"
#include "core/auth/pending_task.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/cloud/firebase_ready.h"
#include "core/database/auto_save_mixin.h"
#include "core/diagnostics/detached_task.h"
#include "core/platform/plugin_registry.h"
#include "core/routing/navigator.h"
#include "core/runtime/fake_clock.h"
#include "core/utils/json.h"
#include "fakes/fake_cloud_session.h"
#include "fakes/memory_document_store.h"
#include "fakes/memory_preferences.h"
#include "agent/service/agent_service.h"
#include "features/assistant/floating_agent_button.h"
#include "features/kill_sheet/controllers/lite_kill_sheet_controller.h"
#include "root/app_start.h"
#include "root/kestrove_app.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTest>
#include <functional>

namespace {

void settleRound() {
  for (int i = 0; i < 12; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Until `done` holds, or a few seconds of the event loop have passed (the fake clock stays).
bool settleUntil(const std::function<bool()>& done) {
  QDeadlineTimer limit(5000);
  while (!done()) {
    if (limit.hasExpired()) return false;
    settleRound();
  }
  return true;
}

template <class W = QWidget>
W* shownIn(QWidget* root, const QString& name) {
  for (W* w : root->findChildren<W*>(name))
    if (w->isVisible()) return w;
  return nullptr;
}

bool click(QWidget* root, const QString& name) {
  auto* b = shownIn<QAbstractButton>(root, name);
  if (!b) return false;
  QTest::mouseClick(b, Qt::LeftButton);
  settleRound();
  return true;
}

}  // namespace

// How the guest was sent to the sign-up page from the sheet, and what follows the return.
struct Asked {
  const char* how;
  std::function<bool(KestroveApp&)> ask;
  std::function<bool(KestroveApp&)> resumed;  // the interrupted action goes on
};

TEST(SignUpReturn, KeepingTheGuestWorkComesBackToTheSheetThatWasOpen) {
  const Asked cases[] = {
      {"the sheet's Save", [](KestroveApp& app) { return click(&app, QStringLiteral("sheetAppBar.save")); },
       [](KestroveApp& app) { return shownIn(&app, QStringLiteral("sheetNameDialog")) != nullptr; }},
      {"the assistant's button",
       [](KestroveApp& app) {
         auto* b = app.findChild<FloatingAgentButton*>();
         if (!b || !b->buttonShown()) return false;
         QTest::mouseClick(b, Qt::LeftButton, {}, b->shownRect().center().toPoint());
         settleRound();
         return true;
       },
       [](KestroveApp& app) { return app.agent().panel().isPanelOpen; }},
  };
  for (const Asked& asked : cases) {
    SCOPED_TRACE(asked.how);
    MemoryPreferences prefs;
    prefs.install();
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)));
    clock.install();
    PluginRegistry::instance().clear();
    FirebaseReady::resetForTesting();
    LastOwner::resetForTesting();
    ConfirmedAccounts::resetForTesting();
    PendingTask::setTaken(std::nullopt);
    AppOwner::set(AppOwner::kGuest);
    auto store = MemoryDocumentStore::install();
    auto session = FakeCloudSession::install();
    FirebaseReady::markReady();
    AppStart::installAccountHooks();
    {
      KestroveApp app;
      app.resize(1280, 720);
      app.show();
      settleRound();
      Navigator* nav = app.mainNavigator();
      startDetached(nav->pushNamed(QStringLiteral("/kill_sheet/general")), "test");
      settleRound();
      ASSERT_EQ(nav->top()->name(), "/kill_sheet/general");
      auto* well = shownIn<QLineEdit>(nav->top()->widget(), QStringLiteral("general_info.well_name"));
      ASSERT_TRUE(well);
      QTest::keyClicks(well, "Well 3");
      settleRound();

      // The guest is asked for an account and makes one.
      ASSERT_TRUE(asked.ask(app));
      ASSERT_TRUE(settleUntil([&] { return shownIn(&app, QStringLiteral("guest-sign-up")); }));
      ASSERT_TRUE(click(&app, QStringLiteral("guest-sign-up")));
      ASSERT_TRUE(settleUntil([&] { return nav->top()->name() == "/signup"; }));
      for (const auto& [field, text] :
           {std::pair{"signup-email.edit", "crew@rig.io"}, std::pair{"signup-password.edit", "secret1"},
            std::pair{"signup-confirm.edit", "secret1"}}) {
        auto* edit = shownIn<QLineEdit>(&app, QString::fromLatin1(field));
        ASSERT_TRUE(edit) << field;
        edit->setText(QString::fromLatin1(text));
      }
      ASSERT_TRUE(click(&app, QStringLiteral("signup-submit")));
      ASSERT_TRUE(settleUntil([&] { return shownIn(&app, QStringLiteral("confirmEmailScreen")); }));

      // The address is confirmed by the mail's link: the account's next token says so.
      session->claims = Json{{"email_verified", true}};
      ASSERT_TRUE(session->user);
      emit CloudUserEvents::events().idTokenChanged(session->user);
      ASSERT_TRUE(settleUntil([&] { return shownIn(&app, QStringLiteral("guest-keep")); }));
      ASSERT_TRUE(click(&app, QStringLiteral("guest-keep")));

      // Back on the sheet that was open, with what the guest typed, and what was asked goes on.
      ASSERT_TRUE(settleUntil([&] { return AppOwner::current() != AppOwner::kGuest; }));
      EXPECT_TRUE(settleUntil([&] { return nav->top()->name() == "/kill_sheet/general"; }))
          << "landed on " << nav->top()->name().toStdString();
      clock.advance(std::chrono::seconds(1));
      EXPECT_TRUE(settleUntil([&] { return asked.resumed(app); }));
      EXPECT_EQ(app.liteKillSheet().state().wellName.toStdString(), "Well 3");
    }
    settleRound();
    PluginRegistry::instance().clear();
    FirebaseReady::resetForTesting();
    AppOwner::set(AppOwner::kGuest);
    AccountGate::setNavigatorHook(nullptr);
    AccountGate::setResetHook(nullptr);
  }
}
