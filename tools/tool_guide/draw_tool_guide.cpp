// Draws the photo sheet of the hand-tool guide: four columns and two rows of studio-lit
// tools, each cell three units wide and four high. First row: combination, open-end, ring
// and ratcheting spanners; second row: 6-point socket, 12-point socket, crowfoot wrench,
// hammer wrench.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <cmath>
#include <cstdio>

namespace {

// Builds each tool as one QPainterPath in cell-local coordinates by uniting and subtracting simple
// shapes, then hands it to chrome() for shadow, metal fill and rim. main() walks the grid, and for
// each cell it clips the painter, paints the backdrop, moves the origin to the cell corner and
// calls one drawing function. The tool functions therefore rely on a 300 by 400 space with y
// growing downward, and main()'s save and restore keeps their painter changes out of the next
// cell.
constexpr int kCellW = 300, kCellH = 400;

// The turn is in radians, unlike the degrees of openJaw(). With 6 corners and no turn, corners
// fall at 0, 60, 120 degrees and so on, so one points right.
QPainterPath polygonPath(QPointF c, double r, int corners, double turn = 0) {
  QPainterPath p;
  for (int i = 0; i < corners; ++i) {
    const double a = turn + 2 * M_PI * i / corners;
    const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    i == 0 ? p.moveTo(pt) : p.lineTo(pt);
  }
  p.closeSubpath();
  return p;
}

// Alternates outer and inner radii over twice as many vertices as points: 12 points give 24
// vertices, 15 degrees apart.
QPainterPath star(QPointF c, double outer, double inner, int points) {
  QPainterPath p;
  for (int i = 0; i < 2 * points; ++i) {
    const double r = i % 2 ? inner : outer;
    const double a = M_PI * i / points;
    const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    i == 0 ? p.moveTo(pt) : p.lineTo(pt);
  }
  p.closeSubpath();
  return p;
}

QPainterPath circle(QPointF c, double r) {
  QPainterPath p;
  p.addEllipse(c, r, r);
  return p;
}

// Built lying along the x axis from the origin, then mapped. The transform rotates first and
// translates second, so the bar starts exactly at a and ends at b.
QPainterPath bar(QPointF a, QPointF b, double w) {
  QPainterPath p;
  const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
  p.addRoundedRect(QRectF(0, -w / 2, len, w), w / 2.5, w / 2.5);
  QTransform t;
  t.translate(a.x(), a.y());
  t.rotateRadians(std::atan2(b.y() - a.y(), b.x() - a.x()));
  return t.map(p);
}

// An open jaw: a round head with a slot opening toward `angle` (degrees, 0 = right).
QPainterPath openJaw(QPointF c, double r, double slot, double angle) {
  QPainterPath head = circle(c, r);
  QPainterPath slotPath, end;
  // The slot is longer than the head radius (72.8 against 52 for the combination spanner), so it
  // breaks through the rim.
  slotPath.addRect(QRectF(0, -slot / 2, r * 1.4, slot));
  end.addEllipse(QPointF(0, 0), slot / 2, slot / 2);
  const QPainterPath cut = slotPath.united(end);
  QTransform t;
  t.translate(c.x(), c.y());
  t.rotate(angle);
  return head.subtracted(t.map(cut));
}

// Chrome: a steel gradient across the tool, a dark rim and a soft shadow under it.
void chrome(QPainter& p, const QPainterPath& shape, QColor base = QColor(196, 200, 206)) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 60));
  // Painted before the tool, which then covers all but the offset edge; openings cut in the path
  // let the shadow and backdrop show through.
  p.drawPath(shape.translated(6, 9));
  // The gradient spans the bounding box corner to corner, so each separately drawn part gets its
  // own full range of shading.
  const QRectF b = shape.boundingRect();
  QLinearGradient g(b.topLeft(), b.bottomRight());
  g.setColorAt(0.0, base.lighter(135));
  g.setColorAt(0.35, base);
  g.setColorAt(0.5, base.lighter(150));
  g.setColorAt(0.65, base.darker(115));
  g.setColorAt(1.0, base.darker(140));
  p.setBrush(g);
  p.setPen(QPen(base.darker(190), 2));
  p.drawPath(shape);
  p.restore();
}

void studio(QPainter& p, const QRect& cell) {
  QRadialGradient g(cell.center() - QPointF(0, cell.height() * 0.15), cell.width() * 0.9);
  g.setColorAt(0, QColor(250, 250, 249));
  g.setColorAt(1, QColor(214, 216, 220));
  // Works in sheet coordinates, so it must run before the origin moves. The opaque fill also gives
  // the image's uninitialised pixels their first value.
  p.fillRect(cell, g);
}

void combination(QPainter& p) {
  const QPointF top(150, 95), bottom(150, 315);
  QPainterPath tool = bar(top, bottom, 34).united(openJaw(top, 52, 40, -90)).united(circle(bottom, 46));
  // The opening is cut after the union because the bar runs to the centre of the ring and would
  // otherwise fill it. Half a 30 degree step of turn puts flats, not corners, at the top and
  // sides.
  tool = tool.subtracted(polygonPath(bottom, 27, 12, M_PI / 12));
  chrome(p, tool);
}

