#pragma once

#include "features/academy/academy_screens.h"

#include <QString>
#include <optional>
#include <vector>

class QVBoxLayout;

// One item's page: its picture, texts section by section, components, chips, where it fits,
// sources and the steps to the previous and next item of its category.
class AcademyItemScreen : public QWidget {
  Q_OBJECT
 public:
  AcademyItemScreen(AcademyCatalogP catalog, const AcademyItem& item, QWidget* parent = nullptr);
  const std::optional<QString>& selected() const { return selected_; }
  void select(const std::optional<QString>& key);

 private:
  void buildComponents();

  AcademyCatalogP catalog_;
  const AcademyItem* item_;
  std::optional<QString> selected_;
  QWidget* components_ = nullptr;
};

struct AcademyCredit {
  std::optional<QString> by;
  QString name;
  std::optional<QString> url;
  bool operator==(const AcademyCredit&) const = default;
};
// Every photo's credit once: a main photo keyed by its credit address (its item's id when it
// has none), gallery photos by their address, the first item in catalogue order keeping it.
std::vector<AcademyCredit> academyCredits(const AcademyCatalog& catalog);

class AcademyCreditsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AcademyCreditsScreen(AcademyCatalogP catalog, QWidget* parent = nullptr);

 private:
  AcademyCatalogP catalog_;
};

// The whole-rig explorer: the rig picture and a row per explore point.
class AcademyExplorerScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AcademyExplorerScreen(AcademyCatalogP catalog, QWidget* parent = nullptr);

 private:
  AcademyCatalogP catalog_;
};

// The address an academy link may open (a source, a credit): https only, with a host.
bool academyOpenLink(const QString& url);
