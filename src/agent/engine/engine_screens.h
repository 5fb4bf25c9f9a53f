#pragma once

// The app screens the chat engine may ask the app to work on: their descriptions, sent
// with every engine message as "screens", and the tool call that carries out an app task
// the engine sends during a run. Stateless.

#include "core/utils/json_fwd.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

class EngineScreens {
 public:
  // (screen, tool) in table order: the kill sheet first, then the screen tools.
  static const std::vector<std::pair<QString, QString>>& toolsByScreen();
  // One description per screen whose tool is among `declarations` (the tool registry's
  // {"name", "description", "input_schema"} maps), in table order.
  static Json forEngine(const Json& declarations);
  // (tool, input) for an app task; none for a screen not in the table.
  static std::optional<std::pair<QString, Json>> request(const QString& screen, const Json& values);
  // The task's plain field values: unwrapped at most 4 times, control keys dropped.
  static Json valuesOf(const Json& values);
  // A built-in case's call text in the engine's form.
  static QString engineCall(const QString& tool, const QString& call);
  static constexpr int kDescriptionLimit = 300;
};
