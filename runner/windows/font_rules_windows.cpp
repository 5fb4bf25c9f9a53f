#include "font_rules.h"

// The system's font fallback is not configurable here: the theme names the fallback itself.
bool loadFontRules() { return false; }
