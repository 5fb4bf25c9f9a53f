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

namespace {
// Whether two rectangles share more than an edge.
bool overlaps(const BoardRect& a, const BoardRect& b) {
  constexpr double kTouch = 1e-9;
  return a.x < b.x + b.width - kTouch && b.x < a.x + a.width - kTouch && a.y < b.y + b.height - kTouch &&
         b.y < a.y + a.height - kTouch;
}
}  // namespace

int MudTankBoardLayout::nextFreeSlot(const QList<MudTank>& tanks) {
  QList<BoardRect> taken;
  taken.reserve(tanks.size());
  for (int i = 0; i < tanks.size(); ++i) {
    const MudTank& t = tanks[i];
    taken << (t.isPlaced() ? BoardRect{t.boardX, t.boardY, t.boardWidth, t.boardHeight} : defaultPlace(i));
  }
  // A tank of the largest size (1.5 of the board either way) covers fewer than 100 slots,
  // so a free one lies within this many; a stored tank larger still may cover them all,
  // and the new tank then takes the slot after the last index.
  const qsizetype limit = (taken.size() + 1) * 100;
  for (int slot = 0; slot < limit; ++slot) {
    const BoardRect place = defaultPlace(slot);
    if (std::none_of(taken.cbegin(), taken.cend(), [&](const BoardRect& r) { return overlaps(place, r); })) return slot;
  }
  return static_cast<int>(tanks.size());
}

MudTank MudTankBoardLayout::applyDefaultIfNeeded(const MudTank& tank, int slot) {
  MudTank t = tank;
  if (t.isPlaced()) return t;
  const BoardRect r = defaultPlace(slot);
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
