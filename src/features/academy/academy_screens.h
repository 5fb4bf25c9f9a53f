#pragma once

#include "features/academy/academy_parts.h"

#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AcademyCatalog;
struct AcademyCategory;
struct AcademyFamily;
struct AcademyItem;
class AppLocalizations;
class QLineEdit;
class QVBoxLayout;

// 25000 -> "25,000", 1205 -> "1,205", 800 -> "800"; one comma at most, also past a million.
QString academyFeet(std::int64_t feet);
// The hub's rig row: the conventional land rig first, then the groups other than "on_land",
// then the rest of "on_land", each in catalogue order.
std::vector<std::pair<const AcademyItem*, const AcademyCategory*>> academyRigRowOrder(const AcademyCatalog& catalog);
// A rig card's small line: "Up to … ft" for a rig with a depth, else its group's title.
QString academyRigTag(const AppLocalizations& l, const AcademyCategory& group, const AcademyItem& item);
// The icon font's name of a family's icon.
QString academyFamilyIcon(const QString& familyId);
// The share of the chart's width a depth bar takes: ln(depth) / ln(12000) within 0.05–1.
double academyDepthShare(std::int64_t depthFt);

// The academy's entry: loads the catalogue of the app's language (again when the language
// changes), then shows the hub; a failed load says so and offers a retry.
class AcademyHomeScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AcademyHomeScreen(std::optional<QString> openItemId = std::nullopt, QWidget* parent = nullptr);
  ~AcademyHomeScreen() override;
  // The catalogue shown, once loaded.
  AcademyCatalogP catalog() const { return catalog_; }

 private:
  void loadFor(const QString& language);
  void showProgress();
  void showFailure(const QString& why);
  void showHub();
  void setBody(QWidget* w);

  QString language_;
  std::optional<QString> openItemId_;
  AcademyCatalogP catalog_;
  QWidget* body_ = nullptr;
  int loadToken_ = 0;
};

// The start screen: search, continue card, explorer card, rig types and families.
class AcademyHub : public QWidget {
  Q_OBJECT
 public:
  AcademyHub(AcademyCatalogP catalog, std::optional<QString> openItemId, QWidget* parent = nullptr);
  const AcademyItem* lastItem() const { return last_; }

 private:
  void rebuild();
  void buildBrowse(QVBoxLayout* v);

  AcademyCatalogP catalog_;
  QLineEdit* search_ = nullptr;
  QWidget* results_ = nullptr;
  const AcademyItem* last_ = nullptr;
};

// Every rig type with the depth chart, group by group.
class AcademyRigTypesScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AcademyRigTypesScreen(AcademyCatalogP catalog, QWidget* parent = nullptr);

 private:
  AcademyCatalogP catalog_;
};

// One family: its story and a card per category.
class AcademyFamilyScreen : public QWidget {
  Q_OBJECT
 public:
  AcademyFamilyScreen(AcademyCatalogP catalog, const AcademyFamily& family, QWidget* parent = nullptr);

 private:
  AcademyCatalogP catalog_;
};

// One category: its story and its items.
class AcademyCategoryScreen : public QWidget {
  Q_OBJECT
 public:
  AcademyCategoryScreen(AcademyCatalogP catalog, const AcademyCategory& category, QWidget* parent = nullptr);

 private:
  AcademyCatalogP catalog_;
};
