#include "features/mud_tanks/models/board_layout.h"

#include <algorithm>
#include <cmath>

BoardRect MudTankBoardLayout::defaultPlace(int slot) {
  slot = std::max(0, slot);
  const int column = slot % 8;
  const int row = slot / 8;
  // The row step is the sum 0.14 + 0.01 as the floating-point machine makes it.
  return {column * 0.13 + 0.01, row * (0.14 + 0.01) + 0.01, 0.12, 0.14};
}

MudTank MudTankBoardLayout::applyDefaultIfNeeded(const MudTank& tank, int slot) {
  if (tank.isPlaced()) return tank;
  const BoardRect r = defaultPlace(slot);
  MudTank t = tank;
  t.boardX = r.x;
  t.boardY = r.y;
  t.boardWidth = r.width;
  t.boardHeight = r.height;
  return t;
}

BoardRect MudTankBoardLayout::clamp(double x, double y, double width, double height) {
  auto position = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -kMaxOffset, kMaxOffset); };
  auto size = [](double v, double min) { return std::isnan(v) ? min : std::clamp(v, min, kMaxSize); };
  return {position(x), position(y), size(width, kMinWidth), size(height, kMinHeight)};
}

double MudTankBoardLayout::snapNorm(double value, double size) {
  if (!(size > 0) || !std::isfinite(value)) return value;
  return std::round(value * size / kSnapPixels) * kSnapPixels / size;
}

BoardRect MudTankBoardLayout::snapRect(double x, double y, double width, double height, double boardHeight,
                                       double boardWidth) {
  return clamp(snapNorm(x, boardWidth), snapNorm(y, boardHeight), snapNorm(width, boardWidth),
               snapNorm(height, boardHeight));
}
