#pragma once

// The program's own font rules, which the program (runner/font_rules.h) gives the system's
// font configuration once, before any text is laid out: Arabic text is drawn in the theme's
// fallback face (AppTheme::fontFallback) whatever face the text asks for. With them in force
// the application font names one family only, so each size of it sets up one font, not one
// for every family of a list (each set-up is a match over every font on the system).
//
// The program says they are in force with this dynamic property of the application object;
// without it (the tests, a system without fontconfig) the theme adds the fallback to the
// application font's families instead.
inline constexpr char kFontRulesInForceProperty[] = "kestroveFontRulesInForce";
