#include "core/theme/color_scheme.h"

#include <algorithm>
#include <cmath>

QColor argb(quint32 value) { return QColor::fromRgba(value); }

QColor withOpacity(const QColor& c, double percent) {
  QColor out = c;
  out.setAlphaF(static_cast<float>(std::clamp(percent, 0.0, 100.0) / 100.0));
  return out;
}

QColor composite(const QColor& top, const QColor& background) {
  const double a = top.alphaF();
  auto mix = [a](double t, double b) { return static_cast<int>(std::lround((t * a + b * (1 - a)) * 255.0)); };
  return QColor(mix(top.redF(), background.redF()), mix(top.greenF(), background.greenF()),
                mix(top.blueF(), background.blueF()));
}
