#include "features/kill_sheet/painters/lite_well_schematic_painter.h"
#include "core/utils/size_text.h"
#include "features/kill_sheet/painters/paint_blocks.h"

#include "core/utils/number_parser.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

using paintblocks::fillPathInBands;
using paintblocks::fillUpright;
using paintblocks::outlineUpright;

// Larger texts are kept at this size: no well is that deep or wide, and sums of thirty of
// them stay finite.
constexpr double kLargest = 1e15;
// Drawn coordinates are held within this many pixels of the canvas, far outside it but
// well inside what the raster engine handles.
constexpr double kCoordLimit = 1e6;

double clampCoord(double v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }

double dim(const QString& text) { return std::clamp(liteParseDimension(text), -kLargest, kLargest); }

double casingSize(const LiteCasingSection& c) {
  const double s = dim(c.shoeSize);
  return s > 0 ? s : 20.0;
}

QFont font(double px, QFont::Weight weight) {
  QFont f = QGuiApplication::font();
  f.setPixelSize(std::max(1, int(std::lround(px))));
  f.setWeight(weight);
  return f;
}

QColor argb(unsigned v) { return QColor::fromRgba(v); }

const QColor kGround = argb(0xFFD7CCC8);
const QColor kBore = argb(0xFF8D6E63);
const QColor kCement = argb(0xFFBDBDBD);
const QColor kSpeckle = argb(0x1F000000);
const QColor kDashed = argb(0x61000000);
const QColor kCasingLabel = argb(0xFF1A237E);
const QColor kHoleLabel = argb(0xFF3E2723);
const QColor kOutline = argb(0xDD000000);
const QColor kJoint = argb(0x8A000000);

// Dashes from `x` towards the right edge, 5 px drawn and 3 px gap.
void drawDashedLine(QPainter& p, double y, double width, double x) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (x < -8) x += 8 * std::ceil((-8 - x) / 8);  // dashes left of the canvas are not drawn
  p.setPen(QPen(kDashed, 0.5));
  for (; x < width - 40; x += 8) p.drawLine(QPointF(x, y), QPointF(x + 5, y));
}

// The cement speckles: a fixed pattern decided by the rectangle alone. A dot of radius 0.5
// covers one pixel, so the dots are set as points in one call.
void drawNoise(QPainter& p, const QRectF& r, double canvasHeight) {
  const double cx = r.center().x(), w = r.width();
  QList<QPointF> dots;
  double first = 0;
  if (r.top() < -20) first = std::ceil((-20 - r.top()) / 10);  // rows above the canvas
  const double last = std::min(r.bottom(), canvasHeight + 20);
  for (double i = first;; ++i) {
    const double y = r.top() + 10 * i;
    if (!(y < last)) break;
    if (std::fmod(y, 3.0) == 0) dots.append(QPointF(cx - w / 6, y));
    if (std::fmod(y, 5.0) == 0) dots.append(QPointF(cx + w / 6, y + 5));
  }
  if (dots.isEmpty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(kSpeckle, 1));
  // A point is one span; more than about a hundred spans in one go are handed to worker
  // threads, so the dots are set in batches of 64.
  for (qsizetype k = 0; k < dots.size(); k += 64)
    p.drawPoints(dots.constData() + k, int(std::min<qsizetype>(64, dots.size() - k)));
  p.restore();
}

void drawLeftLabel(QPainter& p, const QString& text, QPointF anchor) {
  const QFont f = font(10, QFont::DemiBold);
  const QFontMetricsF fm(f);
  const QRectF box = fm.boundingRect(QRectF(0, 0, 150, 1e6), Qt::AlignRight | Qt::TextWordWrap, text);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QRectF(clampCoord(anchor.x()) - 150, clampCoord(anchor.y()) - box.height() / 2, 150, box.height()),
             Qt::AlignRight | Qt::TextWordWrap, text);
}

void drawRightLabel(QPainter& p, const QString& text, QPointF topLeft, const QColor& colour, bool isBold = false) {
  p.setFont(font(11, isBold ? QFont::Bold : QFont::Normal));
  p.setPen(colour);
  // Hung from its top-left corner, so the box needs no measuring first.
  p.drawText(QRectF(clampCoord(topLeft.x()), clampCoord(topLeft.y()), 200, 4000), Qt::AlignLeft | Qt::TextWordWrap,
             text);
}

QRectF span(double left, double top, double right, double bottom) {
  return QRectF(QPointF(clampCoord(left), clampCoord(top)), QPointF(clampCoord(right), clampCoord(bottom)));
}

