/*
 * Supplies the schematic's layers with the two things they read for a drawing mode: a palette with
 * its drawing switches, and the pixel positions of the column, labels and margins. `of` hands the
 * mode to one of four builders, each of which starts from a default style and sets only what it
 * needs, so a switch it leaves alone stays false and an optional colour stays absent. The colour
 * lookups then work on that finished style. The layout is computed separately from the canvas
 * size, and nothing but constant colour tables is shared, so calls may come in any order.
 */
#include "features/shared/painters/schematic_style.h"

#include "core/theme/app_colors.h"
#include "core/theme/color_scheme.h"

#include <algorithm>

// Replaces the opacity instead of multiplying it: a colour already at 40% becomes 75% opaque when
// 0.75 is asked for.
QColor schematicAlpha(const QColor& c, double a) {
  QColor out = c;
  out.setAlphaF(static_cast<float>(std::clamp(a, 0.0, 1.0)));
  return out;
}

QPen flatPen(const QColor& c, double width) {
  QPen p(c, width);
  p.setCapStyle(Qt::FlatCap);
  return p;
}

namespace {

QColor alpha(const QColor& c, double a) { return schematicAlpha(c, a); }

// Keeps the order of its input, since stringColor uses the kind's value as the index.
std::array<QColor, 10> kindColours(std::array<quint32, 10> v) {
  std::array<QColor, 10> out;
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = argb(v[i]);
  return out;
}

// drillPipe, heavyWeight, collar, stabilizer, jar, motor, mwd, crossover, bit, other
const std::array<quint32, 10> kSteelKinds = {0xFF9AA8B5, 0xFF75899B, 0xFF4F6070, 0xFF5E7184, 0xFF8A6D3B,
                                             0xFF2B718C, 0xFF6A4C93, 0xFF8994A0, 0xFF3B4650, 0xFF7D8B98};
// Same order as the table above. A new StringKind placed before the last one shifts the later
// entries, so both tables must change with the enum.
const std::array<quint32, 10> kPlotKinds = {0xFFF59E5B, 0xFFE5793A, 0xFFC4561E, 0xFF2B718C, 0xFF8A6D3B,
                                            0xFF2B718C, 0xFF6A4C93, 0xFFB08968, 0xFF8C2F0E, 0xFFB08968};

// Takes no theme: the background is white in light and dark alike. With cementHatch left unset,
// cement is dotted.
SchematicStyle realisticStyle() {
  SchematicStyle s;
  s.realistic = true;
  s.shaded = true;
  s.background = argb(0xFFFFFFFF);
  s.ink = argb(0xFF15202A);
  s.mutedText = argb(0xFF4A5866);
  s.stroke = argb(0xFF263238);
  s.fineStroke = argb(0x66263238);
  s.grid = argb(0x22000000);
  s.axis = argb(0xFF37474F);
  s.tickText = argb(0xFF263238);
  s.tickLabelBox = argb(0xCCFFFFFF);
  s.mud = argb(0xFF8D6E63);
  s.boreFill = argb(0x55263238);
  s.cement = argb(0xFFBDBDBD);
  s.casing = argb(0xFF8A99A6);
  s.steelEdge = argb(0xFF37474F);
  s.steelLight = argb(0xFFE0E6EA);
  s.shoeInk = argb(0xFF111111);
  s.jointFill = argb(0xFF546E7A);
  s.bladeFill = argb(0xFFF06422);
  s.accent = argb(0xFFF06422);
  s.bitBody = argb(0xFF455A64);
  s.bitCutter = argb(0xFFFFC107);
  // Zero alpha, so the fill and its dots leave the background showing through.
  s.formationFill = argb(0x00000000);
  s.formationDots = argb(0x00000000);
  s.casingLabel = argb(0xFF123D66);
  s.openHoleLabel = argb(0xFF6D4C41);
  s.bitLabel = argb(0xFFC62828);
  s.headerChipFill = argb(0xFFEFF5FA);
  s.labelBoxFill = argb(0xE6FFFFFF);
  s.labelBoxBorder = argb(0x22000000);
  s.accentBars = false;
  s.insetX = 5.0;
  s.insetY = 2.5;
  s.stringColors = kindColours(kSteelKinds);
  return s;
}

SchematicStyle engineeringStyle(bool dark) {
  SchematicStyle s;
  s.shaded = true;
  s.outlined = true;
  // Light value first, dark value second. Colours set with a plain argb call are the same in both
  // themes.
  auto pick = [dark](quint32 light, quint32 darkValue) { return argb(dark ? darkValue : light); };
  s.background = pick(0xFFF6F9FC, 0xFF0B1520);
  s.ink = pick(0xFF15202A, 0xFFE4EBF2);
  s.mutedText = pick(0xFF5B6B7C, 0xFF8FA2B6);
  s.stroke = pick(0xFF22303D, 0xFF05090E);
  s.fineStroke = pick(0x5522303D, 0x5590A4B8);
  s.grid = pick(0x12000000, 0x1490A4B8);
  s.axis = pick(0xFF7A8A9A, 0xFF5D7286);
  s.tickText = pick(0xFF2E3B48, 0xFFC6D2DE);
  // The only palette that sets a depth track fill; in the others the optional stays empty.
  s.depthTrackFill = pick(0xFFEDF2F7, 0xFF0F1D2B);
  s.mud = pick(0xFFCFE4EF, 0xFF1E4258);
  s.boreFill = pick(0xFFA9CFE3, 0xFF2A5C78);
  s.cement = pick(0xFFCBD0D5, 0xFF4A535C);
  s.cementHatch = pick(0x66808A94, 0x55A9B4BF);
  s.casing = pick(0xFF7D8D9C, 0xFF7F93A6);
  s.steelEdge = pick(0xFF3E4C59, 0xFF3C4C5C);
  s.steelLight = pick(0xFFDCE4EB, 0xFFC8D4DF);
  s.shoeInk = pick(0xFF15202A, 0xFFE4EBF2);
  s.jointFill = pick(0xFF4F5F6E, 0xFFB4C2CF);
  s.bladeFill = argb(0xFFF06422);
  s.accent = argb(0xFFF06422);
  s.bitBody = pick(0xFF4A5866, 0xFF59697A);
  s.bitCutter = argb(0xFFF06422);
  s.formationFill = pick(0xFFEEE7DE, 0xFF1A2633);
  s.formationDots = pick(0x22000000, 0x22FFFFFF);
  s.casingLabel = pick(0xFF123D66, 0xFF8FB4E3);
  s.openHoleLabel = pick(0xFF7A5545, 0xFFC9A58F);
  s.bitLabel = pick(0xFFD9480F, 0xFFF06422);
  s.headerChipFill = pick(0xFFE6EEF5, 0xFF15273A);
  s.labelBoxFill = pick(0xFFFFFFFF, 0xFF132433);
  s.labelBoxBorder = pick(0xFFD5DEE7, 0xFF223A50);
  s.accentBars = true;
  s.insetX = 6.0;
  s.insetY = 3.0;
  s.stringColors = kindColours(kSteelKinds);
  return s;
}

// Neither realistic nor shaded, so bodyPaint gives string components one flat colour and the
// outline alone sets off their edges.
SchematicStyle plotStyle(bool dark) {
  SchematicStyle s;
  s.outlined = true;
  const QColor ink = argb(dark ? 0xFFE4EBF2 : 0xFF15202A);
  const QColor base = argb(dark ? 0xFF0E1A26 : 0xFFFFFFFF);
  auto pick = [dark](quint32 light, quint32 darkValue) { return argb(dark ? darkValue : light); };
  s.background = base;
  s.ink = ink;
  s.mutedText = pick(0xFF5B6878, 0xFF9AABBD);
  s.stroke = pick(0xFF263238, 0xFF0B141D);
  // Lines and tick text are the ink at reduced opacity, so they follow the theme without a colour
  // pair of their own.
  s.fineStroke = alpha(ink, 0.3);
  s.grid = alpha(ink, dark ? 0.1 : 0.08);
  s.axis = alpha(ink, 0.6);
  s.tickText = alpha(ink, 0.85);
  s.mud = pick(0xFFD7C3B5, 0xFF6D5446);
  s.boreFill = pick(0xFFB9D3E3, 0xFF3E5566);
  s.cement = pick(0xFFC7CDD3, 0xFF5A6570);
  s.casing = pick(0xFF123D66, 0xFF6E8BB0);
  s.steelEdge = argb(0xFF082744);
  s.steelLight = argb(0xFF6E8BB0);
  s.shoeInk = pick(0xFF082744, 0xFFE4EBF2);
  s.jointFill = pick(0xFF37474F, 0xFFCBD5DF);
  s.bladeFill = argb(0xFFF06422);
  s.accent = argb(0xFFF06422);
  s.bitBody = argb(0xFFF06422);
  s.bitCutter = argb(0xFF15202A);
  s.formationFill = argb(0x00000000);
  s.formationDots = argb(0x00000000);
  s.casingLabel = pick(0xFF123D66, 0xFF8FB4E3);
  s.openHoleLabel = pick(0xFF7A5545, 0xFFD7B8A3);
  s.bitLabel = argb(0xFFF06422);
  s.headerChipFill = alpha(ink, 0.06);
  s.accentBars = false;
  s.insetX = 2;
  s.insetY = 1;
  s.stringColors = kindColours(kPlotKinds);
  return s;
}

// Works with two colours: `base` for areas and `ink`, at various opacities, for lines and marks.
SchematicStyle monochromeStyle(bool dark) {
  SchematicStyle s;
  s.monochrome = true;
  s.outlined = true;
  const QColor ink = argb(dark ? 0xFFE4EBF2 : 0xFF15202A);
  const QColor base = argb(dark ? 0xFF0E1A26 : 0xFFFFFFFF);
  s.background = base;
  s.ink = ink;
  s.mutedText = argb(dark ? 0xFF9AABBD : 0xFF5B6878);
  s.stroke = ink;
  s.fineStroke = alpha(ink, 0.45);
  s.grid = alpha(ink, 0.08);
  s.axis = alpha(ink, 0.7);
  s.tickText = ink;
  // Areas filled with the background colour still cover what was drawn beneath them, which leaving
  // them unfilled would not do.
  s.mud = base;
  s.boreFill = base;
  s.cement = base;
  s.cementHatch = alpha(ink, 0.45);
  s.casing = alpha(ink, 0.85);
  s.steelEdge = ink;
  s.steelLight = alpha(ink, 0.6);
  s.shoeInk = ink;
  s.jointFill = ink;
  s.bladeFill = ink;
  s.accent = ink;
  s.bitBody = base;
  s.bitCutter = ink;
  s.formationFill = base;
  // Dots in the same colour as their fill do not show, which leaves the formation blank.
  s.formationDots = base;
  s.casingLabel = ink;
  s.openHoleLabel = alpha(ink, 0.7);
  s.bitLabel = ink;
  s.headerChipFill = alpha(ink, 0.06);
  s.accentBars = false;
  s.insetX = 2;
  s.insetY = 1;
  // One colour for all kinds: bodies are filled with the background in this mode, so kinds are
  // told apart by their details and not by colour.
  s.stringColors.fill(alpha(ink, 0.8));
  return s;
}

}  // namespace

