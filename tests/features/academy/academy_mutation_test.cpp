// Mutations of the shipped catalogue, texts and models: every load either fails with its
// error or gives a record; none crashes or hangs.
#include "features/academy/academy_catalog.h"
#include "features/academy/model3d/model3d.h"

#include "core/platform/app_assets.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <random>

namespace {

Json shipped(const char* key) {
  const auto bytes = AppAssets::read(QString::fromLatin1(key));
  EXPECT_TRUE(bytes.has_value()) << key;
  return bytes ? *json::parse(std::string_view(bytes->constData(), size_t(bytes->size()))) : Json::object();
}

// Every value of the document, by address, so one can be picked at random.
void collect(Json& j, std::vector<Json*>& out) {
  out.push_back(&j);
  if (j.is_object())
    for (auto& [k, v] : j.items()) collect(v, out);
  else if (j.is_array())
    for (auto& v : j) collect(v, out);
}

Json randomValue(std::mt19937& rng) {
  switch (rng() % 9) {
    case 0: return nullptr;
    case 1: return bool(rng() % 2);
    case 2: return int(rng() % 2000) - 1000;
    case 3: return std::vector<double>{1e300, -1e300, 0.0, -0.0, 1e-300}[rng() % 5];
    case 4: return std::string(10000, 'x');
    case 5: return Json::array({1, 2});
    case 6: return Json::object();
    case 7: return std::string("\xd8\xb3\xf0\x9f\x98\x80");  // Arabic and a character beyond 16 bits
    default: return Json::array({Json::array({3, 4, 5}), "a"});
  }
}

Json mutate(const Json& original, std::mt19937& rng) {
  Json doc = original;
  const int edits = 1 + int(rng() % 3);
  for (int e = 0; e < edits; ++e) {
    std::vector<Json*> all;
    collect(doc, all);
    Json& target = *all[rng() % all.size()];
    switch (rng() % 4) {
      case 0:  // replace
        if (&target != &doc) target = randomValue(rng);
        break;
      case 1:  // drop a member or an entry
        if (target.is_object() && !target.empty()) target.erase(std::next(target.begin(), long(rng() % target.size())));
        else if (target.is_array() && !target.empty()) target.erase(target.begin() + long(rng() % target.size()));
        break;
      case 2:  // grow a list
        if (target.is_array() && !target.empty()) {
          const Json first = target[0];
          for (int i = 0; i < 200; ++i) target.push_back(first);
        }
        break;
      default:  // add a member of a random kind
        if (target.is_object())
          target[std::vector<std::string>{"seg", "turns", "r", "depthFt", "photoSize", "pins", "name",
                                          "profile"}[rng() % 8]] = randomValue(rng);
        break;
    }
  }
  return doc;
}

QByteArray bytes(const Json& j) { return json::dump(j).toUtf8(); }

TEST(AcademyMutations, CataloguesAndTextsLoadOrFailCleanly) {
  const Json cat = shipped("assets/academy/catalog.json");
  const Json en = shipped("assets/academy/text/en.json");
  const Json ar = shipped("assets/academy/text/ar.json");
  std::mt19937 rng(75);
  int built = 0, refused = 0;
  for (int i = 0; i < 6000; ++i) {
    const int which = i % 3;
    const Json c = which == 0 ? mutate(cat, rng) : cat;
    const Json e = which == 1 ? mutate(en, rng) : en;
    const Json a = which == 2 ? mutate(ar, rng) : ar;
    try {
      const auto catalog = AcademyCatalog::fromJson(bytes(c), bytes(a), bytes(e));
      catalog->search(QStringLiteral("mud pump"));
      catalog->bestMatch(QStringLiteral("blowout preventer ram"));
      ++built;
    } catch (const AcademyFormatError&) {
      ++refused;
    }
  }
  EXPECT_GT(built, 0);
  EXPECT_GT(refused, 0);
}

TEST(AcademyMutations, ModelsLoadOrFailCleanly) {
  const Json models[] = {shipped("assets/academy/models/valve.json"), shipped("assets/academy/models/mud_pump.json"),
                         shipped("assets/academy/models/scene_land_rig.json")};
  std::mt19937 rng(109);
  int built = 0, refused = 0;
  for (int i = 0; i < 14000; ++i) {
    try {
      const auto m = Model3D::fromText(bytes(mutate(models[i % 3], rng)));
      EXPECT_LE(m->triangleCount(), size_t(Model3DLimits::kMaxTriangles));
      EXPECT_TRUE(std::isfinite(m->radius()));
      ++built;
    } catch (const Model3DFormatError&) {
      ++refused;
    }
  }
  EXPECT_GT(built, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
