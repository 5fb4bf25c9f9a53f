#pragma once

#include "core/theme/color_scheme.h"

#include <QList>
#include <QString>

// Named accents that stay readable in light and dark appearance.
enum class AppAccent { blue, teal, purple, deepPurple, indigo, brown, orange, amber, green, red, blueGrey };

QString accentName(AppAccent a);  // "AppAccent.blue"
// Material swatch shade (50, 100, ..., 900) of the accent's hue; an unknown shade gives 500.
QColor swatch(AppAccent a, int shade);

// Colours beyond the scheme's roles, computed from the scheme at each call.
namespace AppColorScheme {
QColor accent(const ColorScheme& cs, AppAccent a);
QColor accentFill(const ColorScheme& cs, AppAccent a);
QColor accentContainer(const ColorScheme& cs, AppAccent a);
QColor onAccentContainer(const ColorScheme& cs, AppAccent a);
inline QColor infoContainer(const ColorScheme& cs) { return accentContainer(cs, AppAccent::blue); }
inline QColor onInfoContainer(const ColorScheme& cs) { return onAccentContainer(cs, AppAccent::blue); }
inline QColor warningContainer(const ColorScheme& cs) { return accentContainer(cs, AppAccent::orange); }
inline QColor onWarningContainer(const ColorScheme& cs) { return onAccentContainer(cs, AppAccent::orange); }
inline QColor successContainer(const ColorScheme& cs) { return accentContainer(cs, AppAccent::green); }
inline QColor onSuccessContainer(const ColorScheme& cs) { return onAccentContainer(cs, AppAccent::green); }
QColor onTintOf(const ColorScheme& cs, const QColor& c);
QColor schematicCanvas(const ColorScheme& cs);
}  // namespace AppColorScheme

// WCAG 2 relative luminance and contrast ratio.
double relativeLuminance(const QColor& c);
double contrastRatio(const QColor& a, const QColor& b);

// `color`, or `color` moved in tenths toward black (on a light background) or white
// until its contrast with `background` is at least 3.5.
QColor readableOn(const QColor& color, const QColor& background);

struct HomeFeatureStyle {
  QColor color;      // the tile's hue, drawn as a 12 % tint behind the icon
  QColor iconColor;  // readable on that tint
  bool operator==(const HomeFeatureStyle&) const = default;
};

// The dashboard tiles' styles in tile order: kill sheets, hole volumes, trip sheet,
// data sheets, mud pumps, mud tanks, formulas, unit converter, file store, tallies, academy.
QList<HomeFeatureStyle> homeFeatureStyles(const ColorScheme& cs);
