#pragma once

#include "features/trip_sheet/models/trip_models.h"

#include <utility>
#include <vector>

// The real pieces of a component (one length and one kind per stand, joint or tool), as
// the component editor shows them in blocks: runs of pieces of one kind.
class TripPieces {
 public:
  // The most pieces a component carries. A count past it (a huge block, a tiny joint
  // length) is refused rather than turned into billions of entries.
  static constexpr int kMaxPieces = 100000;

  struct Block {
    TripUnit unit = TripUnit::stand;
    int count = 0;
    bool operator==(const Block&) const = default;
  };

  // Pieces that a component opened from an older sheet lacks, or stands that are really
  // joints; the very same component when nothing needs repair.
  static TripComponentP repair(const TripComponentP& c);
  // The pieces of the blocks: a stand is J joints of length l, a joint or tool l. Empty
  // when the blocks hold more than kMaxPieces pieces.
  static std::pair<std::vector<TripUnit>, std::vector<double>> of(const std::vector<Block>& blocks, int jointsPerStand,
                                                                  double jointLength);
  // The component with those pieces; unchanged when the blocks give none.
  static TripComponentP withBlocks(const TripComponentP& c, const std::vector<Block>& blocks, int jointsPerStand,
                                   double jointLength);
  static bool mixed(const std::vector<Block>& blocks);
  static std::vector<Block> blocksOf(const TripComponent& c);
  static double jointLength(const TripComponent& c, int jointsPerStand);
};
