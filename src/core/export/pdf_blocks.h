#pragma once

// A small block layout for PDF pages: text with direction, boxes, rows and columns,
// wrapping flows, pictures and tables that break between rows. All lengths are points.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPaintDevice;

// The fonts of one build: families in fallback order, QFont objects cached per style.
class PdfFontSet {
 public:
  PdfFontSet(QStringList families, QPaintDevice* device) : families_(std::move(families)), device_(device) {}
  const QFont& font(qreal size, bool bold, bool italic = false, bool underline = false);
  QPaintDevice* device() const { return device_; }

 private:
  QStringList families_;
  QPaintDevice* device_;
  std::map<std::tuple<int, bool, bool, bool>, QFont> cache_;
};

struct PdfTextStyle {
  qreal size = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  QColor color = Qt::black;
};

class PdfBlock {
 public:
  virtual ~PdfBlock() = default;
  // The height at the given width (blocks may cache their layout for it).
  virtual qreal height(qreal width) = 0;
  // The width the block takes when nothing wraps; 0 for blocks that stretch.
  virtual qreal naturalWidth() { return 0; }
  virtual void paint(QPainter& p, const QRectF& r) = 0;
};
using BlockP = std::shared_ptr<PdfBlock>;

enum class HAlign { none, left, center, right };

// One text: wrapped at the width, set in the given direction, aligned absolutely.
class PdfText : public PdfBlock {
 public:
  struct Span {
    QString text;
    PdfTextStyle style;
  };
  PdfText(PdfFontSet& fonts, std::vector<Span> spans, bool rtl, HAlign align, int maxLines = 0);
  qreal height(qreal width) override;
  qreal naturalWidth() override;
  void paint(QPainter& p, const QRectF& r) override;
  void setVAlignCenter(bool on) { vcenter_ = on; }

 private:
  void layout(qreal width);
  PdfFontSet& fonts_;
  std::vector<Span> spans_;
  QString text_;
  bool rtl_;
  HAlign align_;
  int maxLines_;
  bool vcenter_ = false;
  qreal laidWidth_ = -1;
  qreal laidHeight_ = 0;
  bool simple_ = false;
  std::unique_ptr<QTextLayout> layout_;
  std::optional<qreal> natural_;
};

struct PdfEdges {
  qreal left = 0, top = 0, right = 0, bottom = 0;
  static PdfEdges all(qreal v) { return {v, v, v, v}; }
  static PdfEdges sym(qreal h, qreal v) { return {h, v, h, v}; }
};

// A box around one child: padding, fill, frame, rounded corners, a bottom line, a
// start-edge bar, a fixed width or height.
class PdfBox : public PdfBlock {
 public:
  BlockP child;
  PdfEdges padding;
  std::optional<QColor> fill;
  std::optional<QColor> frame;
  qreal frameWidth = 0.5;
  qreal radius = 0;
  std::optional<QColor> bottomLine;
  qreal bottomLineWidth = 1;
  std::optional<QColor> edgeBar;  // along the start edge
  qreal edgeBarWidth = 0;
  bool edgeBarRight = false;
  std::optional<qreal> fixedWidth;
  std::optional<qreal> fixedHeight;
  qreal marginBottom = 0;

  qreal height(qreal width) override;
  qreal naturalWidth() override;
  void paint(QPainter& p, const QRectF& r) override;
};

class PdfSpace : public PdfBlock {
 public:
  explicit PdfSpace(qreal h, qreal w = 0) : h_(h), w_(w) {}
  qreal height(qreal) override { return h_; }
  qreal naturalWidth() override { return w_; }
  void paint(QPainter&, const QRectF&) override {}

 private:
  qreal h_, w_;
};

// Children stacked, each across the full width.
class PdfColumn : public PdfBlock {
 public:
  std::vector<BlockP> children;
  qreal height(qreal width) override;
  qreal naturalWidth() override;
  void paint(QPainter& p, const QRectF& r) override;
  void add(BlockP b) { children.push_back(std::move(b)); }
};

// Children side by side: fixed widths, natural widths, or flexible shares of the rest.
class PdfRow : public PdfBlock {
 public:
  struct Item {
    BlockP block;
    qreal fixed = -1;  // >= 0 fixed width; < 0 flexible
    qreal flex = 0;    // > 0 share of the rest; 0 with fixed < 0: natural width
  };
  std::vector<Item> items;
  bool vcenter = false;
  bool reversed = false;  // laid out right to left
  qreal height(qreal width) override;
  qreal naturalWidth() override;
  void paint(QPainter& p, const QRectF& r) override;

