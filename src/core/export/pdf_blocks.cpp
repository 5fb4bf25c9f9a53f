/*
 * Lays out and paints the building blocks of a PDF page: text, boxes, columns, rows, wrapped runs,
 * images, scaled blocks and tables. Blocks nest, and a parent asks a child for its height at a
 * given width before painting it into a rectangle of that width, so both steps must work out the
 * same widths. A natural width of 0 tells a parent that a block has none of its own. Text and
 * tables keep their last layout, keyed by width, because measuring is repeated by planning and
 * painting. At the end, planPages only measures: it assigns blocks and table row ranges to pages
 * and paints nothing.
 */
#include "core/export/pdf_blocks.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QTextOption>
#include <algorithm>
#include <cmath>

// Fonts are cached by size in hundredths of a point plus the three style flags, so 10.001 and
// 10.004 share one entry, made with whichever size came first. Hinting is off so that glyph widths
// do not snap to a pixel grid and measured text keeps its proportions when scaled.
const QFont& PdfFontSet::font(qreal size, bool bold, bool italic, bool underline) {
  const auto key = std::make_tuple(static_cast<int>(std::lround(size * 100)), bold, italic, underline);
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  QFont f;
  f.setFamilies(families_);
  f.setPointSizeF(size);
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(true);
  return cache_.emplace(key, f).first->second;
}

// ---- text

PdfText::PdfText(PdfFontSet& fonts, std::vector<Span> spans, bool rtl, HAlign align, int maxLines)
    : fonts_(fonts), spans_(std::move(spans)), rtl_(rtl), align_(align), maxLines_(maxLines) {
  for (auto& s : spans_) {
    // A text layout breaks lines at the line separator only; a line feed would be drawn as
    // nothing and join the lines.
    s.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // The replacement is one character for one, so a span's length still equals its range in the
    // joined text; layout() relies on this for its format offsets.
    text_ += s.text;
  }
  // One span of one line with nothing to shape right to left takes the quick road.
  simple_ = spans_.size() == 1 && !rtl_ && !text_.contains(QChar::LineSeparator);
}

// Computed once and kept, since the spans do not change here afterwards. Simple text is measured
// with font metrics, other text by laying it out on a practically endless line and taking the
// widest line.
qreal PdfText::naturalWidth() {
  if (natural_) return *natural_;
  qreal w = 0;
  if (simple_) {
    const auto& s = spans_.front();
    QFontMetricsF fm(fonts_.font(s.style.size, s.style.bold, s.style.italic), fonts_.device());
    for (const QString& line : text_.split(QChar::LineSeparator)) w = std::max(w, fm.horizontalAdvance(line));
  } else {
    layout(1e6);
    for (int i = 0; i < layout_->lineCount(); ++i) w = std::max(w, layout_->lineAt(i).naturalTextWidth());
    // The layout now holds lines set for the huge width, so the remembered width is made invalid
    // and the next layout() call has to break the lines again.
    laidWidth_ = -1;
  }
  // Rounded up to hundredths with one more added, so that text given exactly its natural width
  // does not wrap through a rounding difference: 41.234 becomes 41.25.
  natural_ = std::ceil(w * 100) / 100 + 0.01;
  return *natural_;
}

