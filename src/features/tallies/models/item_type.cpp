#include "features/tallies/models/item_type.h"

namespace {

enum Flag { G = 1, K = 2, S = 4, J = 8 };

struct TypeInfo {
  const char* name;
  ItemGroup group;
  int flags;
};

constexpr TypeInfo kTypes[kItemTypeCount] = {
    {"joint", ItemGroup::pipe, 0},
    {"pup", ItemGroup::pipe, 0},
    {"landingJoint", ItemGroup::pipe, K},
    {"markerJoint", ItemGroup::pipe, K},
    {"tubing", ItemGroup::pipe, 0},
    {"floatShoe", ItemGroup::casingAccessory, K},
    {"guideShoe", ItemGroup::casingAccessory, K},
    {"floatCollar", ItemGroup::casingAccessory, K},
    {"landingCollar", ItemGroup::casingAccessory, K},
    {"stageTool", ItemGroup::casingAccessory, K},
    {"casingHanger", ItemGroup::casingAccessory, K},
    {"bit", ItemGroup::bitCutting, G | K},
    {"mill", ItemGroup::bitCutting, G | K},
    {"holeOpener", ItemGroup::bitCutting, G},
    {"underReamer", ItemGroup::bitCutting, G | K},
    {"motor", ItemGroup::directional, 0},
    {"rss", ItemGroup::directional, 0},
    {"mwd", ItemGroup::directional, K | S},
    {"lwd", ItemGroup::directional, K | S},
    {"nearBitStab", ItemGroup::stabilisation, G},
    {"stringStab", ItemGroup::stabilisation, G},
    {"rollerReamer", ItemGroup::stabilisation, G},
    {"drillCollar", ItemGroup::weight, 0},
    {"nmdc", ItemGroup::weight, 0},
    {"spiralCollar", ItemGroup::weight, 0},
    {"ponyCollar", ItemGroup::weight, 0},
    {"hwdp", ItemGroup::weight, 0},
    {"drillPipe", ItemGroup::weight, 0},
    {"jar", ItemGroup::jars, K | J},
    {"accelerator", ItemGroup::jars, 0},
    {"shockSub", ItemGroup::jars, 0},
    {"crossover", ItemGroup::subs, 0},
    {"bitSub", ItemGroup::subs, 0},
    {"floatSub", ItemGroup::subs, 0},
    {"circulatingSub", ItemGroup::subs, K},
    {"filterSub", ItemGroup::subs, 0},
    {"overshot", ItemGroup::fishing, G},
    {"spear", ItemGroup::fishing, 0},
    {"junkBasket", ItemGroup::fishing, G},
    {"washPipe", ItemGroup::fishing, 0},
    {"linerHanger", ItemGroup::completion, K},
    {"packer", ItemGroup::completion, K},
    {"runningTool", ItemGroup::completion, K},
    {"custom", ItemGroup::other, 0},
    {"free", ItemGroup::other, 0},
};

const char* const kGroups[] = {"pipe",          "casingAccessory", "bitCutting", "directional",
                               "stabilisation", "weight",          "jars",       "subs",
                               "fishing",       "completion",      "other"};

const TypeInfo& info(ItemType t) { return kTypes[static_cast<int>(t)]; }

}  // namespace

const std::array<ItemType, kItemTypeCount>& allItemTypes() {
  static const std::array<ItemType, kItemTypeCount> all = [] {
    std::array<ItemType, kItemTypeCount> a{};
    for (int i = 0; i < kItemTypeCount; ++i) a[static_cast<size_t>(i)] = static_cast<ItemType>(i);
    return a;
  }();
  return all;
}

QString nameOf(ItemType t) { return QLatin1String(info(t).name); }
QString nameOf(ItemGroup g) { return QLatin1String(kGroups[static_cast<int>(g)]); }

ItemType itemTypeByName(const QString& name) {
  for (int i = 0; i < kItemTypeCount; ++i)
    if (name == QLatin1String(kTypes[i].name)) return static_cast<ItemType>(i);
  return ItemType::custom;
}

ItemGroup groupOf(ItemType t) { return info(t).group; }
bool hasGauge(ItemType t) { return info(t).flags & G; }
bool isKeyDepth(ItemType t) { return info(t).flags & K; }
bool hasSensor(ItemType t) { return info(t).flags & S; }
bool isJar(ItemType t) { return info(t).flags & J; }
bool isJoint(ItemType t) { return t == ItemType::joint || t == ItemType::tubing; }
bool isPipeLike(ItemType t) {
  return t == ItemType::joint || t == ItemType::tubing || t == ItemType::pup || t == ItemType::landingJoint ||
         t == ItemType::markerJoint;
}