// The ground and its faint bands. An antialiased line across the canvas is blended a pixel
// at a time, so the bands cost more than the rest of the drawing together.
void drawGround(QPainter& p, double width, double height) {
  fillUpright(p, QRectF(0, 0, width, height), kGround);
  QColor band = argb(0xFF795548);
  band.setAlphaF(0.1f);
  p.save();
  p.setPen(QPen(band, 1));
  for (double by = 0; by < height; by += 40) p.drawLine(QPointF(0, by), QPointF(width, by));
  p.restore();
}

// The ground depends on the canvas size alone, so on a pixel canvas it is drawn once per
// size and copied in later. Elsewhere (a scaled painter, a PDF) it is drawn as shapes.
bool drawCachedGround(QPainter& p, double width, double height) {
  const QTransform t = p.deviceTransform();
  if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster) return false;
  if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy())) return false;
  // The copy is kept for the thread's life: only canvases up to about 16 MB of pixels are kept
  // (the tall full page draws its ground directly).
  if (width != std::round(width) || height != std::round(height) || width < 1 || height < 1 ||
      width * height > 4'000'000)
    return false;
  struct Cache {
    QSizeF size;
    QImage image;
  };
  thread_local Cache cache;
  if (cache.image.isNull() || cache.size != QSizeF(width, height)) {
    QImage image(int(width), int(height), QImage::Format_RGB32);
    QPainter ip(&image);
    ip.setRenderHint(QPainter::Antialiasing);
    drawGround(ip, width, height);
    ip.end();
    cache = {QSizeF(width, height), std::move(image)};
  }
  p.drawImage(QPointF(0, 0), cache.image);
  return true;
}

}  // namespace

double liteParseDimension(const QString& text) {
  // Arabic-Indic digits are read as the number reader reads them, in the fractions too.
  const QString t = NumberParser::normalizeDigits(text).trimmed();
  if (t.isEmpty()) return 0;
  static const QRegularExpression mixed(
      QStringLiteral(R"(^([0-9]+)\s+([0-9]+(?:\.[0-9]+)?)\s*\/\s*([0-9]+(?:\.[0-9]+)?)$)"));
  static const QRegularExpression simple(QStringLiteral(R"(^([0-9]+(?:\.[0-9]+)?)\s*\/\s*([0-9]+(?:\.[0-9]+)?)$)"));
  double v = 0;
  if (const auto m = mixed.match(t); m.hasMatch()) {
    v = m.captured(1).toDouble() + m.captured(2).toDouble() / m.captured(3).toDouble();
  } else if (const auto s = simple.match(t); s.hasMatch()) {
    v = s.captured(1).toDouble() / s.captured(2).toDouble();
  } else {
    v = NumberParser::parse(t).value_or(0.0);
  }
  return std::isfinite(v) ? v : 0.0;
}

int LiteSchematicLayout::tickCount() const {
  return maxDepth >= 0 && tickStep > 0 ? int(std::floor(maxDepth / tickStep + 1e-9)) + 1 : 0;
}

double LiteWellSchematicPainter::tickStep(double maxDepth) {
  double step = maxDepth > 15000 ? 2000 : maxDepth >= 2000 ? 1000 : 100;
  // Past about a hundred ticks the labels would run into each other and the loop would
  // grow with the depth: 2000, 10000, 20000, 100000, ...
  bool five = true;
  while (std::isfinite(maxDepth) && maxDepth / step > 100) {
    step *= five ? 5 : 2;
    five = !five;
  }
  return step;
}

LiteWellSchematicPainter::LiteWellSchematicPainter(QList<LiteCasingSection> casings, QList<LiteHoleSection> holes,
                                                   QList<LiteDrillStringSection> drillStrings, bool detailed)
    : casings_(std::move(casings)),
      holes_(std::move(holes)),
      drillStrings_(std::move(drillStrings)),
      detailed_(detailed) {}

