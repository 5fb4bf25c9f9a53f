#pragma once

#include "features/mud_tanks/models/mud_tank_system.h"

// Where tanks stand on the tank board. A rectangle is (x, y, width, height) as fractions of
// the board's width (x, width) and height (y, height), so a layout does not depend on the
// size the board is shown at. Unplaced tanks get the default place of a slot: rows of 8
// slots, 0.12 wide and 0.14 high with 0.01 between them.
struct BoardRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const BoardRect&) const = default;
};

class MudTankBoardLayout {
 public:
  static constexpr double kMinWidth = 0.015;
  static constexpr double kMinHeight = 0.02;
  static constexpr double kMaxSize = 1.5;
  // Positions are kept as given, only within this much of the board either way, so that a
  // position turned into pixels stays a number the screen can hold.
  static constexpr double kMaxOffset = 1000;
  static constexpr double kSnapPixels = 24;

  static BoardRect defaultPlace(int slot);
  // The first slot whose default place no tank of `tanks` covers, so that a new tank does
  // not land on top of one already there. A tank without a place counts with the default
  // place of its index, where the board draws it.
  static int nextFreeSlot(const QList<MudTank>& tanks);
  // The tank as it is when placed, else with the default place of `slot`.
  static MudTank applyDefaultIfNeeded(const MudTank& tank, int slot);
  // Sizes within 0.015..1.5 (width) and 0.02..1.5 (height), a size that is no number
  // becomes its minimum; a position that is no number becomes 0.
  static BoardRect clamp(double x, double y, double width, double height);
  // The fraction moved to the nearest multiple of 24 pixels of a board `size` pixels long.
  static double snapNorm(double value, double size);
  static BoardRect snapRect(double x, double y, double width, double height, double boardHeight, double boardWidth);
};
