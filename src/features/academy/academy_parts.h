#pragma once

// What the academy's pages share: the item drawings, the page frame, cards, list rows,
// stories and headings. The pages themselves (the hub's and the item's) sit above these.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class AcademyCatalog;
struct AcademyItem;
class PageBar;
class QFrame;
class QLabel;
class QScrollArea;
class QSvgRenderer;
class QVBoxLayout;
class TapFrame;

using AcademyCatalogP = std::shared_ptr<const AcademyCatalog>;

// How a drawing fills its box: whole inside it, or covering it and cut at the sides.
enum class AcademyFit { contain, cover };

// An item's line drawing on the drawing background, inset on every side.
class AcademyDrawing : public QWidget {
  Q_OBJECT
 public:
  static constexpr unsigned kBackground = 0xFFF4F9FD;
  AcademyDrawing(const AcademyItem& item, int inset, AcademyFit fit, QWidget* parent = nullptr);
  ~AcademyDrawing() override;
  // Whether the drawing file was read and decoded.
  bool hasPicture() const;
  // Paints a drawing into `box` as the view does (shared with the tile).
  static void paint(QPainter& p, const QRectF& box, QSvgRenderer* svg, int inset, AcademyFit fit);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::shared_ptr<QSvgRenderer> svg_;
  int inset_;
  AcademyFit fit_;
};

// A square thumbnail of an item's drawing with rounded corners.
class AcademyTile : public QWidget {
  Q_OBJECT
 public:
  AcademyTile(const AcademyItem& item, int size, QWidget* parent = nullptr);
  ~AcademyTile() override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::shared_ptr<QSvgRenderer> svg_;
};

// The drawing of an asset path, decoded once per process (none when it cannot be read).
std::shared_ptr<QSvgRenderer> academySvg(const QString& assetPath);

// Pushes the item's page above the screen of `context` (nothing before a page maker is set).
void openAcademyItem(QWidget* context, const AcademyCatalogP& catalog, const AcademyItem& item);

namespace academy {

// Makes an item's page for openAcademyItem. The item page is one of the pages above these
// parts, so the academy's screens set the maker (academy_screens.cpp) rather than the parts
// naming the page.
using ItemPageMaker = std::function<QWidget*(const AcademyCatalogP& catalog, const AcademyItem& item)>;
void setItemPageMaker(ItemPageMaker maker);

// The screen's frame: the app bar with the title and a scrolling column below it.
struct Page {
  PageBar* bar = nullptr;
  QScrollArea* scroll = nullptr;
  // A full-width band at the top of the scrolled page, above the centred column.
  QVBoxLayout* top = nullptr;
  QWidget* column = nullptr;
  QVBoxLayout* body = nullptr;
};
Page makePage(QWidget* screen, const QString& title, const char* name);

// Pushes a page of the academy above the screen of `context`.
void push(QWidget* context, QWidget* page, const QString& route);

// A box filled by the style sheet's surface colour, with rounded corners of its own.
QFrame* surfaceBox(QWidget* parent, const QString& name, const char* surface, int radius);
// A card: a tappable frame on a raised surface with rounded corners.
TapFrame* card(QWidget* parent, const char* name, const char* surface = "low");

// A wrapping label with an optional tone of the style sheet and a pixel size (0: the body's).
QLabel* text(const QString& s, QWidget* parent, const char* tone = nullptr, int px = 0, int weight = -1);
// A text cut with an ellipsis after `lines` lines at the label's width.
QLabel* elided(const QString& s, int lines, QWidget* parent, const char* tone = nullptr, int px = 0, int weight = -1);

QWidget* itemRow(const AcademyCatalogP& catalog, const AcademyItem& item, QWidget* parent);
QWidget* story(const QString& text, QWidget* parent);
QWidget* sectionHeader(const QString& title, const QString& subtitle, const QString& action,
                       std::function<void()> onAction, QWidget* parent);

}  // namespace academy
