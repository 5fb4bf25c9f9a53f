#pragma once

// The 45 item types of tally rows in their 11 groups, with the four flags the
// calculations read: full-gauge tools (left out of the OD outlier check), key depths of
// a combined string, tools with a sensor, and the drilling jar.

#include <QString>
#include <array>

enum class ItemGroup {
  pipe,
  casingAccessory,
  bitCutting,
  directional,
  stabilisation,
  weight,
  jars,
  subs,
  fishing,
  completion,
  other
};

enum class ItemType {
  // pipe
  joint,
  pup,
  landingJoint,
  markerJoint,
  tubing,
  // casing accessories
  floatShoe,
  guideShoe,
  floatCollar,
  landingCollar,
  stageTool,
  casingHanger,
  // bits and cutting
  bit,
  mill,
  holeOpener,
  underReamer,
  // directional
  motor,
  rss,
  mwd,
  lwd,
  // stabilisation
  nearBitStab,
  stringStab,
  rollerReamer,
  // weight
  drillCollar,
  nmdc,
  spiralCollar,
  ponyCollar,
  hwdp,
  drillPipe,
  // jars
  jar,
  accelerator,
  shockSub,
  // subs
  crossover,
  bitSub,
  floatSub,
  circulatingSub,
  filterSub,
  // fishing
  overshot,
  spear,
  junkBasket,
  washPipe,
  // completion
  linerHanger,
  packer,
  runningTool,
  // other
  custom,
  free,
};

inline constexpr int kItemTypeCount = 45;
// Every type in declaration order.
const std::array<ItemType, kItemTypeCount>& allItemTypes();

QString nameOf(ItemType t);
QString nameOf(ItemGroup g);
ItemType itemTypeByName(const QString& name);  // custom when unrecognised

ItemGroup groupOf(ItemType t);
bool hasGauge(ItemType t);
bool isKeyDepth(ItemType t);
bool hasSensor(ItemType t);
bool isJar(ItemType t);
// Joint and tubing: the rows counted as joints and stands.
bool isJoint(ItemType t);
// The pipe types that take missing sizes, weight, capacity and displacement from the
// tally's pipe spec.
bool isPipeLike(ItemType t);