SchematicStyle SchematicStyle::of(WellSchematicMode mode, bool dark) {
  switch (mode) {
    case WellSchematicMode::engineering: return engineeringStyle(dark);
    case WellSchematicMode::simplified: return monochromeStyle(dark);
    case WellSchematicMode::plottedChart: return plotStyle(dark);
    // These modes leave the switch for the realistic style, as would a value that has no case.
    // With no default label, compilers can warn when a new mode is not listed.
    case WellSchematicMode::stepped:
    case WellSchematicMode::geological: break;
  }
  return realisticStyle();
}

// A kind beyond the table, or one whose entry was never set, gets the colour of `other`. On a
// style that no builder filled, that entry is invalid too.
QColor SchematicStyle::stringColor(StringKind kind) const {
  const auto i = static_cast<std::size_t>(kind);
  if (i < stringColors.size() && stringColors[i].isValid()) return stringColors[i];
  return stringColors[static_cast<std::size_t>(StringKind::other)];
}

// Changes only the lightness, and only when it is on the wrong side of the limit. On white,
// 0xFF123D66 has lightness 0.24 and stays as it is, while 0xFFC62828 at 0.47 is lowered to 0.32.
QColor SchematicStyle::labelTitle(const QColor& labelColor) const {
  if (monochrome) return ink;
  float h = 0, s = 0, l = 0, a = 0;
  labelColor.getHslF(&h, &s, &l, &a);
  if (relativeLuminance(background) >= 0.3) l = std::min(l, 0.32f);
  else l = std::max(l, 0.72f);
  return QColor::fromHslF(h, s, l, a);
}

