#pragma once

// Gives the system's font configuration the program's font rules (core/theme/font_rules.h),
// once, before the font list is read; true when they are in force. Call it before any text
// is laid out, and before another thread reads the font list: the configuration is shared.
bool loadFontRules();
