// What users chose (names, messages, titles, tab names) and what servers send (incidents,
// provider names) shows in the staff console as it was written, never read as markup:
// every record text below is a bold word and a picture 900 px wide, and every label that
// shows one must show its characters.

#include "admin_console_fixture.h"
#include "core/auth/admin_access.h"
#include "core/diagnostics/detached_task.h"
#include "core/platform/document_store.h"
#include "core/utils/json.h"
#include "fakes/memory_document_store.h"
#include "features/admin/services/admin_api.h"
#include "features/admin/views/admin_ai_usage_tab.h"
#include "features/admin/views/admin_feedback_tab.h"
#include "features/admin/views/admin_models_tab.h"
#include "features/admin/views/admin_problems_tab.h"
#include "features/admin/views/admin_report_session_screen.h"
#include "features/admin/views/admin_reports_tab.h"
#include "features/admin/views/admin_school_tab.h"
#include "features/admin/views/admin_shared_tabs_tab.h"
#include "features/admin/views/admin_user_detail_screen.h"
#include "features/admin/views/admin_users_tab.h"
#include "features/admin/views/provider_health_banner.h"
#include "features/custom_tabs/models/custom_tab.h"
#include "fakes/screen_shots.h"
#include "support/record_texts.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <functional>

namespace {

using record_texts::kMarkup;

std::string marked(const char* what = "") { return (kMarkup + QString::fromLatin1(what)).toStdString(); }
Json at(int day) { return DocumentStore::timestamp(QDateTime(QDate(2026, 3, day), QTime(8, 0), Qt::UTC)); }

class AdminRecordTexts : public AdminConsoleTest {
 protected:
  void SetUp() override {
    record_texts::useAppRules();
    Json user{{"uid", "u2"},
              {"email", marked("@rig.example")},
              {"displayName", marked()},
              {"providers", {"password"}},
              {"emailConfirmed", true}};
    const QByteArray directory = QByteArray::fromStdString(Json{{"users", Json::array({user})}}.dump());
    Json looked = user;
    looked["createdAt"] = "Mon, 05 Jan 2026 08:00:00 GMT";
    const QByteArray lookup = QByteArray::fromStdString(looked.dump());
    Json provider{{"provider", "gemini"}, {"label", marked()}, {"source", "provider_api"}, {"remainingUsd", 12.5}};
    const QByteArray usage = QByteArray::fromStdString(Json{{"statuses", Json::array({provider})}}.dump());
    server.handler = [=](const StandInServer::Request& r) {
      const QString name = r.path.section('/', -1);
      if (name == "adminListUsers") return StandInServer::Reply{200, "application/json", directory, {}};
      if (name == "adminLookupUser") return StandInServer::Reply{200, "application/json", lookup, {}};
      if (name == "adminAiUsage") return StandInServer::Reply{200, "application/json", usage, {}};
      return StandInServer::Reply{404, "application/json", "{}", {}};
    };
    cloud = env.signIn("staff");
    AdminAccess::isAdmin().setValue(true);
    env.clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC));
    seed(*cloud.store);
    buildWindow({1280, 800});
    window->show();
  }
  void TearDown() override {
    AdminConsoleTest::TearDown();
    AdminAccess::resetForTesting();
  }

  static void seed(MemoryDocumentStore& s) {
    CustomTab tab;
    tab.name = kMarkup;
    tab.blocks.push_back(NoteBlock{kMarkup});
    Json shared = tab.toJson();
    shared["ownerName"] = marked();
    shared["ownerEmail"] = marked("@rig.example");
    shared["createdAt"] = at(6);
    s.put("shared_custom_tabs/s1", shared);
    s.put("suggestions/m1", Json{{"status", "new"},
                                 {"category", "contact"},
                                 {"text", marked()},
                                 {"createdAt", at(7)},
                                 {"sender", {{"displayName", marked()}, {"email", marked("@rig.example")}}},
                                 {"contact", {{"method", "whatsapp"}, {"value", marked()}}}});
    s.put("assistant_reports/r1",
          Json{{"title", marked()},
               {"problem", "userReport"},
               {"kind", "user"},
               {"platform", "windows"},
               {"model", "gemini-2.5-flash"},
               {"comment", marked()},
               {"question", marked()},
               {"answer", marked()},
               {"reason", marked()},
               {"userId", "u7"},
               {"timestamp", at(9)},
               {"transcript",
                Json::array({Json{{"role", "user"}, {"text", marked()}, {"at", "2026-03-09T08:00:00Z"}},
                             Json{{"role", "vessio"}, {"text", marked()}, {"at", "2026-03-09T08:00:09Z"}}})}});
    s.put("app_errors/e1", Json{{"feature", marked()},
                                {"errorMessage", marked()},
                                {"userId", "u1"},
                                {"platform", "windows"},
                                {"appVersion", "2.1.0"},
                                {"route", marked()},
                                {"stack", marked()},
                                {"timestamp", at(9)}});
    s.put("school_cases/c1", Json{{"signature", marked()}, {"status", "open"}, {"count", 3}, {"signals", {"failed"}}});
    s.put("school_lessons/l1", Json{{"status", "draft"}, {"do", marked()}, {"scope", "kill_sheet"}});
    s.put("ai_provider_health/x", Json{{"open", true},
                                       {"headline", marked()},
                                       {"since", at(9)},
                                       {"effect", marked()},
                                       {"url", "https://status.example/1"},
                                       {"action", marked()}});
  }

  // The page on the navigator, loaded, opened as far as `open` takes it, then walked.
  void expectShownAsText(const char* what, QWidget* page, const std::function<bool()>& loaded,
                         const std::function<void()>& open = {}) {
    SCOPED_TRACE(what);
    startDetached(nav->push(std::make_unique<Route>(RouteSettings{"/admin_page", {}}, page)), "test");
    ASSERT_TRUE(runUntil(loaded, 10000));
    if (open) open();
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    EXPECT_GE(record_texts::expectShownAsText(window), 1) << "no record text reached the page";
  }
  static void click(QWidget* page, const char* name) {
    if (auto* b = page->findChild<QPushButton*>(QString::fromLatin1(name))) b->click();
  }
};

}  // namespace

