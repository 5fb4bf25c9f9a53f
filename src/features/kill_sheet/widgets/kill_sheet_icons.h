#pragma once

#include <QColor>
#include <QIcon>

// Small drawn icons of the kill-sheet screens (the app's icon set has none of these).
enum class KillIcon {
  engineering, lightning, water, clipboard, landscape, speedometer, compress, layers, clock, calculator,
  bin, info, warning, list, wand, plus, drop, radio, chart
};

QIcon killIcon(KillIcon icon, const QColor& color, int size = 24);
