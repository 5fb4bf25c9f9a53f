#pragma once

#include "agent/bridge/tool_names.h"

#include <span>

namespace tooldecl {

// One tool's declaration as JSON text, less its name, which the tool's id gives: the
// registry tools' {"description", "input_schema"}, the older tools' {"description",
// "parameters"}, or, for an override, the input schema the Gemini form uses instead.
struct Declaration {
  ToolName name;
  const char* text;
};

// The 23 registry declarations in their fixed order, the 13 older tools, the Gemini form's
// overrides, and the schemas those name more than once (a string "$name" in an override
// stands for kGeminiShared's "name").
std::span<const Declaration> registry();
std::span<const Declaration> legacy();
std::span<const Declaration> geminiOverrides();
extern const char* const kGeminiShared;

}  // namespace tooldecl