LiteSchematicLayout LiteWellSchematicPainter::layout(QSizeF size) const {
  LiteSchematicLayout l;
  l.width = size.width();
  l.height = size.height();
  double deepest = 0, strung = 0;
  bool any = false;
  auto take = [&](double v) {
    if (!any || v > deepest) deepest = v;
    any = true;
  };
  for (const auto& h : holes_) take(dim(h.wellMd));
  for (const auto& c : casings_) take(dim(c.shoeMd));
  for (const auto& s : drillStrings_) strung += dim(s.length);
  take(strung);
  l.maxDepth = deepest > 0 ? deepest : 10000;
  l.centre = l.width / 2;
  l.diameterScale = 0.85 * l.width / 36;
  l.tickStep = tickStep(l.maxDepth);

  QList<LiteCasingSection> sorted = casings_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return dim(a.shoeMd) < dim(b.shoeMd); });
  double b = 0;
  for (const auto& c : sorted) {
    const double shoe = dim(c.shoeMd);
    l.bore.append({b, shoe, 1.25 * casingSize(c)});
    b = shoe;
  }
  for (const auto& h : holes_) {
    const double md = dim(h.wellMd);
    if (md > b) {
      l.bore.append({b, md, dim(h.holeSize)});
      b = md;
    }
  }

  double g = 0;
  for (const auto& s : drillStrings_)
    if (const double len = dim(s.length); len > 0) g += len;
  l.stringBottom = g;
  if (g > 0) {
    double nominal = 8.5;
    if (!holes_.isEmpty()) nominal = dim(holes_.last().holeSize);
    else if (!casings_.isEmpty()) nominal = 0.8 * dim(casings_.first().shoeSize);
    if (!(nominal > 0)) nominal = 12.25;
    l.bitWidth = std::clamp(nominal * l.diameterScale, 14.0, 45.0);
  }
  // Surface 40 px below the top edge, total depth 40 px above the bottom one, or higher when
  // a large bit (1.1 × its width tall) would hang past the canvas.
  const double bottomRoom = std::max(40.0, 1.1 * l.bitWidth + 2);
  l.depthScale = (l.height - 40 - bottomRoom) / l.maxDepth;
  return l;
}

