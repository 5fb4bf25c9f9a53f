#pragma once

// The words the assistant itself puts before the model inside a turn: the notes the tool loop
// adds to the conversation, and what running a tool or filling a screen answers in the tool's
// place. They sit in one table, so that their wording is read and changed in one place; the
// loops and tools name a text by its id and fill in its %1, %2 with QString::arg.

#include <QString>

#include <array>

enum class PromptText {
  // The tool loop
  hurryAfterRound,  // appended to the last tool result after a round of kHurryRounds: %1 the round
  continueCutOff,   // a reply cut off by its length: the model goes on from there
  // Running one tool
  turnOverBounds,    // the turn has used up its time or rounds
  callStillRunning,  // a repeated call that changes something: %1 the tool
  toolFailed,        // %1 the tool, %2 what went wrong
  toolTimedOut,      // %1 the tool
  inputCutOff,       // the call's input arrived cut off: %1 the tool
  screenNotFile,     // a file tool for a request about the screen: %1 the screen's tool
  checkWithUser,     // values the plausibility review doubts
  questionLimit,     // a second question of one task
  answerTimedOut,    // the user did not answer the question
  // Filling a worksheet or adding a record on its screen
  actionUnknown,     // %1 the action asked for, %2 the actions taken
  tripStillFilling,  // a second trip fill while the first runs
  tripNotOpened,     // %1 the trip fill's action
  tripFillsOn,       // %1 the trip fill's action
  actionApplied,     // %1 the action in words
};

namespace prompttexts {

// The rounds of the tool loop after which the model is told that the user is waiting.
inline constexpr std::array<int, 3> kHurryRounds{6, 12, 18};

}  // namespace prompttexts

const QString& promptText(PromptText which);
