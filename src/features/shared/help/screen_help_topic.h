#pragma once

// The eleven screen guides, in index order (the content table and the drawings follow it).
enum class ScreenHelpTopic {
  killSheet,
  holeVolumes,
  tripSheet,
  dataSheets,
  mudPumps,
  mudTanks,
  formulas,
  converter,
  zephyl,
  tallies,
  academy,
};

inline constexpr int kScreenHelpTopicCount = 11;