// Ends in one of two states that paint() tells apart: no layout object when simple text fits on
// one line, or a finished QTextLayout. Does nothing when the width is the one laid out last.
void PdfText::layout(qreal width) {
  if (width == laidWidth_) return;
  laidWidth_ = width;
  if (simple_) {
    const auto& s = spans_.front();
    QFontMetricsF fm(fonts_.font(s.style.size, s.style.bold, s.style.italic), fonts_.device());
    // A single word may reach a little into the cell's padding rather than break.
    const qreal w = fm.horizontalAdvance(text_);
    const bool oneWord = !text_.contains(QLatin1Char(' '));
    // With a width of 40, a single word 44 wide stays on one line because 44 is within 46, while
    // two words of the same total width go on to be wrapped.
    if (w <= width || (oneWord && w <= width + 6)) {
      laidHeight_ = fm.height();
      layout_.reset();
      return;
    }
  }
  const auto& first = spans_.front().style;
  layout_ = std::make_unique<QTextLayout>(text_, fonts_.font(first.size, first.bold, first.italic, first.underline),
                                          fonts_.device());
  QList<QTextLayout::FormatRange> formats;
  // Each format covers its span's stretch of the joined text: spans of 7 and 2 characters give the
  // ranges 0 to 7 and 7 to 9.
  int at = 0;
  for (const auto& s : spans_) {
    QTextCharFormat cf;
    cf.setFont(fonts_.font(s.style.size, s.style.bold, s.style.italic, s.style.underline));
    cf.setForeground(s.style.color);
    formats.append({at, static_cast<int>(s.text.size()), cf});
    at += static_cast<int>(s.text.size());
  }
  layout_->setFormats(formats);
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  opt.setTextDirection(rtl_ ? Qt::RightToLeft : Qt::LeftToRight);
  // Without the absolute flag Qt swaps left and right for right-to-left text, and an explicit left
  // alignment would end up on the right.
  Qt::Alignment a = Qt::AlignAbsolute;
  switch (align_) {
    case HAlign::none: a |= rtl_ ? Qt::AlignRight : Qt::AlignLeft; break;
    case HAlign::left: a |= Qt::AlignLeft; break;
    case HAlign::center: a |= Qt::AlignHCenter; break;
    case HAlign::right: a |= Qt::AlignRight; break;
  }
  opt.setAlignment(a);
  layout_->setTextOption(opt);
  layout_->setCacheEnabled(true);
  layout_->beginLayout();
  qreal y = 0;
  int lines = 0;
  while (true) {
    // A limit of 0 or less means no limit. Text past the last permitted line is simply not laid
    // out, so it adds no height and is not drawn.
    if (maxLines_ > 0 && lines >= maxLines_) break;
    QTextLine line = layout_->createLine();
    if (!line.isValid()) break;
    // Table cells and boxes can pass a width of 0 when padding uses up the space, so a line gets
    // at least 1.
    line.setLineWidth(std::max<qreal>(width, 1));
    line.setPosition(QPointF(0, y));
    y += line.height();
    ++lines;
  }
  layout_->endLayout();
  laidHeight_ = y;
}

qreal PdfText::height(qreal width) {
  layout(width);
  return laidHeight_;
}

void PdfText::paint(QPainter& p, const QRectF& r) {
  layout(r.width());
  // Text taller than its rectangle starts at the top instead of being shifted above it.
  const qreal dy = vcenter_ ? std::max<qreal>(0, (r.height() - laidHeight_) / 2) : 0;
  if (!layout_) {
    const auto& s = spans_.front();
    p.setFont(fonts_.font(s.style.size, s.style.bold, s.style.italic, s.style.underline));
    p.setPen(s.style.color);
    int flags = Qt::AlignTop | Qt::TextSingleLine | Qt::AlignAbsolute;
    switch (align_) {
      case HAlign::center: flags |= Qt::AlignHCenter; break;
      case HAlign::right: flags |= Qt::AlignRight; break;
      default: flags |= Qt::AlignLeft;
    }
    p.drawText(QRectF(r.x(), r.y() + dy, r.width(), laidHeight_ + 1), flags, text_);
    return;
  }
  p.setPen(spans_.front().style.color);
  layout_->draw(&p, QPointF(r.x(), r.y() + dy));
}

// ---- box

qreal PdfBox::height(qreal width) {
  // A fixed height already includes the padding, but the bottom margin comes on top of it.
  if (fixedHeight) return *fixedHeight + marginBottom;
  // The child's width is reduced here by the same amounts as in paint(), otherwise its lines would
  // break differently from what was measured. A box 200 wide with padding 10 on both sides and a
  // bar width of 3 leaves 177.
  const qreal w = (fixedWidth ? std::min(*fixedWidth, width) : width) - padding.left - padding.right - edgeBarWidth;
  const qreal ch = child ? child->height(std::max<qreal>(w, 0)) : 0;
  return ch + padding.top + padding.bottom + marginBottom;
}

