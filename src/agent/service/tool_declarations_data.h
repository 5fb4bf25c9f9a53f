#pragma once

namespace tooldecl {
// JSON texts: the 23 registry declarations {"name", "description", "input_schema"}, the
// 13 older tools {"type": "function", "function": {...}}, a map from tool name to the
// input schema the Gemini form uses instead, and the schemas those name more than once
// (a string "$name" in an override stands for kGeminiShared's "name").
extern const char* const kRegistry;
extern const char* const kLegacy;
extern const char* const kGeminiShared;
extern const char* const kGeminiOverrides;
}  // namespace tooldecl
