#include "font_rules.h"

#include <fontconfig/fontconfig.h>

namespace {
// - Arabic text prefers Noto Sans Arabic (AppTheme::fontFallback): the rule applies where Qt
//   asks for a face for Arabic script (the pattern names the "ar" language), so Latin text
//   never loads the Arabic face.
// - The faces the program carries built in (the math fonts, the code face) and display cuts
//   it never asks for are left out of the list: every font the program sets up is matched
//   against every face on that list, and these were about a third of it.
constexpr char kRules[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="lang" compare="contains"><string>ar</string></test>
    <edit name="family" mode="prepend"><string>Noto Sans Arabic</string></edit>
  </match>
  <selectfont>
    <rejectfont>
      <glob>*/public/lm/*</glob>
      <glob>*/public/lm-math/*</glob>
      <glob>*/opentype/stix/*</glob>
      <glob>*/opentype/stix-word/*</glob>
      <glob>*/jetbrains-mono/*</glob>
      <glob>*/NotoSansDisplay-*</glob>
      <glob>*/NotoSerifDisplay-*</glob>
    </rejectfont>
  </selectfont>
</fontconfig>
)";
}  // namespace

bool loadFontRules() {
  // The system's configuration with the rules added, and only then its fonts read: the
  // rules that leave faces out apply while the list is built.
  FcConfig* config = FcInitLoadConfig();
  if (!config) return false;
  const bool loaded = FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kRules), FcFalse) &&
                      FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
  FcConfigDestroy(config);  // the current configuration holds its own reference
  return loaded;
}