 private:
  std::vector<qreal> widths(qreal width);
};

// Items of their natural (or fixed) widths in lines.
class PdfWrap : public PdfBlock {
 public:
  std::vector<BlockP> items;
  qreal spacing = 0;
  qreal runSpacing = 0;
  bool rtl = false;
  qreal height(qreal width) override;
  void paint(QPainter& p, const QRectF& r) override;

 private:
  struct Placed {
    size_t index;
    QRectF rect;
  };
  std::vector<Placed> place(qreal width);
};

// A picture fitted inside its box with its aspect kept.
class PdfImage : public PdfBlock {
 public:
  PdfImage(QImage image, qreal boxHeight, bool topAnchor = false)
      : image_(std::move(image)), boxHeight_(boxHeight), top_(topAnchor) {}
  qreal height(qreal) override { return boxHeight_; }
  void paint(QPainter& p, const QRectF& r) override;

 private:
  QImage image_;
  qreal boxHeight_;
  bool top_;
};

// A child laid out at a fixed width and scaled down (never up) to fit the space given.
class PdfScaled : public PdfBlock {
 public:
  PdfScaled(BlockP child, qreal layoutWidth, std::optional<qreal> maxHeight, bool anchorRight, bool centre = false)
      : child_(std::move(child)),
        layoutWidth_(layoutWidth),
        maxHeight_(maxHeight),
        right_(anchorRight),
        centre_(centre) {}
  qreal height(qreal width) override;
  void paint(QPainter& p, const QRectF& r) override;
  // The scale used by the last paint (tests).
  qreal lastScale() const { return lastScale_; }

 private:
  BlockP child_;
  qreal layoutWidth_;
  std::optional<qreal> maxHeight_;
  bool right_;
  bool centre_;
  qreal lastScale_ = 1;
};

// A grid of cells with lines around and between them; rows never split, the table
// breaks between rows and its header rows repeat on every page.
class PdfTable : public PdfBlock {
 public:
  struct Cell {
    BlockP content;
    std::optional<QColor> fill;
    PdfEdges padding;
  };
  struct Row {
    std::vector<Cell> cells;
    std::optional<QColor> fill;
    qreal minHeight = 0;
  };
  std::vector<qreal> widths;  // fixed widths in drawing order; scaled to the width when they do not add up
  std::vector<Row> header;
  std::vector<Row> rows;
  QColor line = Qt::gray;
  qreal lineWidth = 0.5;

  qreal height(qreal width) override;
  void paint(QPainter& p, const QRectF& r) override;
  qreal headerHeight(qreal width);
  qreal rowHeight(size_t i, qreal width);
  // Paints the header and rows [from, to) at the top of r; returns the height used.
  qreal paintSlice(QPainter& p, const QRectF& r, size_t from, size_t to, bool withHeader);

 private:
  std::vector<qreal> scaled(qreal width) const;
  qreal measure(Row& row, const std::vector<qreal>& w);
  void paintRow(QPainter& p, Row& row, const std::vector<qreal>& w, qreal x, qreal y, qreal h);
  std::vector<qreal> rowHeights_;
  std::optional<qreal> headerHeight_;
  qreal laidWidth_ = -1;
};

// Paints a block through a function (charts).
class PdfPaint : public PdfBlock {
 public:
  PdfPaint(qreal h, std::function<void(QPainter&, const QRectF&)> fn) : h_(h), fn_(std::move(fn)) {}
  qreal height(qreal) override { return h_; }
  void paint(QPainter& p, const QRectF& r) override { fn_(p, r); }

 private:
  qreal h_;
  std::function<void(QPainter&, const QRectF&)> fn_;
};

// Lays a body out over pages of a given content size: blocks that do not fit move to
// the next page, tables break between rows. Each page gets a header and a footer.
struct PdfPagePlan {
  struct Piece {
    BlockP block;
    qreal y = 0;
    qreal h = 0;
    PdfTable* table = nullptr;
    size_t from = 0, to = 0;
    bool withHeader = true;
  };
  std::vector<std::vector<Piece>> pages;
};
PdfPagePlan planPages(const std::vector<BlockP>& body, qreal width, std::function<qreal(int page)> topOf, qreal bottom);
