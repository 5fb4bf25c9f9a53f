#include "agent/model/prompt_texts.h"

#include <QHash>
#include <utility>

namespace {

// clang-format off
const std::pair<PromptText, const char*> kTexts[] = {
    {PromptText::hurryAfterRound,
     "\n[Step %1: the user is waiting. Stop looking things up. Do everything that is left in one call (all "
     "operations in one edit_spreadsheet), then give your answer.]"},
    {PromptText::continueCutOff,
     "Your previous message was cut off before you finished. Continue it from where it stopped, without repeating "
     "what you already wrote."},
    {PromptText::turnOverBounds,
     "This task has run as long as one request may; nothing more was done. Give the user what is done so far."},
    {PromptText::callStillRunning,
     "The first %1 call with this input is still running and was not started again. Wait for it, check the app, "
     "and do not call it again."},
    {PromptText::toolFailed, "The %1 step failed: %2"},
    {PromptText::toolTimedOut,
     "The %1 operation timed out after 45 seconds. Check the app before retrying because the original operation "
     "may still finish."},
    {PromptText::inputCutOff,
     "Your %1 call arrived cut off or malformed, so nothing was done. Call it again with the complete input; for a "
     "very large edit, split it into two calls."},
    {PromptText::screenNotFile,
     "The user asked for this on the app screen, not in a file. Do it with %1; no file is changed."},
    {PromptText::checkWithUser,
     "Tell the user each finding in plain words: the value, why it does not fit, and what you expected. Ask them to "
     "confirm or correct it with ask_user. Then call again with the corrected values, or with "
     "user_confirmed_values: true if they say the values are right."},
    {PromptText::questionLimit,
     "You already asked the user one question in this task. Do not ask again: use what you have; for what is "
     "missing follow the order: a checked case, else your estimate marked as one, else deliver the rest and name "
     "what is still needed, (follow what the user's own file already does), flag doubtful values in the result, and "
     "deliver now."},
    {PromptText::answerTimedOut, "The user did not answer within five minutes."},
    {PromptText::actionUnknown, "perform_action does not take \"%1\". It takes one of: %2."},
    {PromptText::tripStillFilling,
     "The trip sheet is still being filled from the last call; wait for it to finish and read the screen before "
     "calling again."},
    {PromptText::tripNotOpened,
     "The trip sheet screen did not open in time, so nothing was filled. Call perform_action %1 again."},
    {PromptText::tripFillsOn,
     "The trip sheet is still filling on the screen. Do not call %1 again; read the screen when it is done."},
    {PromptText::actionApplied,
     "Data has been applied to the %1 UI. The user can see the filled form and calculated results on screen."},
};
// clang-format on

}  // namespace

const QString& promptText(PromptText which) {
  static const QHash<int, QString> texts = [] {
    QHash<int, QString> out;
    for (const auto& [id, text] : kTexts) out.insert(int(id), QString::fromUtf8(text));
    return out;
  }();
  static const QString none;
  const auto it = texts.constFind(int(which));
  return it == texts.constEnd() ? none : *it;
}