qreal PdfBox::naturalWidth() {
  if (fixedWidth) return *fixedWidth;
  const qreal n = child ? child->naturalWidth() : 0;
  // A child without a natural width makes the box report none either, rather than the bare
  // padding.
  return n <= 0 ? 0 : n + padding.left + padding.right + edgeBarWidth;
}

void PdfBox::paint(QPainter& p, const QRectF& area) {
  QRectF r = area;
  if (fixedWidth && *fixedWidth < r.width()) r.setWidth(*fixedWidth);
  // The margin is part of the measured height but lies outside the box, so fill, frame, bar and
  // bottom line stop above it.
  r.setHeight(std::max<qreal>(0, r.height() - marginBottom));
  if (fill || frame) {
    p.save();
    p.setPen(frame ? QPen(*frame, frameWidth) : Qt::NoPen);
    p.setBrush(fill ? QBrush(*fill) : Qt::NoBrush);
    // A stroke is centred on its path, so the rectangle moves in by half the frame width to keep
    // the whole line inside the box.
    const QRectF fr = frame ? r.adjusted(frameWidth / 2, frameWidth / 2, -frameWidth / 2, -frameWidth / 2) : r;
    if (radius > 0) p.drawRoundedRect(fr, radius, radius);
    else p.drawRect(fr);
    p.restore();
  }
  if (edgeBar) {
    const QRectF bar = edgeBarRight ? QRectF(r.right() - edgeBarWidth, r.top(), edgeBarWidth, r.height())
                                    : QRectF(r.left(), r.top(), edgeBarWidth, r.height());
    p.fillRect(bar, *edgeBar);
  }
  if (bottomLine) {
    p.save();
    p.setPen(QPen(*bottomLine, bottomLineWidth));
    const qreal y = r.bottom() - bottomLineWidth / 2;
    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    p.restore();
  }
  if (!child) return;
  const qreal barLeft = edgeBar && !edgeBarRight ? edgeBarWidth : 0;
  const qreal barRight = edgeBar && edgeBarRight ? edgeBarWidth : 0;
  const QRectF inner(r.left() + padding.left + barLeft, r.top() + padding.top,
                     std::max<qreal>(0, r.width() - padding.left - padding.right - edgeBarWidth),
                     std::max<qreal>(0, r.height() - padding.top - padding.bottom));
  Q_UNUSED(barRight);
  child->paint(p, inner);
}

// ---- column

qreal PdfColumn::height(qreal width) {
  qreal h = 0;
  for (auto& c : children) h += c->height(width);
  return h;
}

qreal PdfColumn::naturalWidth() {
  qreal w = 0;
  for (auto& c : children) w = std::max(w, c->naturalWidth());
  return w;
}

// Children are stacked at their own measured heights; the height of the given rectangle is not
// used, so spare room stays empty below the last one.
void PdfColumn::paint(QPainter& p, const QRectF& r) {
  qreal y = r.top();
  for (auto& c : children) {
    const qreal h = c->height(r.width());
    c->paint(p, QRectF(r.left(), y, r.width(), h));
    y += h;
  }
}

// ---- row

std::vector<qreal> PdfRow::widths(qreal width) {
  // A fixed width of 0 or more wins, then an item without flex takes its natural width, and flex
  // items share what is left by weight. At 300 wide, with items of 60 and 40 and flex weights 1
  // and 3, the remaining 200 splits into 50 and 150. If the others already exceed the width, flex
  // items get 0 and nothing shrinks.
  std::vector<qreal> w(items.size(), 0);
  qreal used = 0, flex = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].fixed >= 0) w[i] = items[i].fixed;
    else if (items[i].flex <= 0) w[i] = items[i].block->naturalWidth();
    else flex += items[i].flex;
    used += w[i];
  }
  const qreal rest = std::max<qreal>(0, width - used);
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].fixed < 0 && items[i].flex > 0) w[i] = rest * items[i].flex / flex;
  return w;
}

qreal PdfRow::height(qreal width) {
  const auto w = widths(width);
  qreal h = 0;
  for (size_t i = 0; i < items.size(); ++i) h = std::max(h, items[i].block->height(w[i]));
  return h;
}

