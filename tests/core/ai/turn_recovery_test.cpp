// The tool turn's failover rules and its memory of calls already made.
#include "core/ai/ai_errors.h"
#include "core/ai/turn_recovery.h"
#include "core/cloud/cloud_start.h"
#include "core/config/app_http.h"
#include "core/platform/cloud_emulators.h"
#include "core/platform/cloud_session.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

namespace {
// Keeps the thrown type: E is deduced from the argument, so a later rethrow still matches a catch
// clause for that exact class rather than only for a base of it.
template <typename E>
std::exception_ptr err(E e) {
  return std::make_exception_ptr(std::move(e));
}
}  // namespace

TEST(TurnRecovery, WhenToTryAgainAndWhenToTellTheUser) {
  // One object takes all three refusals because it counts them: the first two give tryAgain and
  // the third gives tellUser. A new object for each call would never reach the third answer.
  TurnRecovery r(TaskModel::minimax);
  const auto refused = err(ModelRefusedException("I can't help with that."));
  EXPECT_EQ(r.after(refused), RecoveryStep::tryAgain);
  EXPECT_EQ(r.after(refused), RecoveryStep::tryAgain);
  EXPECT_EQ(r.after(refused), RecoveryStep::tellUser);
  struct Case {
    std::exception_ptr error;
    RecoveryStep step;
    // Expected from mayPassByItself, which is a separate question from the step. A 404 is worth
    // another try but is not expected to pass by itself, while a 429 is both.
    bool passes;
  } cases[] = {
      {err(AssistantGatewayException(413, "too large")), RecoveryStep::tellUser, false},
      {err(AssistantGatewayException(401, "signed out")), RecoveryStep::tellUser, false},
      {err(AssistantGatewayException(429, "busy")), RecoveryStep::tryAgain, true},
      {err(AssistantGatewayException(500, "down")), RecoveryStep::tryAgain, true},
      {err(AssistantGatewayException(404, "gone")), RecoveryStep::tryAgain, false},
      {err(AppCheckFailure("app-check-timeout", "slow")), RecoveryStep::tryAgain, false},
      {err(AppCheckFailure("app-check-failed", "no")), RecoveryStep::tellUser, false},
      {err(AppHttpError(AppHttpError::Kind::timeout, "t")), RecoveryStep::tryAgain, true},
      {err(AppHttpError(AppHttpError::Kind::network, "n")), RecoveryStep::tryAgain, true},
      {err(CloudAuthError("network-request-failed", "x")), RecoveryStep::tryAgain, true},
      {err(std::logic_error("bug")), RecoveryStep::tryAgain, false},
  };
  for (const Case& c : cases) {
    // A new object for each case, so that failures counted in an earlier row cannot change the
    // step of a later one.
    TurnRecovery fresh(TaskModel::gemini);
    EXPECT_EQ(fresh.after(c.error), c.step);
    EXPECT_EQ(TurnRecovery::mayPassByItself(c.error), c.passes);
  }
}

// A gateway that is not there means no model in this build only where the backend never
// serves the AI functions; a project of its own without one is a fault of its deployment.
TEST(TurnRecovery, AMissingGatewayIsNoModelOnlyWithoutAProject) {
  CloudOptions project{"key", "app", "", "kestrove-prod", "", "", "", std::nullopt};
  CloudOptions local = project;
  // From here the copy stands for the local backend: it differs from the project only in its demo
  // id and its emulator addresses, so a different answer to the same 404 must come from those.
  local.projectId = "demo-kestrove";
  local.emulators = CloudEmulators::onHost("127.0.0.1", 9099, 8080, 9199, 5001);
  struct Case {
    const char* what;
    CloudOptions options;
    int status;
    bool noModel;
  } cases[] = {
      {"the local backend, 404", local, 404, true},  {"no backend at all, 404", CloudOptions{}, 404, true},
      {"a project, 404", project, 404, false},       {"the local backend, 403", local, 403, false},
      {"the local backend, 503", local, 503, false},
  };
  for (const Case& c : cases) {
    // noModelHere is static and receives only the error, so the backend it judges by is the one
    // held in CloudStart. The options must therefore be set before each check.
    CloudStart::setOptions(c.options);
    EXPECT_EQ(TurnRecovery::noModelHere(err(AssistantGatewayException(c.status, "x"))), c.noModel) << c.what;
  }
  // The last row's local backend is still set here, so these two are false because of the error
  // itself: one is no gateway answer, the other an empty pointer, which must not be rethrown.
  EXPECT_FALSE(TurnRecovery::noModelHere(err(AppHttpError(AppHttpError::Kind::network, "n"))));
  EXPECT_FALSE(TurnRecovery::noModelHere(std::exception_ptr()));
  // The options are process-wide; left in place, the local backend would still be seen by tests
  // that run later.
  CloudStart::resetForTesting();
}

