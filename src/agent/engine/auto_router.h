#pragma once

// The mode a message is answered in. With the mode on auto, `AutoRouter::pick` reads it
// from the message, its attachments, the chat's files and the previous answer's mode; with
// a fixed mode, `chosenMode` still moves screen jobs to fast and workbook edits to deeper.
// `ModeAdvisor` proposes a better mode for a message sent in a fixed one. All of it is pure
// over fixed word patterns.

#include "core/ai/agent_settings.h"

#include <QString>
#include <optional>

enum class AutoReason { appScreen, wellControl, retry, fileJob, heavy, currentFacts, simple, followUp };
enum class ModeAdviceReason { fileJob, wellControl, simpleQuestion };

QString autoReasonName(AutoReason r);

struct AutoPick {
  ThinkingMode mode = ThinkingMode::fast;
  AutoReason reason = AutoReason::simple;
  bool operator==(const AutoPick&) const = default;
};

struct ModeSuggestion {
  ThinkingMode mode = ThinkingMode::fast;
  ModeAdviceReason reason = ModeAdviceReason::simpleQuestion;
  bool operator==(const ModeSuggestion&) const = default;
};

class AutoRouter {
 public:
  static AutoPick pick(int attachments, int keptFiles, std::optional<ThinkingMode> lastMode, const QString& request,
                       bool afterScreen = false, bool localCommand = false);
  static ThinkingMode chosenMode(int attachments, ThinkingMode fixed, bool anyWorkbook, int keptFiles,
                                 const QString& request, bool afterScreen = false);
  static bool fastWorkbookEdit(bool anyWorkbook, const QString& request);
  static bool draftGoesToEngine(int attachments, ThinkingMode mode, bool anyWorkbook, int keptFiles,
                                std::optional<ThinkingMode> lastMode, const QString& draft);
};

class ModeAdvisor {
 public:
  static std::optional<ModeSuggestion> suggest(int attachments, ThinkingMode mode, int keptFiles,
                                               const QString& request);
};