qreal PdfRow::naturalWidth() {
  qreal w = 0;
  for (auto& it : items) {
    // One flexible item makes the row as wide as its parent lets it be, so it has no natural
    // width.
    if (it.flex > 0) return 0;
    w += it.fixed >= 0 ? it.fixed : it.block->naturalWidth();
  }
  return w;
}

void PdfRow::paint(QPainter& p, const QRectF& r) {
  const auto w = widths(r.width());
  qreal h = 0;
  for (size_t i = 0; i < items.size(); ++i) h = std::max(h, items[i].block->height(w[i]));
  // In a reversed row x is the right edge of the next item and moves left, so the first item
  // stands rightmost.
  qreal x = reversed ? r.right() : r.left();
  for (size_t i = 0; i < items.size(); ++i) {
    const qreal ih = items[i].block->height(w[i]);
    const qreal y = vcenter ? r.top() + (h - ih) / 2 : r.top();
    const qreal left = reversed ? x - w[i] : x;
    // Without centring an item receives at least the full height of the rectangle, so the fills of
    // neighbouring boxes end level.
    items[i].block->paint(p, QRectF(left, y, w[i], vcenter ? ih : std::max(ih, r.height())));
    x = reversed ? x - w[i] : x + w[i];
  }
}

// ---- wrap

std::vector<PdfWrap::Placed> PdfWrap::place(qreal width) {
  // Shared by height() and paint() so both see the same line breaks. At width 100 with spacing 5,
  // items of 40, 50 and 30 sit at 0 and 45, and the third, starting at 100, moves to the next
  // line.
  std::vector<Placed> out;
  qreal x = 0, y = 0, lineH = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const qreal w = std::min(std::max<qreal>(items[i]->naturalWidth(), 1), width);
    // The first item of a line is never moved on, which would leave an empty line; the small
    // tolerance absorbs rounding in the sums.
    if (x > 0 && x + w > width + 0.01) {
      x = 0;
      y += lineH + runSpacing;
      lineH = 0;
    }
    const qreal h = items[i]->height(w);
    // Right-to-left runs are placed from the left and then mirrored: an item at 45, 50 wide, in a
    // width of 100 lands at 5.
    out.push_back({i, QRectF(rtl ? width - x - w : x, y, w, h)});
    x += w + spacing;
    lineH = std::max(lineH, h);
  }
  return out;
}

qreal PdfWrap::height(qreal width) {
  qreal h = 0;
  for (const auto& pl : place(width)) h = std::max(h, pl.rect.bottom());
  return h;
}

void PdfWrap::paint(QPainter& p, const QRectF& r) {
  for (const auto& pl : place(r.width())) items[pl.index]->paint(p, pl.rect.translated(r.topLeft()));
}

// ---- image

void PdfImage::paint(QPainter& p, const QRectF& r) {
  if (image_.isNull() || r.width() <= 0 || r.height() <= 0) return;
  // Fits the whole image into the rectangle without distortion, enlarging small ones too; the
  // space left over is split at the sides.
  const QSizeF s = QSizeF(image_.size()).scaled(r.size(), Qt::KeepAspectRatio);
  const qreal x = r.left() + (r.width() - s.width()) / 2;
  const qreal y = top_ ? r.top() : r.top() + (r.height() - s.height()) / 2;
  p.drawImage(QRectF(QPointF(x, y), s), image_);
}

// ---- scaled

qreal PdfScaled::height(qreal width) {
  // The child is always laid out at its own layout width and then shrunk, never enlarged. A child
  // 400 high at layout width 600 takes 200 in a width of 300, or 150 if that is the maximum
  // height.
  const qreal h = child_->height(layoutWidth_);
  const qreal s = std::min<qreal>(1, width / layoutWidth_);
  const qreal sh = h * s;
  return maxHeight_ ? std::min(sh, *maxHeight_) : sh;
}