TEST_F(AdminRecordTexts, EveryPageShowsWhatUsersAndServersWroteAsText) {
  auto* shared = new AdminSharedTabsTab;
  expectShownAsText("shared tabs", shared, [shared] { return shared->shared().has_value(); });
  auto* feedback = new AdminFeedbackTab;
  expectShownAsText("feedback", feedback, [feedback] { return !feedback->documents().empty(); });
  auto* vessio = new AdminVessioTab(true);
  auto* reports = vessio->findChild<AdminReportsTab*>();
  expectShownAsText(
      "reports", vessio, [reports] { return !reports->listed().empty(); },
      [reports] {
        reports->toggle("r1");
        click(reports, "admin_report_head");
      });
  auto* session = new AdminReportSessionScreen("r1");
  expectShownAsText("report session", session, [session] { return session->isLoaded(); });
  auto* problems = new AdminProblemsTab;
  expectShownAsText(
      "problems", problems, [problems] { return problems->report().has_value(); },
      [problems] { click(problems, "admin_problem_error_head"); });
  auto* school = new AdminSchoolTab;
  expectShownAsText(
      "school cases", school, [school] { return school->numbers().has_value() && school->tiles().cases.has_value(); },
      [school] { click(school, "admin_school_case_head"); });
  auto* lessons = new AdminSchoolTab;
  lessons->setView(AdminSchoolTab::View::lessons);
  expectShownAsText("school lessons", lessons,
                    [lessons] { return lessons->numbers().has_value() && lessons->tiles().cases.has_value(); });
  auto* users = new AdminUsersTab(AdminApi::instance());
  expectShownAsText(
      "users", users, [users] { return !users->users().empty(); }, [users] { users->toggle("u2"); });
  auto* detail = new AdminUserDetailScreen(kMarkup + "@rig.example");
  expectShownAsText("user page", detail, [detail] { return detail->record().has_value() && !detail->isBusy(); });
  auto* usage = new AdminAiUsageTab;
  expectShownAsText("AI usage", usage, [usage] { return !usage->isLoading(); });
  if (shots::enabled()) {
    shots::capture("admin-shared-tabs-markup-names", [] {
      auto* tab = new AdminSharedTabsTab;
      runUntil([tab] { return tab->shared().has_value(); }, 5000);
      return tab;
    });
    shots::capture("admin-feedback-markup-names", [] { return new AdminFeedbackTab; });
  }
  // The incidents come as the store tells of them, after the banner is made.
  auto* banner = new ProviderHealthBanner;
  Json incident = *cloud.store->doc("ai_provider_health/x");
  incident["effect"] = marked(" Answers fall back to Gemini.");
  cloud.store->put("ai_provider_health/x", incident);
  expectShownAsText("provider incidents", banner, [banner] { return banner->rows() > 0; });
}