TEST(TurnRecovery, ARepeatedChangingCallIsAnsweredFromTheFirstAttempt) {
  // Attempt 1 saved a tally, then the model call timed out; attempt 2 asks again.
  TurnRecovery r(TaskModel::minimax);
  const QString first =
      TurnRecovery::signature("save_tally", Json::parse(R"({"name":"T1","rows":[{"len":31.2,"od":5}]})"));
  // The result is stored under the signature of the call, name and arguments together, not under
  // the tool's name alone.
  r.remember(first, Json{{"saved", "tally-1"}});
  // The failure falls between storing and asking, which shows that moving on to another attempt
  // does not clear what was remembered.
  EXPECT_EQ(r.after(std::make_exception_ptr(AppHttpError(AppHttpError::Kind::timeout, "t"))), RecoveryStep::tryAgain);
  const QString again =
      TurnRecovery::signature("save_tally", Json::parse(R"({"rows":[{"od":5,"len":31.2}],"name":"T1"})"));
  EXPECT_EQ(again, first);  // key order does not matter
  EXPECT_EQ(r.answered(again), Json({{"saved", "tally-1"}}));
  // The same tool with other arguments is a new call and has no stored answer, so it would really
  // be carried out.
  EXPECT_FALSE(r.answered(TurnRecovery::signature("save_tally", Json{{"name", "T2"}})).has_value());
}

TEST(TurnRecovery, RefusalsAndHeldTokens) {
  // The samples vary the typographic apostrophe, the letter case, the wording and the language,
  // since a model may refuse in any of these forms.
  for (const char* refusal : {"I’m sorry, but I can’t help with that.", "i cannot comply",
                              "Sorry, I am unable to fulfil this", "عذرًا، لا أستطيع المساعدة في ذلك"})
    EXPECT_TRUE(looksLikeRefusal(QString::fromUtf8(refusal))) << refusal;
  EXPECT_FALSE(looksLikeRefusal(QString(401, 'x')));
  // 380 characters plus the 24 of the sentence make 404, and the refusal at the end no longer
  // counts: a long answer is taken as an answer.
  EXPECT_FALSE(looksLikeRefusal(QString(380, 'x') + " I can't help with that."));
  // Short enough to be a refusal and containing the words of one, yet it opens with a real answer,
  // so finding the phrase somewhere is not sufficient.
  EXPECT_FALSE(looksLikeRefusal("The kick tolerance is 25 bbl; I can't help with that pump."));
  const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
  // The margin is strict: a token with exactly 60 seconds left is given up and one with 61 is
  // kept. The time is passed in, so the edge can be hit exactly.
  EXPECT_FALSE(stillValidToken(QString("t"), now.addSecs(60), now).has_value());
  EXPECT_EQ(stillValidToken(QString("t"), now.addSecs(61), now), QString("t"));
  EXPECT_FALSE(stillValidToken(QString(""), now.addSecs(600), now).has_value());
  EXPECT_FALSE(stillValidToken(QString("t"), std::nullopt, now).has_value());
}
