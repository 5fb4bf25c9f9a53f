/*
 * Checks how feedback messages are read into cards and how the admin tab lists, answers and marks
 * them. The first test turns JSON documents into views directly. The tab tests store documents
 * under "suggestions", wait for the live list to follow, and then press buttons or delete
 * documents. A recording launcher stands in for the mail program, and its `works` flag decides
 * whether opening a reply succeeds.
 */
#include "core/diagnostics/detached_task.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/url_launcher.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/memory_document_store.h"
#include "fakes/recording_url_launcher.h"
#include "features/admin/views/admin_feedback_tab.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace {

TEST(AdminFeedback, CardsReadTheirMessage) {
  // A missing sender and an empty name differ: the first reads "User unknown" with the avatar U,
  // the second stays empty and gets a question mark.
  const FeedbackView nobody = feedbackViewOf(*json::parse(R"({"text": "Add a tally for casing"})"));
  EXPECT_EQ(nobody.senderName, "User unknown");
  EXPECT_EQ(nobody.avatar, QChar('U'));
  EXPECT_TRUE(nobody.details.empty());
  EXPECT_FALSE(nobody.isContact);
  const FeedbackView blank = feedbackViewOf(*json::parse(R"({"sender": {"displayName": "", "emailVerified": false}})"));
  EXPECT_EQ(blank.senderName, "");
  EXPECT_EQ(blank.avatar, QChar('?'));
  // The empty name adds no detail line, but a false emailVerified does: it reads "no" and is not
  // treated as absent.
  ASSERT_EQ(blank.details.size(), 1u);
  EXPECT_EQ(blank.details[0], std::pair(QStringLiteral("Verified"), QStringLiteral("no")));
  const FeedbackView contact = feedbackViewOf(*json::parse(
      R"({"category": "contact", "status": "new", "priority": true, "userId": "u9",
          "contact": {"method": "pigeon", "value": "a@b"}, "sender": {"providers": ["google.com", "password"]}})"));
  EXPECT_TRUE(contact.isContact && contact.isNew && contact.priority);
  EXPECT_TRUE(contact.replyEmail.isEmpty());  // an address only in "contact" is no reply address
  // A contact method that is not known, here "pigeon", is labelled as Email. The details come in a
  // fixed order: contact, user ID, sign-in providers.
  EXPECT_EQ(contact.details[0].second, "Email: a@b");
  EXPECT_EQ(contact.details[1], std::pair(QStringLiteral("User ID"), QStringLiteral("u9")));
  EXPECT_EQ(contact.details[2].second, "google.com, password");
  EXPECT_EQ(feedbackReplyAddress("crew@rig.example", true).toEncoded(),
            "mailto:crew@rig.example?subject=Re%3A%20your%20message%20to%20Kestrove");
}

class FeedbackTab : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud = env.signIn("staff");
    // The fixture keeps its own pointer to the registered launcher, so a test can switch `works`
    // and read `opened` while the tab uses it.
    PluginRegistry::instance().add<UrlLauncher>("url_launcher", launcher);
  }
  // Stores message i one minute later than message i - 1, so a higher number is newer. The ID is
  // padded to three digits: 1 becomes m001. The sender is left out unless an email is given.
  void put(int i, const char* status, const char* email = nullptr) {
    Json d = {
        {"text", "Message " + std::to_string(i)},
        {"status", status},
        {"createdAt", DocumentStore::timestamp(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(60 * i))}};
    if (email) d["sender"] = {{"email", email}};
    cloud.store->put(QStringLiteral("suggestions/m%1").arg(i, 3, 10, QLatin1Char('0')), d);
  }
  DataLayerEnv env;
  DataLayerEnv::Cloud cloud;
  std::shared_ptr<RecordingUrlLauncher> launcher = std::make_shared<RecordingUrlLauncher>();
};

TEST_F(FeedbackTab, TheNewestTwoHundredLiveAndADeleteBringsTheNextIn) {
  // 201 messages are one more than the tab lists, so m000, the oldest, stays out until another is
  // deleted.
  for (int i = 0; i < 201; ++i) put(i, "read");
  AdminFeedbackTab tab;
  tab.resize(800, 600);
  ASSERT_TRUE(runUntil([&] { return tab.documents().size() == 200; }, 5000));
  EXPECT_EQ(tab.documents().front().id, "m200");
  EXPECT_EQ(tab.documents().back().id, "m001");
  // The condition is never true, so this just runs the event loop until its short timeout; the
  // result is ignored on purpose.
  runUntil([&] { return false; }, 1);
  startDetached(cloud.store->deleteDocument("suggestions/m200"), "test");
  // The check for an empty list comes first because back() on an empty container is undefined.
  ASSERT_TRUE(runUntil([&] { return !tab.documents().empty() && tab.documents().back().id == "m000"; }, 5000));
  EXPECT_EQ(tab.findChildren<QWidget*>("admin_feedback_card").size(), 200);
}

TEST_F(FeedbackTab, ReplyAndReadState) {
  put(1, "new", "crew@rig.example");
  AdminFeedbackTab tab;
  ASSERT_TRUE(runUntil([&] { return tab.documents().size() == 1; }, 5000));
  EXPECT_TRUE(tab.findChild<QLabel*>("admin_feedback_new"));
  // No mail program: the address is copied and the message stays new.
  launcher->works = false;
  tab.findChild<QPushButton*>("admin_feedback_reply")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "crew@rig.example");
  // A wrong change to "read" would arrive through the event loop, so it gets a few rounds before
  // the status is checked.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ((*cloud.store->doc("suggestions/m001"))["status"], "new");
  // A working one opens the reply and marks it read.
  launcher->works = true;
  tab.findChild<QPushButton*>("admin_feedback_reply")->click();
  ASSERT_TRUE(runUntil([&] { return (*cloud.store->doc("suggestions/m001"))["status"] == "read"; }, 5000));
  EXPECT_EQ(launcher->opened.last().scheme(), "mailto");
  // The store changes before the card does, so the label needs a wait of its own. The button is
  // looked up at each try and may be missing for a moment.
  ASSERT_TRUE(runUntil(
      [&] {
        return tab.findChild<QPushButton*>("admin_feedback_read") &&
               tab.findChild<QPushButton*>("admin_feedback_read")->text() == "Mark unread";
      },
      5000));
  tab.findChild<QPushButton*>("admin_feedback_read")->click();
  ASSERT_TRUE(runUntil([&] { return (*cloud.store->doc("suggestions/m001"))["status"] == "new"; }, 5000));
}

}  // namespace
