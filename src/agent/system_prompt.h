#pragma once

// The system instructions of each model call: the brief (full, or lean with the kill-sheet,
// photo and trip-sheet material only when the turn calls for it) and the personal
// sections (remembered facts and sessions, the input count, the user's rules, the reply
// language).

#include "agent/tool_selection.h"

#include <QString>
#include <QStringList>
#include <optional>

// The eleven blocks of the brief.
struct BriefBlocks {
  QString coreRules, identity, generalRules, liveAppRules, replyFormat, ruleKeeping, liveFill, taskExecution,
      imageRules, tripSheetBuild, tripSheetRows;

  // The app's own texts, made once.
  static const BriefBlocks& standard();
};

// What the lean brief cuts out of the blocks, to carry only when the turn needs it.
struct LeanCuts {
  QString coreHeading;     // the core rules' heading with RULE 2 and RULE 3
  QStringList killRules;   // RULE 0, 1, 4 and 5
  QString identity;        // up to the tool list, with the short tool line
  QString killSheetFlow;   // the advanced kill-sheet flow of the live-app rules
  QString liveAppRules;    // without that flow
  QString photoRanges;     // of the image rules
  QString disambiguation;  // of the image rules
  QString imageRules;      // without the ranges and the disambiguation
  QStringList killLines;   // the three kill-sheet lines of the task execution block
  QString taskExecution;   // without them

  static LeanCuts of(const BriefBlocks& blocks);
};

struct PersonalContext {
  bool signedIn = false;
  QString memoryContext;   // the user's remembered facts, empty when none
  QString summaryContext;  // the recent sessions, empty when none
  QStringList rules;       // the user's rules, oldest first
  QString languageCode = QStringLiteral("en");
};

class SystemPrompt {
 public:
  static bool needsTripSheetSections(const std::optional<QString>& newestUserText,
                                     const std::optional<QString>& activeTool);
  static QString briefFor(const BriefBlocks& blocks, const std::optional<QString>& activeTool,
                          const std::optional<QString>& newestUserText, const ToolSelection::Groups& groups,
                          bool hasImages, bool lean);
  static QString personalSections(const PersonalContext& context, const std::optional<QString>& activeTool,
                                  const std::optional<int>& inputsStillNeeded);
  // "Arabic" for "ar"...; empty for English or an unknown code.
  static QString replyLanguageName(const QString& code);

  static inline const QString kMemoryInstructions = QStringLiteral(
      "MEMORY INSTRUCTIONS:\n"
      "- If the user reveals a new preference, unit system, rig type, formation type,\n"
      "  or personal fact, extract it and call the save_user_fact tool immediately.\n"
      "- Never ask for information already listed in KNOWN USER FACTS.\n"
      "- Greet returning users naturally without listing their facts back to them.");
  // The prompt lists at most this many of the user's rules (the newest), each folded to one line.
  static constexpr int kRulesListed = 50;
};
