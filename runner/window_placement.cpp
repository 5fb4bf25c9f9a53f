#include "window_placement.h"

#include <algorithm>
#include <cmath>

namespace {
int scaled(int v, double scale) {
  const double p = std::trunc(v * scale);
  // Out-of-range products are clamped before the cast.
  if (!std::isfinite(p)) return 0;
  if (p > 1e9) return 1000000000;
  if (p < -1e9) return -1000000000;
  return static_cast<int>(p);
}
}  // namespace

WindowPlacement fitPlacement(const WindowPlacement& p, const WindowPlacement& available) {
  if (available.width <= 0 || available.height <= 0) return p;
  WindowPlacement out = p;
  out.width = std::min(p.width, available.width);
  out.height = std::min(p.height, available.height);
  out.x = std::clamp(p.x, available.x, available.x + available.width - out.width);
  out.y = std::clamp(p.y, available.y, available.y + available.height - out.height);
  return out;
}

WindowPlacement scalePlacement(int x, int y, int width, int height, double dpi) {
  const double scale = (dpi > 0 && std::isfinite(dpi)) ? dpi / 96.0 : 1.0;
  return {scaled(x, scale), scaled(y, scale), scaled(width, scale), scaled(height, scale)};
}