void PdfScaled::paint(QPainter& p, const QRectF& r) {
  const qreal h = child_->height(layoutWidth_);
  qreal s = std::min<qreal>(1, r.width() / layoutWidth_);
  const qreal limit = maxHeight_ ? std::min(*maxHeight_, r.height()) : r.height();
  // When the height is the tighter limit, the scale drops further and the block becomes narrower
  // than its area: 400 high with a limit of 150 gives 0.375, so a layout width of 600 paints 225
  // wide, which the alignment below then positions.
  if (h > 0 && h * s > limit) s = limit / h;
  lastScale_ = s;
  const qreal w = layoutWidth_ * s;
  const qreal x = centre_ ? r.left() + (r.width() - w) / 2 : right_ ? r.right() - w : r.left();
  p.save();
  p.translate(x, r.top());
  p.scale(s, s);
  child_->paint(p, QRectF(0, 0, layoutWidth_, h));
  p.restore();
}

// ---- table

std::vector<qreal> PdfTable::scaled(qreal width) const {
  // Column widths act as proportions: 100, 200, 100 in a width of 200 become 50, 100, 50. If they
  // add up to 0 they are returned unchanged, which avoids dividing by zero.
  qreal sum = 0;
  for (qreal w : widths) sum += w;
  std::vector<qreal> out = widths;
  if (sum > 0 && std::abs(sum - width) > 0.01)
    for (qreal& w : out) w = w * width / sum;
  return out;
}

qreal PdfTable::measure(Row& row, const std::vector<qreal>& w) {
  qreal h = row.minHeight;
  // Cells beyond the last column are ignored, here and in paintRow(), so a row may hold more or
  // fewer cells than there are columns.
  for (size_t i = 0; i < row.cells.size() && i < w.size(); ++i) {
    auto& c = row.cells[i];
    const qreal inner = std::max<qreal>(0, w[i] - c.padding.left - c.padding.right);
    const qreal ch = c.content ? c.content->height(inner) : 0;
    h = std::max(h, ch + c.padding.top + c.padding.bottom);
  }
  return h;
}

qreal PdfTable::headerHeight(qreal width) {
  // Header and row heights are valid for one width only, so a new width discards both together.
  if (laidWidth_ != width) {
    laidWidth_ = width;
    rowHeights_.clear();
    headerHeight_.reset();
  }
  if (!headerHeight_) {
    const auto w = scaled(width);
    qreal h = 0;
    for (auto& r : header) h += measure(r, w);
    headerHeight_ = h;
  }
  return *headerHeight_;
}

qreal PdfTable::rowHeight(size_t i, qreal width) {
  // Called for its side effect: it drops row heights measured at another width before they are
  // read below.
  headerHeight(width);
  if (rowHeights_.empty()) {
    const auto w = scaled(width);
    rowHeights_.reserve(rows.size());
    // All rows are measured on the first request, so the rows must be complete by then: later
    // changes at the same width are not noticed. The index must be below the number of rows.
    for (auto& r : rows) rowHeights_.push_back(measure(r, w));
  }
  return rowHeights_[i];
}

qreal PdfTable::height(qreal width) {
  qreal h = headerHeight(width);
  for (size_t i = 0; i < rows.size(); ++i) h += rowHeight(i, width);
  return h;
}

void PdfTable::paintRow(QPainter& p, Row& row, const std::vector<qreal>& w, qreal x0, qreal y, qreal h) {
  qreal total = 0;
  for (qreal v : w) total += v;
  if (row.fill) p.fillRect(QRectF(x0, y, total, h), *row.fill);
  qreal x = x0;
  for (size_t i = 0; i < row.cells.size() && i < w.size(); ++i) {
    auto& c = row.cells[i];
    // Painted after the row's fill, so a cell's own colour covers it.
    if (c.fill) p.fillRect(QRectF(x, y, w[i], h), *c.fill);
    if (c.content)
      c.content->paint(
          p, QRectF(x + c.padding.left, y + c.padding.top, std::max<qreal>(0, w[i] - c.padding.left - c.padding.right),
                    std::max<qreal>(0, h - c.padding.top - c.padding.bottom)));
    x += w[i];
  }
}

