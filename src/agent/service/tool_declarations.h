#pragma once

// The tools the model may call, as the gateway's two request forms want them: the
// Messages form ({"name", "description", "input_schema"}) and the Gemini form (function
// declarations with upper-case schema types).

#include "agent/bridge/tool_names.h"
#include "agent/tool_selection.h"
#include "core/utils/json_fwd.h"

#include <QString>
#include <QStringList>
#include <optional>

class KestroveToolRegistry {
 public:
  // The 23 declarations in their fixed order; read-only.
  static const Json& tools();
  static const Json* find(const QString& name);
  // The "required" list of a registry tool; none for an unknown tool or one without a list.
  static std::optional<QStringList> requiredOf(const QString& name);
};

class GeminiToolAdapter {
 public:
  // The registry, then the older tools whose names it does not hold (36 in all).
  static const Json& sharedDeclarations();
  static Json declarationsFor(const ToolSelection::Groups& groups);
  // With `eagerStreaming`, the large file tools ask for their input to be streamed early.
  static Json claudeDeclarationsFor(const ToolSelection::Groups& groups, bool eagerStreaming);
  static Json geminiDeclarations(const ToolSelection::Groups& groups);
  static QStringList namesOf(const Json& declarations);
  // A schema node in the Gemini form: upper-case types, only type, description, enum,
  // required, properties and items kept; an array without items gets object items.
  static Json schema(const Json& node);
};
