#pragma once

#include "features/academy/academy_parts.h"

#include <QString>
#include <optional>
#include <vector>

struct AcademyCategory;
class Academy3DPanel;
class QColor;
class QVBoxLayout;
namespace academy {
struct Page;
}

// One item's page: its picture, texts section by section, components, chips, where it fits,
// sources and the steps to the previous and next item of its category.
class AcademyItemScreen : public QWidget {
  Q_OBJECT
 public:
  AcademyItemScreen(AcademyCatalogP catalog, const AcademyItem& item, QWidget* parent = nullptr);
  const std::optional<QString>& selected() const { return selected_; }
  void select(const std::optional<QString>& key);

 private:
  void buildPicture(const academy::Page& page);
  void buildPhotoButton(const academy::Page& page);
  void buildHeading(const academy::Page& page, const AcademyCategory* category);
  void buildTexts(const academy::Page& page, const AcademyCategory* category, bool isRig);
  void buildSources(const academy::Page& page);
  void buildSteps(const academy::Page& page, const std::vector<const AcademyItem*>& siblings, std::size_t position);
  void buildComponents();

  AcademyCatalogP catalog_;
  const AcademyItem* item_;
  std::optional<QString> selected_;
  QWidget* components_ = nullptr;
  Academy3DPanel* panel_ = nullptr;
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

struct AcademyPin;

// The ink of a pin's number on its fill: white where it reads, else `onFill`.
QColor academyPinInk(const QColor& fill, const QColor& onFill);

// A numbered pin's marker: a circle in the primary colour with a white border and the number.
class AcademyPinBadge : public QWidget {
  Q_OBJECT
 public:
  AcademyPinBadge(long long number, int size, QWidget* parent = nullptr);
  long long number() const { return number_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  long long number_;
};

// An item's photo in a box of its aspect (4/3 when it has none), its pins over it; the
// wheel with Ctrl (or a pinch) zooms up to 4 times and a drag pans, pins moving with it.
class AcademyPhoto : public QWidget {
  Q_OBJECT
 public:
  explicit AcademyPhoto(const AcademyItem& item, QWidget* parent = nullptr);
  double aspect() const { return aspect_; }
  double zoom() const { return zoom_; }
  // Where a pin's badge of `size` stands on a box of `box` (its point in percent at the centre).
  static QRectF pinRect(const AcademyPin& pin, QSizeF box, double size = 26);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  bool event(QEvent*) override;

 private:
  void zoomBy(double factor, QPointF at);
  void place();
  QRectF shown() const;  // the photo's box after zoom and pan

  const AcademyItem* item_;
  QImage photo_;
  double aspect_;
  double zoom_ = 1;
  QPointF pan_;
  QPointF dragFrom_;
  std::vector<AcademyPinBadge*> badges_;
};

// An item's photo page: the photo with its pins, its caption, the pin list and the gallery.
class AcademyPhotoScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AcademyPhotoScreen(const AcademyItem& item, AcademyCatalogP keep = {}, QWidget* parent = nullptr);

 private:
  AcademyCatalogP keep_;  // the catalogue the item lives in
};

// The address an academy link may open (a source, a credit): https only, with a host.
bool academyOpenLink(const QString& url);