// Paints the rows from "from" up to but not including "to", after the header if asked, and returns
// the height used. Passing the width used for planning gives the row heights that planPages()
// counted on.
qreal PdfTable::paintSlice(QPainter& p, const QRectF& r, size_t from, size_t to, bool withHeader) {
  const auto w = scaled(r.width());
  std::vector<qreal> ys;  // row boundaries
  qreal y = r.top();
  ys.push_back(y);
  if (withHeader) {
    for (auto& hr : header) {
      const qreal h = measure(hr, w);
      paintRow(p, hr, w, r.left(), y, h);
      y += h;
      ys.push_back(y);
    }
  }
  for (size_t i = from; i < to && i < rows.size(); ++i) {
    const qreal h = rowHeight(i, r.width());
    paintRow(p, rows[i], w, r.left(), y, h);
    y += h;
    ys.push_back(y);
  }
  // The grid comes last so that cell fills cannot cover it, and is skipped when no height was
  // painted.
  if (y > r.top()) {
    p.save();
    p.setPen(QPen(line, lineWidth));
    p.setBrush(Qt::NoBrush);
    qreal total = 0;
    for (qreal v : w) total += v;
    for (qreal yy : ys) p.drawLine(QPointF(r.left(), yy), QPointF(r.left() + total, yy));
    qreal x = r.left();
    p.drawLine(QPointF(x, r.top()), QPointF(x, y));
    for (qreal v : w) {
      x += v;
      p.drawLine(QPointF(x, r.top()), QPointF(x, y));
    }
    p.restore();
  }
  return y - r.top();
}

void PdfTable::paint(QPainter& p, const QRectF& r) { paintSlice(p, r, 0, rows.size(), true); }

// ---- pages

PdfPagePlan planPages(const std::vector<BlockP>& body, qreal width, std::function<qreal(int)> topOf, qreal bottom) {
  PdfPagePlan plan;
  plan.pages.emplace_back();
  qreal y = topOf(0);
  auto newPage = [&] {
    plan.pages.emplace_back();
    y = topOf(static_cast<int>(plan.pages.size()) - 1);
  };
  for (size_t k = 0; k < body.size(); ++k) {
    const BlockP& b = body[k];
    // Only a table standing directly in the body is split between pages; one nested in another
    // block is moved as a whole with it.
    auto* table = dynamic_cast<PdfTable*>(b.get());
    if (!table) {
      const qreal h = b->height(width);
      // A block straight before a table (its heading) goes with the table's header and
      // first row: a heading is never the last line of a page without its table.
      qreal with = h;
      if (k + 1 < body.size())
        if (auto* next = dynamic_cast<PdfTable*>(body[k + 1].get()))
          with += next->headerHeight(width) + (next->rows.empty() ? 0.0 : next->rowHeight(0, width));
      // A block too tall for any page is still placed once the page is empty, since a further page
      // would not help. The added table height serves this test only; y advances by the block's
      // own height.
      if (y + with > bottom + 0.01 && !plan.pages.back().empty()) newPage();
      plan.pages.back().push_back({b, y, h});
      y += h;
      continue;
    }
    const qreal hh = table->headerHeight(width);
    size_t i = 0;
    const size_t n = table->rows.size();
    bool first = true;
    // Each pass places one slice, with the header height counted again on every page. With top 40,
    // bottom 100, header 10 and five rows of 20, the slices are rows 0 to 2, 2 to 4 and 4 to 5,
    // the end excluded. A table without rows gets one slice holding just its header.
    while (i < n || (n == 0 && first)) {
      qreal used = hh;
      size_t j = i;
      while (j < n && y + used + table->rowHeight(j, width) <= bottom + 0.01) {
        used += table->rowHeight(j, width);
        ++j;
      }
      if (j == i && n > 0) {
        // Not even one row fits here, so the same row is tried again on a new page. That page is
        // empty, so the next pass must place a row and the loop cannot run forever.
        if (!plan.pages.back().empty()) {
          newPage();
          continue;
        }
        // A single row taller than a page goes alone on its page.
        used += table->rowHeight(j, width);
        ++j;
      }
      plan.pages.back().push_back({b, y, used, table, i, j, true});
      y += used;
      i = j;
      first = false;
      if (i < n) newPage();
      if (n == 0) break;
    }
  }
  return plan;
}
