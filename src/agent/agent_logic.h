#pragma once

// The user's standing rules for the assistant ("answer in metric", "always show the
// formula"): one list per data owner in the preferences, oldest first, read on every call so
// that a rule saved during a turn is in the next prompt. One account's rules never steer
// another's prompts.

#include "agent/tool_selection.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <optional>

class Timers;

class AgentLogic {
 public:
  static inline const QString kRulesKey = QStringLiteral("agent_user_rules");
  // Every rule goes into every later prompt, so both the count and the length are bounded.
  static constexpr int kMaxRules = 50;
  static constexpr int kMaxRuleLength = 200;

  // False for a blank text, one already stored, one longer than kMaxRuleLength, a full list,
  // or when the preferences could not be written.
  static bool addUserRule(const QString& rule);
  // `index` counts from 1; none when there is no such rule.
  static std::optional<QString> removeUserRule(int index);
  static QStringList listUserRules();
  static void clearUserRules();
  // The preference key of the current owner's list.
  static QString rulesKey();

  // A rule as one line: runs of line breaks and other white space become one blank, so a
  // rule cannot pose as a heading of the prompt.
  static QString foldedRule(const QString& rule);

  // The system instructions of one model call: the brief (full, or lean with the kill-sheet,
  // photo and trip-sheet material only when the groups or the images call for it), then
  // the personal sections. For a signed-in user it first loads the remembered facts and
  // sessions, once between two clearings; a failed read leaves its section empty.
  static QCoro::Task<QString> buildSystemPrompt(std::optional<QString> activeTool,
                                                std::optional<QString> newestUserText, ToolSelection::Groups groups,
                                                bool hasImages, bool lean, std::optional<int> inputsStillNeeded);

  // Loads whichever of the two contexts is not loaded, for that user. Never fails: a read
  // that fails or takes longer than 8 s makes its context empty, which counts as loaded.
  static QCoro::Task<void> preloadMemoryAndSummaries(QString uid);
  // None while not loaded; an empty text is loaded with nothing to say.
  static const std::optional<QString>& memoryContext();
  static const std::optional<QString>& summaryContext();
  // Back to not loaded (the chat panel closes, the account changes, the memory panel acts).
  static void clearMemoryContexts();
  // Tests: the timers of the 8 s limits (none: the app's).
  static void setMemoryTimers(Timers* timers);
};
