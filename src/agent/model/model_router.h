#pragma once

// Which gateway model answers a turn: the light model for plain questions, the tool model
// for anything that acts on the app or on files, or that continues such work.

#include "core/utils/json_fwd.h"

#include <QString>
#include <optional>

class ModelRouter {
 public:
  static inline const QString lightModel = QStringLiteral("gemini-3.1-flash-lite");
  static inline const QString claudeModel = QStringLiteral("minimax/minimax-m3.1-flash");
  static inline const QString geminiFamily = QStringLiteral("gemini-3.5-flash-lite");

  // `history`: the model history (an array of {"role", "content"} maps).
  static QString route(const QString& request, const Json& history, bool taskActive, bool hasAttachments,
                       bool hasWorkFiles);

  static bool asksForChange(const QString& text);
  static bool isContextDependent(const QString& text);
  static bool wantsFile(const QString& text);
  static bool requiresAppTools(const QString& text);
  static bool isTrainingRequest(const QString& text);
  static bool isStandaloneQuestion(const QString& text);
  static bool taskRequestedRecently(const Json& history);
  static bool hasRecentToolContext(const Json& history, int lookback = 4);
};

// The screen tool a request names ("hole volume" → calculate_hole_volumes, ...); none for
// a kill sheet (its inputs are counted by its own tool) or nothing named.
std::optional<QString> detectRequestedTool(const QString& request);