void openEnd(QPainter& p) {
  const QPointF top(150, 90), bottom(150, 318);
  // The two jaw angles differ by 180 degrees, so the openings face opposite ways, each tilted 15
  // degrees from the handle.
  QPainterPath tool = bar(top, bottom, 30).united(openJaw(top, 50, 40, -75)).united(openJaw(bottom, 44, 34, 105));
  chrome(p, tool);
}

void ring(QPainter& p) {
  const QPointF top(135, 92), bottom(165, 312);
  QPainterPath tool = bar(top, bottom, 30).united(circle(top, 48)).united(circle(bottom, 42));
  tool = tool.subtracted(star(top, 30, 25, 12)).subtracted(star(bottom, 26, 21, 12));
  chrome(p, tool);
}

void ratcheting(QPainter& p) {
  const QPointF top(150, 95), bottom(150, 318);
  QPainterPath tool = bar(top, bottom, 32).united(circle(top, 54)).united(openJaw(bottom, 44, 34, 90));
  tool = tool.subtracted(circle(top, 34));
  chrome(p, tool);
  // The ratchet gear inside the ring, darker, with its 12-point opening.
  QPainterPath gear = star(top, 34, 30, 24).subtracted(star(top, 22, 18, 12));
  chrome(p, gear, QColor(140, 146, 156));
  p.setPen(QPen(QColor(90, 94, 100), 3));
  p.drawLine(QPointF(150, 165), QPointF(150, 185));
}

void socket(QPainter& p, bool twelve) {
  // The body seen from the side, then the opening seen from above.
  QPainterPath body;
  body.addRoundedRect(QRectF(95, 150, 110, 190), 14, 14);
  chrome(p, body);
  p.save();
  p.setPen(QPen(QColor(120, 124, 130), 2));
  p.drawLine(QPointF(95, 250), QPointF(205, 250));
  p.restore();
  const QPointF top(150, 150);
  QPainterPath rim;
  rim.addEllipse(top, 62, 30);
  chrome(p, rim, QColor(210, 213, 218));
  QTransform squash;
  squash.translate(top.x(), top.y());
  // Flattens the opening by the rim's own ratio, 30 to 62, so both share one perspective; the
  // translations around it keep the centre fixed. A radius of 40 becomes about 19 vertically.
  squash.scale(1.0, 30.0 / 62.0);
  squash.translate(-top.x(), -top.y());
  const QPainterPath hole = squash.map(twelve ? star(top, 40, 34, 12) : polygonPath(top, 40, 6));
  p.save();
  p.setPen(QPen(QColor(60, 62, 66), 2));
  p.setBrush(QColor(40, 42, 46));
  p.drawPath(hole);
  p.restore();
  // The square drive at the foot.
  QPainterPath drive;
  // Starts 2 units above the body's lower edge at 340, so no gap shows.
  drive.addRect(QRectF(130, 338, 40, 22));
  chrome(p, drive, QColor(150, 155, 162));
}

void crowfoot(QPainter& p) {
  const QPointF head(150, 170);
  QPainterPath tool = openJaw(head, 70, 52, -90);
  QPainterPath neck;
  // Begins at y 210, below the slot's rounded end at 196, so the union leaves the jaw open.
  neck.addRoundedRect(QRectF(112, 210, 76, 90), 18, 18);
  tool = tool.united(neck);
  chrome(p, tool);
  QPainterPath drive;
  drive.addRect(QRectF(134, 244, 32, 32));
  p.save();
  p.setPen(QPen(QColor(60, 62, 66), 2));
  p.setBrush(QColor(40, 42, 46));
  p.drawPath(drive);
  p.restore();
}

void hammer(QPainter& p) {
  const QPointF ringCentre(150, 110);
  QPainterPath tool = circle(ringCentre, 66).united(bar(QPointF(150, 120), QPointF(150, 290), 56));
  QPainterPath block;
  block.addRoundedRect(QRectF(100, 282, 100, 78), 8, 8);  // the striking face
  // The star is subtracted last, since the bar starts at y 120, inside the opening.
  tool = tool.united(block).subtracted(star(ringCentre, 40, 34, 12));
  chrome(p, tool, QColor(70, 74, 82));
  p.save();
  p.setPen(QPen(QColor(230, 120, 30), 5));
  p.drawLine(QPointF(108, 300), QPointF(192, 300));
  p.restore();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Read after the application object is built, because Qt removes the options it recognises from
  // argv.
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("tool_guide_photo.png");
  QImage sheet(4 * kCellW, 2 * kCellH, QImage::Format_RGB32);
  QPainter p(&sheet);
  p.setRenderHint(QPainter::Antialiasing);
  using Draw = void (*)(QPainter&);
  // Position in this array decides the cell, and the loop bound and sheet size must change with
  // its length. The lambdas capture nothing, so they convert to plain function pointers.
  const Draw draws[] = {combination,
                        openEnd,
                        ring,
                        ratcheting,
                        [](QPainter& q) { socket(q, false); },
                        [](QPainter& q) { socket(q, true); },
                        crowfoot,
                        hammer};
  for (int i = 0; i < 8; ++i) {
    // Index 5 gives column 1, row 1, so its cell starts at (300, 400).
    const QRect cell((i % 4) * kCellW, (i / 4) * kCellH, kCellW, kCellH);
    p.save();
    p.setClipRect(cell);
    studio(p, cell);
    p.translate(cell.topLeft());
    draws[i](p);
    p.restore();
  }
  // Painting is finished before the image is written.
  p.end();
  if (!sheet.save(out, "PNG")) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}
