#pragma once

#include <QColor>

// A full set of Material Design 3 colour roles. A role left unset is an invalid
// QColor; `or_` picks the first role that is set, as the theme's "a or b" rules do.
struct ColorScheme {
  bool dark = false;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface, surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
      surfaceContainerHighest, onSurfaceVariant;
  QColor outline, outlineVariant, shadow, scrim, inverseSurface, onInverseSurface, inversePrimary;

  static QColor or_(const QColor& a, const QColor& b) { return a.isValid() ? a : b; }
  bool operator==(const ColorScheme&) const = default;
};

// ARGB hex as written in the palette tables ("FF123D66").
QColor argb(quint32 value);
// The colour with its alpha replaced by `percent` per cent.
QColor withOpacity(const QColor& c, double percent);
// Source-over blend of `top` onto an opaque `background`.
QColor composite(const QColor& top, const QColor& background);