// Splits the width left to right into the 46 px depth track, left labels, column, right labels and
// an 8 px margin. A small drawing 600 px wide has 546 px available: the column takes 185.6, the
// left labels 173.0 and the right labels 187.4, which puts the axis at about 311.8.
SchematicLayout SchematicLayout::compute(QSizeF size, WellSchematicMode mode, bool large) {
  double topMargin = 28, bottomMargin = 30;
  switch (mode) {
    // clang-format off
    case WellSchematicMode::engineering: topMargin = 66; bottomMargin = 44; break;
    case WellSchematicMode::stepped: topMargin = 40; bottomMargin = 30; break;
    case WellSchematicMode::simplified: topMargin = 28; bottomMargin = 30; break;
    case WellSchematicMode::geological: topMargin = 26; bottomMargin = 30; break;
    case WellSchematicMode::plottedChart: topMargin = 28; bottomMargin = 50; break;
      // clang-format on
  }
  SchematicLayout l;
  const double available = size.width() - 46 - 8;
  // The limits keep the column readable on narrow canvases and stop it from swallowing wide ones;
  // the labels share whatever remains.
  l.columnWidth = std::clamp((large ? 0.32 : 0.34) * available, 70.0, 300.0);
  l.leftLabelWidth = 0.48 * (available - l.columnWidth);
  // Taken as the remainder, not as its own fraction, so the parts add up exactly to the available
  // width.
  l.rightLabelWidth = available - l.columnWidth - l.leftLabelWidth;
  l.centreX = 46 + l.leftLabelWidth + l.columnWidth / 2;
  l.trackWidth = 46;
  l.top = topMargin;
  // Depths are drawn between top and bottom, so a larger margin shortens the depth axis and does
  // not move the canvas edge.
  l.bottom = size.height() - bottomMargin;
  // Labels may start 18 px above the surface line and run below the total depth, which gives
  // crowded ones more room than the depth axis itself. Engineering mode stops them 22 px above the
  // canvas bottom instead of 4.
  l.labelTop = std::max(topMargin - 18, 4.0);
  l.labelBottom = mode == WellSchematicMode::engineering ? size.height() - 22 : size.height() - 4;
  return l;
}
