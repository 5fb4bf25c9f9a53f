// The catalogue, texts and drawings shipped with the app.
#include "features/academy/academy_catalog.h"

#include "core/platform/app_assets.h"
#include "core/utils/json.h"
#include "features/academy/academy_prefetch.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <QSvgRenderer>

namespace {

// English is in the list as well, so the reference catalogue passes through the same checks as the
// translations.
const QStringList kLanguages{QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("es"), QStringLiteral("fr"),
                             QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("zh")};

TEST(AcademyShipped, EveryLanguageLoadsAndTranslatesEveryText) {
  const auto en = awaitTask(AcademyCatalog::load(QStringLiteral("en")));
  // The loops below would pass on an empty catalogue, so a floor is set first. It is a minimum,
  // not an exact count, and adding items does not break it.
  ASSERT_GE(en->items().size(), 20u);
  for (const QString& lang : kLanguages) {
    SCOPED_TRACE(lang.toStdString());
    // The text file is parsed on its own beside the catalogue, because a loaded item does not show
    // whether its words came from this language or from the English fallback.
    const auto text = json::parse(QString::fromUtf8(AppAssets::load(AcademyPrefetch::textPath(lang))));
    ASSERT_TRUE(text.has_value());
    const auto c = awaitTask(AcademyCatalog::load(lang));
    ASSERT_EQ(c->items().size(), en->items().size());
    for (const AcademyItem* i : c->items()) {
      SCOPED_TRACE(i->id.toStdString());
      // Every item has its own entry in every language, not the English one by fallback.
      EXPECT_TRUE((*text)["items"].contains(i->id.toStdString()));
      // An entry can be present and still give no usable name, so the name is also compared with
      // the bare id.
      EXPECT_NE(i->name, i->id);
      EXPECT_FALSE(i->does.trimmed().isEmpty());
    }
    for (const auto* cat : c->categories()) EXPECT_TRUE((*text)["categories"].contains(cat->id.toStdString()));
    for (const auto& g : c->rigGroups) EXPECT_TRUE((*text)["groups"].contains(g.id.toStdString()));
    for (const auto& f : c->families) EXPECT_TRUE((*text)["families"].contains(f.id.toStdString()));
    EXPECT_FALSE(c->rig3d.flow.isEmpty());
    EXPECT_FALSE(c->rig3d.parts.empty());
  }
}

TEST(AcademyShipped, TheIdsTheScreensPlaceExist) {
  const auto c = awaitTask(AcademyCatalog::load(QStringLiteral("en")));
  ASSERT_FALSE(c->rigGroups.empty());
  // The position matters here, not just the presence: moving another group to the front fails the
  // test.
  EXPECT_EQ(c->rigGroups[0].id, QStringLiteral("on_land"));
  const AcademyItem* land = c->item(QStringLiteral("conventional_land_rig"));
  ASSERT_NE(land, nullptr);
  EXPECT_EQ(c->categoryOf(land)->id, QStringLiteral("on_land"));
  QStringList families;
  for (const auto& f : c->families) families << f.id;
  for (const char* id : {"rig", "hole", "mud", "safe", "pipe"}) EXPECT_TRUE(families.contains(QLatin1String(id))) << id;
  EXPECT_NE(c->item(QStringLiteral("valve_and_seat")), nullptr);
  // A depth is required of rig types only; other items may leave it unset.
  for (const AcademyItem* i : c->rigTypes()) EXPECT_TRUE(i->depthFt.has_value()) << i->id.toStdString();
  for (const auto& p : c->explore.points) EXPECT_NE(c->item(p.id), nullptr) << p.id.toStdString();
}

TEST(AcademyShipped, EveryDrawingIsAValidSvgAndEveryAssetPathIsSafe) {
  const auto c = awaitTask(AcademyCatalog::load(QStringLiteral("en")));
  for (const AcademyItem* i : c->items()) {
    SCOPED_TRACE(i->id.toStdString());
    EXPECT_FALSE(i->sources.empty());
    // The key is checked before anything is read with it. A failed ASSERT leaves the whole test,
    // so the items after it go unchecked.
    ASSERT_TRUE(AppAssets::isSafeKey(i->drawing));
    const auto svg = AppAssets::read(i->drawing);
    ASSERT_TRUE(svg.has_value());
    QSvgRenderer r(*svg);
    EXPECT_TRUE(r.isValid());
    // A model is optional. When one is named, only reading its file is tested here, not parsing
    // it.
    if (i->model) {
      EXPECT_TRUE(AppAssets::read(*i->model).has_value());
    }
  }
}

}  // namespace
