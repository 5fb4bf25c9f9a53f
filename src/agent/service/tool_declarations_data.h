#pragma once

namespace tooldecl {
// JSON texts: the 23 registry declarations {"name", "description", "input_schema"}, the
// 13 older tools {"type": "function", "function": {...}}, and a map from tool name to the
// input schema the Gemini form uses instead.
extern const char* const kRegistry;
extern const char* const kLegacy;
extern const char* const kGeminiOverrides;
}  // namespace tooldecl