namespace {

QList<LiteCasingSection> shallowestFirst(QList<LiteCasingSection> casings) {
  std::stable_sort(casings.begin(), casings.end(),
                   [](const auto& a, const auto& b) { return dim(a.shoeMd) < dim(b.shoeMd); });
  return casings;
}

void drawBore(QPainter& p, const LiteSchematicLayout& l) {
  const double x0 = l.centre, e = l.diameterScale;
  for (const LiteBoreInterval& i : l.bore) {
    const double half = i.diameter * e / 2;
    fillUpright(p, span(x0 - half, l.y(i.top), x0 + half, l.y(i.bottom)), kBore);
  }
}

// One casing from `top` down to its shoe: the cement on both sides, the steel walls, the
// shoe's two teeth and its label beside a dashed line.
void drawCasing(QPainter& p, const LiteSchematicLayout& l, const LiteCasingSection& c, double top, bool detailed) {
  const double W = l.width, H = l.height, x0 = l.centre, e = l.diameterScale;
  const double s = casingSize(c), S = dim(c.shoeMd);
  const double rp = s * e / 2, ro = 1.25 * s * e / 2, t = 0.1 * s * e;
  const double yt = l.y(top), ys = l.y(S);

  const QRectF leftCement = span(x0 - ro, yt, x0 - rp, ys), rightCement = span(x0 + rp, yt, x0 + ro, ys);
  fillUpright(p, leftCement, kCement);
  fillUpright(p, rightCement, kCement);
  drawNoise(p, leftCement, H);
  drawNoise(p, rightCement, H);

  QLinearGradient steel(QPointF(0, 0), QPointF(clampCoord(s * e), 0));
  steel.setColorAt(0.0, argb(0xFF424242));
  steel.setColorAt(0.4, argb(0xFFBDBDBD));
  steel.setColorAt(1.0, argb(0xFF424242));
  fillUpright(p, span(x0 - rp, yt, x0 - rp + t, ys), steel);
  fillUpright(p, span(x0 + rp - t, yt, x0 + rp, ys), steel);

  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  const double yc = clampCoord(ys);
  p.drawPolygon(QPolygonF({QPointF(clampCoord(x0 - rp), yc), QPointF(clampCoord(x0 - rp + t), yc),
                           QPointF(clampCoord(x0 - rp + t / 2), yc + 8)}));
  p.drawPolygon(QPolygonF({QPointF(clampCoord(x0 + rp), yc), QPointF(clampCoord(x0 + rp - t), yc),
                           QPointF(clampCoord(x0 + rp - t / 2), yc + 8)}));

  drawDashedLine(p, yc, W, clampCoord(x0 + ro));
  // Each figure one left-to-right run, so "13 3/8\"" never reads "3/8\" 13" right to left.
  QString label = c.itemType + QLatin1Char(' ') + SizeText::figure(c.shoeSize + QLatin1Char('"')) +
                  QStringLiteral(" @ ") + SizeText::figure(c.shoeMd + QLatin1Char('\''));
  if (detailed)
    label += QStringLiteral("\nID: ") + SizeText::figure((c.id ? *c.id : QStringLiteral("?")) + QLatin1Char('"'));
  drawRightLabel(p, label, QPointF(x0 + ro + 10, ys), kCasingLabel, true);
}

// Casings, shallowest first; a liner hangs from the shoe above it.
void drawCasings(QPainter& p, const LiteSchematicLayout& l, const QList<LiteCasingSection>& casings, bool detailed) {
  const QList<LiteCasingSection> sorted = shallowestFirst(casings);
  for (qsizetype k = 0; k < sorted.size(); ++k) {
    const LiteCasingSection& c = sorted[k];
    const double top =
        k > 0 && c.itemType.contains(QLatin1String("liner"), Qt::CaseInsensitive) ? dim(sorted[k - 1].shoeMd) : 0.0;
    drawCasing(p, l, c, top, detailed);
  }
}

// Open-hole marks and total depth.
void drawHoleMarks(QPainter& p, const LiteSchematicLayout& l, const QList<LiteHoleSection>& holes) {
  const double W = l.width, x0 = l.centre, e = l.diameterScale;
  for (const LiteHoleSection& h : holes) {
    const double md = dim(h.wellMd), x = x0 + dim(h.holeSize) * e / 2;
    drawRightLabel(p,
                   QStringLiteral("OH ") + SizeText::figure(h.holeSize + QLatin1Char('"')) + QStringLiteral(" @ ") +
                       SizeText::figure(h.wellMd + QLatin1Char('\'')),
                   QPointF(x + 10, l.y(md)), kHoleLabel);
    if (md >= l.maxDepth - 1) {
      drawDashedLine(p, clampCoord(l.y(md)), W, clampCoord(x));
      drawRightLabel(p, QStringLiteral("TD: ") + h.wellMd + QLatin1Char('\''), QPointF(x + 10, l.y(md) + 15), Qt::black,
                     true);
    }
  }
}

// The shading of a string part across its width: collars dark, heavy weight pipe dark with a
// lighter middle, drill pipe light.
QList<QColor> stringShades(const QString& itemType) {
  const QString type = itemType.toLower();
  if (type.contains(QLatin1String("collar")) || type.contains(QLatin1String("dc")))
    return {argb(0xFF263238), argb(0xFF263238), argb(0xFF263238)};
  if (type.contains(QLatin1String("hwdp")) || type.contains(QLatin1String("heavy")))
    return {argb(0xFF263238), argb(0xFF78909C), argb(0xFF263238)};
  return {argb(0xFFBDBDBD), argb(0xFFF5F5F5), argb(0xFFBDBDBD)};
}

// The drill string, surface first; gives the depth of its bottom end.
double drawString(QPainter& p, const LiteSchematicLayout& l, const QList<LiteDrillStringSection>& strings,
                  bool detailed) {
  const double x0 = l.centre, e = l.diameterScale;
  double g = 0;
  for (const LiteDrillStringSection& s : strings) {
    const double L = dim(s.length);
    if (!(L > 0)) continue;
    const double r = dim(s.od) * e / 2, yt = l.y(g), yb = l.y(g + L);
    QLinearGradient body(QPointF(clampCoord(x0 - r), 0), QPointF(clampCoord(x0 + r), 0));
    const QList<QColor> colours = stringShades(s.itemType);
    body.setColorAt(0, colours[0]);
    body.setColorAt(0.5, colours[1]);
    body.setColorAt(1, colours[2]);
    const QRectF rect = span(x0 - r, yt, x0 + r, yb);
    fillUpright(p, rect, body);
    QColor outline = kOutline;  // a 0.5 px stroke: one pixel at half the opacity
    outline.setAlphaF(kOutline.alphaF() / 2);
    outlineUpright(p, rect, outline);
    if (g > 0) {
      p.setPen(QPen(kJoint, 1));
      p.drawLine(QPointF(clampCoord(x0 - r - 5), clampCoord(yt)), QPointF(clampCoord(x0 + r + 5), clampCoord(yt)));
    }
    QString label = s.itemType + QLatin1Char(' ') + SizeText::figure(s.od + QLatin1Char('"'));
    if (detailed && s.id)
      label += QStringLiteral("\nID: ") + SizeText::figure(*s.id + QLatin1Char('"')) + QStringLiteral(" Len: ") +
               SizeText::figure(s.length + QLatin1Char('\''));
    drawLeftLabel(p, label, QPointF(x0 - r - 8, (yt + yb) / 2));
    g += L;
  }
  return g;
}

// The bit under the string, its top at depth `g`.
void drawBit(QPainter& p, const LiteSchematicLayout& l, double g) {
  if (!(l.bitWidth > 0)) return;
  const double x0 = l.centre;
  const double b = l.bitWidth, top = clampCoord(l.y(g));
  fillUpright(p, QRectF(x0 - 0.275 * b, top, 0.55 * b, 0.275 * b), argb(0xFF757575));
  const double yc = top + 0.275 * b, hb = 0.825 * b;
  QPainterPath path;
  path.moveTo(x0 - b / 2 + 2, yc);
  path.lineTo(x0 + b / 2 - 2, yc);
  path.cubicTo(x0 + b / 2, yc + 0.6 * hb, x0 + b / 3, yc + hb, x0, yc + hb);
  path.cubicTo(x0 - b / 3, yc + hb, x0 - b / 2, yc + 0.6 * hb, x0 - b / 2 + 2, yc);
  path.closeSubpath();
  QLinearGradient bit(QPointF(x0 - b / 2, 0), QPointF(x0 + b / 2, 0));
  bit.setColorAt(0.0, argb(0xFF424242));
  bit.setColorAt(0.1, argb(0xFF424242));
  bit.setColorAt(0.4, argb(0xFFE0E0E0));
  bit.setColorAt(0.9, argb(0xFF424242));
  bit.setColorAt(1.0, argb(0xFF424242));
  fillPathInBands(p, path, bit);
  const double h = 0.15 * b;
  for (const double x : {x0 - b / 4, x0, x0 + b / 4}) {
    p.setPen(Qt::NoPen);
    p.setBrush(argb(0xFF616161));
    p.drawPolygon(QPolygonF({QPointF(x - h / 2, yc + 2), QPointF(x + h / 2, yc + 2),
                             QPointF(x + 0.4 * h, yc + 0.9 * hb), QPointF(x - 0.4 * h, yc + 0.9 * hb)}));
    for (int j = 0; j < 4; ++j) {
      const double cy = yc + 5 + 0.8 * hb * j / 4;
      p.setBrush(argb(0xDD000000));
      p.drawEllipse(QPointF(x, cy), 0.4 * h, 0.4 * h);
      p.setBrush(argb(0x4DFFFFFF));
      p.drawEllipse(QPointF(x - 1, cy - 1), 0.15 * h, 0.15 * h);
    }
  }
}

// The depth axis with its ticks. The labels end just before the axis; a depth too wide for
// the 28 px gutter (five digits and more) is set smaller rather than run into the edge or
// the axis.
void drawDepthAxis(QPainter& p, const LiteSchematicLayout& l) {
  fillUpright(p, QRectF(29.5, 0, 1, l.height), kDashed);
  const int ticks = l.tickCount();
  const double gutter = 27;
  QFont f = font(10, QFont::Normal);
  const double widest =
      QFontMetricsF(f).horizontalAdvance(QString::number(std::max(0, ticks - 1) * l.tickStep, 'f', 0));
  if (widest > gutter) f = font(std::max(6.0, std::floor(10 * gutter / widest)), QFont::Normal);
  p.setFont(f);
  const QFontMetricsF fm(f);
  for (int i = 0; i < ticks; ++i) {
    const double z = i * l.tickStep, ty = clampCoord(l.y(z));
    p.setPen(QPen(kDashed, 1));
    p.drawLine(QPointF(30, ty), QPointF(35, ty));
    p.setPen(kOutline);
    const QString label = QString::number(z, 'f', 0);
    p.drawText(QPointF(28 - fm.horizontalAdvance(label), ty - 5 + fm.ascent()), label);
  }
}

}  // namespace

void LiteWellSchematicPainter::paint(QPainter& p, QSizeF size) const {
  const LiteSchematicLayout l = layout(size);
  p.save();
  p.setLayoutDirection(Qt::LeftToRight);
  p.setRenderHint(QPainter::Antialiasing);
  // The ground and its bands, then the bore, the casings, the open hole, the string and its
  // bit, and the depth axis last of all.
  if (!drawCachedGround(p, l.width, l.height)) drawGround(p, l.width, l.height);
  drawBore(p, l);
  drawCasings(p, l, casings_, detailed_);
  drawHoleMarks(p, l, holes_);
  drawBit(p, l, drawString(p, l, drillStrings_, detailed_));
  drawDepthAxis(p, l);
  p.restore();
}
