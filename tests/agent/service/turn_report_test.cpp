// The end of a turn: the automatic report of a turn that went wrong, and the task sheet the
// model reads with every request.

#include "agent/service/chat_history.h"
#include "agent/tasks/task_sheet.h"
#include "core/utils/json.h"
#include "core/diagnostics/app_stats.h"
#include "fakes/memory_document_store.h"
#include "turn_fixture.h"

namespace {

class TurnEnd : public WholeTurn {
 protected:
  std::vector<StoredDocument> reports() const { return cloud.store->documentsOf("assistant_reports"); }
  // Reports go out without the turn waiting for them: give them a bounded moment.
  std::vector<StoredDocument> reportsSettled() {
    QElapsedTimer real;
    real.start();
    while (real.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return reports();
  }
  // The text of the newest user message of a gateway request.
  static std::string lastUserText(const AiStandIn::Request& r) {
    const Json body = Json::parse(r.body.toStdString());
    const Json& content = body["messages"].back()["content"];
    if (content.is_string()) return content.get<std::string>();
    std::string all;
    for (const Json& b : content)
      if (b.value("type", std::string()) == "text") all += b.value("text", std::string()) + "\n";
    return all;
  }
};

}  // namespace

TEST_F(TurnEnd, AProblemTurnIsReportedOnceAndAGoodOneNotAtAll) {
  struct Case {
    const char* what;
    const char* request;
    bool busy;            // every try of the gateway is refused as busy
    const char* problem;  // none: no report
    const char* title;
  };
  const Case cases[] = {
      {"a short plain answer to a short question", "kill mud weight?", false, nullptr, nullptr},
      {"a long request answered in a few characters", "please work out the kill mud weight for this well right now",
       false, "tooShort", "Too short: 19 characters for a 12-word request"},
      {"no model could answer: the failure alone is reported",
       "what is the slow circulating rate pressure for pump one", true, "failed", "Failed: no model could answer"},
  };
  for (const Case& c : cases) {
    standIn.clearRules();
    standIn.onFunction("aiGateway", [&](const AiStandIn::Request&) {
      if (c.busy) return Reply::json(503, "{}");
      // No figure: a general answer with one is marked and noticed.
      return Reply::events({text("Use the kill sheet."), end("end_turn")});
    });
    const size_t before = reports().size();
    send(QString::fromUtf8(c.request));
    ASSERT_TRUE(drive([&] { return finished; })) << c.what;
    const std::vector<StoredDocument> sent = reportsSettled();
    if (!c.problem) {
      EXPECT_EQ(sent.size(), before) << c.what;
      continue;
    }
    ASSERT_EQ(sent.size(), before + 1) << c.what;
    const Json& record = sent.back().data;
    EXPECT_EQ(record["problem"], c.problem) << c.what;
    EXPECT_EQ(record["kind"], "auto") << c.what;
    EXPECT_EQ(record["title"], c.title) << c.what;
    EXPECT_EQ(record["question"], c.request) << c.what;
    EXPECT_TRUE(record.contains("transcript")) << c.what;
  }
}

TEST_F(TurnEnd, TheTaskSheetTravelsWithTheNewestUserMessageAndCarriesARejectedAnswersShortfall) {
  standIn.onFunction("aiGateway", Reply::events({text("Built the tank system with three tanks."), end("end_turn")}));
  send("build a tank system of three tanks of 200 bbl each");
  ASSERT_TRUE(drive([&] { return finished; }));
  ASSERT_EQ(gateway().size(), 1);
  const std::string first = lastUserText(gateway()[0]);
  EXPECT_NE(
      first.find(TaskSheet::kHead.toStdString() + "\nRequest: build a tank system of three tanks of 200 bbl each"),
      std::string::npos)
      << first;
  EXPECT_EQ(first.find("Last answer fell short"), std::string::npos);

  // The user rejects the answer: the next request tells the model what fell short.
  send("no");
  ASSERT_TRUE(drive([&] { return finished; }));
  ASSERT_EQ(gateway().size(), 2);
  const std::string second = lastUserText(gateway()[1]);
  EXPECT_NE(second.find("Last answer fell short: "), std::string::npos) << second;
  EXPECT_NE(second.find("Request: no"), std::string::npos) << second;
  // Only the newest user message carries the sheet.
  const Json body = Json::parse(gateway()[1].body.toStdString());
  EXPECT_EQ(body["messages"][0]["content"].dump().find(TaskSheet::kHead.toStdString()), std::string::npos);
}

TEST_F(TurnEnd, RatingsAndReportsOfAnAnswerAreTitledAndASecondTapChangesNothing) {
  standIn.onFunction("aiGateway", Reply::events({text("Kill mud weight is 11.0 ppg."), end("end_turn")}));
  send("kill mud weight for 450 psi at 9000 ft with 10 ppg mud?");
  ASSERT_TRUE(drive([&] { return finished; }));
  const QString answerId = service.chat().messages.last().id;
  AppStats::instance().resetForTesting();
  const size_t before = reportsSettled().size();

  for (const int rating : {1, 1, -1}) service.history().rateMessage(answerId, rating);
  std::vector<StoredDocument> sent = reportsSettled();
  ASSERT_EQ(sent.size(), before + 2);  // the repeated thumbs-up sent nothing
  EXPECT_EQ(sent[before].data["title"], "Rated helpful");
  EXPECT_EQ(sent[before].data["rating"], 1);
  EXPECT_EQ(sent[before + 1].data["title"], "Rated not helpful");
  EXPECT_EQ(sent[before + 1].data["kind"], "user");
  EXPECT_EQ(AppStats::instance().counts().at("vz_rating_up"), 1);
  EXPECT_EQ(AppStats::instance().counts().at("vz_rating_down"), 1);

  service.history().reportMessage(answerId, QStringLiteral("  The pit gain was 12 bbl, not 10. "),
                                  QStringLiteral("Wrong figure"));
  sent = reportsSettled();
  ASSERT_EQ(sent.size(), before + 3);
  const Json& report = sent.back().data;
  EXPECT_EQ(report["title"], "Reported: Wrong figure");
  EXPECT_EQ(report["reason"], "Wrong figure");
  EXPECT_EQ(report["comment"], "The pit gain was 12 bbl, not 10.");
  EXPECT_EQ(report["rating"], -1);
}
