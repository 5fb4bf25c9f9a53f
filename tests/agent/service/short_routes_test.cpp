// Answers before the model: a built-in formula computed in the app, and the Q&A cache.

#include "core/utils/json.h"
#include "turn_fixture.h"

#include "agent/memory/qa_cache.h"
#include "l10n/assistant_answers_texts.h"

namespace {

// The screen task a direct formula runs; `table` false: the screen showed no figure, so
// there is no table to answer with.
class Formulas final : public AgentToolSet {
 public:
  bool handles(const QString& tool) const override { return tool == "convert_units" || tool == "calculate_formula"; }
  QCoro::Task<QString> run(QString tool, Json input, AgentToolCall) override {
    calls << tool;
    if (!table) co_return json::toQ(Json{{"shown_in_app", true}}.dump());
    Json out{{"result", 344.74}, {"input", input}};
    if (table) out["table"] = "| Value | Unit |\n|---|---|\n| 344.74 | bar |";
    co_return json::toQ(out.dump());
  }
  QStringList calls;
  bool table = true;
};

class ShortRoutes : public WholeTurn {
 protected:
  void SetUp() override {
    WholeTurn::SetUp();
    service.addToolSet(formulas);
    standIn.onFunction("aiGateway", Reply::events({text("From the model."), end("end_turn")}));
  }
  void TearDown() override {
    QACache::resetForTesting();
    WholeTurn::TearDown();
  }
  std::shared_ptr<Formulas> formulas = std::make_shared<Formulas>();
};

}  // namespace

TEST_F(ShortRoutes, AConversionIsAnsweredInTheAppWithItsTable) {
  send("convert 5000 psi to bar");
  ASSERT_TRUE(drive([&] { return finished; }));
  EXPECT_EQ(formulas->calls, QStringList({"convert_units"}));
  EXPECT_TRUE(gateway().isEmpty());
  const AgentMessage& answer = service.chat().messages.last();
  EXPECT_EQ(answer.content, "| Value | Unit |\n|---|---|\n| 344.74 | bar |\n\n" +
                                assistantAnswersTexts(answers).vessioIsThisWhatYouWanted());
  EXPECT_FALSE(answer.isTurnAnswer);
  EXPECT_FALSE(service.panel().isLoading);
  EXPECT_EQ(service.chat().modelHistory.last()["content"], answer.content.toStdString());
}

TEST_F(ShortRoutes, AConversionThatShowedNoFigureLeavesTheTurnToTheModel) {
  formulas->table = false;
  send("convert 5000 psi to bar");
  ASSERT_TRUE(drive([&] { return finished; }));
  EXPECT_EQ(formulas->calls, QStringList({"convert_units"}));
  EXPECT_FALSE(gateway().isEmpty());
  EXPECT_EQ(chat().last(), "vessio: From the model.");
}

TEST_F(ShortRoutes, ACachedAnswerNeedsNoModelButAQuestionWithTheUsersOwnFigureDoes) {
  QACache::setEntriesForTesting(
      {Json{{"answer", "ECD is the equivalent circulating density."}, {"keywords", {"ecd"}}, {"active", true}}});
  send("what does ECD mean");
  ASSERT_TRUE(drive([&] { return finished; }));
  EXPECT_EQ(chat().last(), "vessio: ECD is the equivalent circulating density.");
  EXPECT_TRUE(gateway().isEmpty());
  ASSERT_TRUE(service.memory().cachedQuestion);
  // A question with a figure of the user's own is never answered from the cache.
  send("what ECD do I get with 10.2 ppg mud");
  ASSERT_TRUE(drive([&] { return finished; }));
  EXPECT_FALSE(service.memory().cachedQuestion);
  EXPECT_NE(chat().last(), "vessio: ECD is the equivalent circulating density.");
}
