#include "features/shared/help/help_drawing.h"

#include "core/theme/app_theme.h"
#include "l10n/account_help_texts.h"
#include "l10n/report_export_texts.h"
#include "l10n/reports_texts.h"
#include "l10n/screen_help_texts.h"
#include "l10n/tally_rows_texts.h"
#include "core/l10n/localization_scope.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextOption>
#include <cmath>

namespace {

QColor A() { return QColor(0xF0, 0x64, 0x22); }

// The closed outline through the points, in order.
QPainterPath pathOf(std::initializer_list<QPointF> pts) {
  QPainterPath path;
  bool first = true;
  for (QPointF q : pts) {
    if (first) path.moveTo(q);
    else path.lineTo(q);
    first = false;
  }
  path.closeSubpath();
  return path;
}

// The drawing toolkit every drawing shares.
class Pen {
 public:
  Pen(QPainter& p, const HelpDrawing::Ink& ink) : p_(p), ink_(ink) {}

  QColor P() const { return ink_.scheme.primary; }
  QColor OP() const { return ColorScheme::or_(ink_.scheme.onPrimary, Qt::white); }
  QColor B() const { return ink_.scheme.surface; }
  QColor F() const { return ink_.scheme.onSurface; }
  QColor M() const { return ColorScheme::or_(ink_.scheme.onSurfaceVariant, ink_.scheme.onSurface); }
  QColor S2() const { return ColorScheme::or_(ink_.scheme.tertiary, ink_.scheme.secondary); }
  QColor W() const { return ink_.scheme.error; }
  const AppLocalizations& s() const { return *ink_.strings; }
  QPainter& painter() { return p_; }

  static QColor pct(const QColor& c, double percent) { return withOpacity(c, percent); }

  void line(QPointF a, QPointF b, const QColor& c, double w) {
    p_.setPen(stroke(c, w));
    p_.drawLine(a, b);
  }
  void strokePath(const QPainterPath& path, const QColor& c, double w) {
    p_.setBrush(Qt::NoBrush);
    p_.setPen(stroke(c, w));
    p_.drawPath(path);
  }
  void fillPath(const QPainterPath& path, const QColor& c) { p_.fillPath(path, c); }
  void fillRect(const QRectF& r, const QColor& c) { p_.fillRect(r, c); }
  void dot(QPointF c, double r, const QColor& color) {
    p_.setPen(Qt::NoPen);
    p_.setBrush(color);
    p_.drawEllipse(c, r, r);
  }
  void circle(QPointF c, double r, const QColor& color, double w) {
    p_.setBrush(Qt::NoBrush);
    p_.setPen(stroke(color, w));
    p_.drawEllipse(c, r, r);
  }
  void polygon(std::initializer_list<QPointF> pts, const QColor& fill, std::optional<QColor> outline = {},
               double w = 1) {
    const QPainterPath path = pathOf(pts);
    if (fill.isValid() && fill.alpha() > 0) p_.fillPath(path, fill);
    if (outline) strokePath(path, *outline, w);
  }
  void roundRect(const QRectF& r, double radius, std::optional<QColor> fill, std::optional<QColor> outline = {},
                 double w = 1) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    if (fill) p_.fillPath(path, *fill);
    if (outline) strokePath(path, *outline, w);
  }

  static Qt::LayoutDirection directionOf(const QString& text) {
    static const QRegularExpression rtl(QStringLiteral("[\\x{0590}-\\x{08FF}]"));
    return rtl.match(text).hasMatch() ? Qt::RightToLeft : Qt::LeftToRight;
  }

  // One line of text whose anchor point (fractions of its box) lies on `at`.
  void text(const QString& label, QPointF at, double size, QPointF anchor = {0, 0}, bool bold = false,
            std::optional<QColor> color = {}, double maxWidth = 140) {
    QFont f = ink_.base;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size * 4))));  // drawn at ¼ scale: fractional sizes
    f.setWeight(bold ? QFont::Bold : QFont::Medium);
    const QFontMetricsF m(f);
    const double quarter = 0.25;
    const QString shown = m.elidedText(label, Qt::ElideRight, maxWidth * 4);
    const double w = m.horizontalAdvance(shown) * quarter;
    const double h = size * 1.1;
    const QPointF topLeft(at.x() - anchor.x() * w, at.y() - anchor.y() * h);
    p_.save();
    p_.translate(topLeft);
    p_.scale(quarter, quarter);
    p_.setFont(f);
    p_.setPen(color.value_or(F()));
    QTextOption opt(Qt::AlignLeft | Qt::AlignVCenter);
    opt.setTextDirection(directionOf(shown));
    opt.setWrapMode(QTextOption::NoWrap);
    p_.drawText(QRectF(0, 0, w * 4 + 2, h * 4), shown, opt);
    p_.restore();
  }

  void chip(const QString& label, QPointF centre, const QColor& color, double size = 9) {
    QFont f = ink_.base;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size * 4))));
    f.setWeight(QFont::Bold);
    const double w = QFontMetricsF(f).horizontalAdvance(label) / 4 + 12;
    const double h = size * 1.1 + 8;
    const QRectF box(centre.x() - w / 2, centre.y() - h / 2, w, h);
    roundRect(box, 8, B());
    roundRect(box, 8, pct(color, 12), color, 1.0);
    text(label, centre, size, {0.5, 0.5}, true, color, 1e6);
  }

  void arrowHead(QPointF tip, QPointF direction, const QColor& color) {
    const double len = std::hypot(direction.x(), direction.y());
    if (len == 0) return;
    const QPointF d(direction.x() / len, direction.y() / len);
    const QPointF n(-d.y(), d.x());
    polygon({tip, tip - 6 * d + 2.5 * n, tip - 6 * d - 2.5 * n}, color);
  }

  void dashed(QPointF from, QPointF to, const QColor& color, double w) {
    const QPointF v = to - from;
    const double len = std::hypot(v.x(), v.y());
    if (len == 0) return;
    const QPointF u = v / len;
    p_.setPen(stroke(color, w));
    for (double s = 0; s < len; s += 7) p_.drawLine(from + u * s, from + u * std::min(s + 4, len));
  }

  void hatch(const QRectF& r) {
    fillRect(r, pct(M(), 10));
    // The 45° lines, one every 7 units, come as one tiled brush: drawn one by one they cost
    // the raster engine some 60 µs each at a guide's size.
    const double scale = std::max(0.1, p_.transform().m11());
    const int tile = std::max(2, static_cast<int>(std::lround(7 * scale)));
    QImage pattern(tile, tile, QImage::Format_ARGB32_Premultiplied);
    pattern.fill(Qt::transparent);
    {
      QPainter t(&pattern);
      t.setRenderHint(QPainter::Antialiasing);
      t.setPen(QPen(pct(M(), 35), 0.8 * scale, Qt::SolidLine, Qt::FlatCap));
      // The diagonal and its two wrapped neighbours, so the tiles join without a seam.
      for (int k = -1; k <= 1; ++k) t.drawLine(QPointF(k * tile, tile), QPointF(k * tile + tile, 0));
    }
    QBrush lines(pattern);
    // Tiles laid from the rectangle's bottom-left corner, in device pixels.
    const QPointF origin = p_.transform().map(r.bottomLeft());
    lines.setTransform(QTransform::fromTranslate(origin.x(), origin.y()));
    p_.save();
    const QRectF device = p_.transform().mapRect(r);
    p_.resetTransform();
    p_.fillRect(device, lines);
    p_.restore();
  }

  void axes(QPointF origin, double right, double top) {
    line(origin, QPointF(right, origin.y()), M(), 1.0);
    line(origin, QPointF(origin.x(), top), M(), 1.0);
  }

  void gridY(const QString& label, double y, double left, double right) {
    line(QPointF(left, y), QPointF(right, y), pct(M(), 18), 0.8);
    line(QPointF(left - 3, y), QPointF(left, y), M(), 1.0);
    text(label, QPointF(left - 5, y), 7, {1, 0.5}, false, M());
  }

  void tickX(const QString& label, double x, double y) {
    line(QPointF(x, y), QPointF(x, y + 3), M(), 1.0);
    text(label, QPointF(x, y + 5), 7, {0.5, 0}, false, M());
  }

 private:
  static QPen stroke(const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }
  QPainter& p_;
  const HelpDrawing::Ink& ink_;
};

// ---- the eleven drawings

void killSheet(Pen& k) {
  k.gridY(HelpDrawing::thousands(500), 110, 44, 304);
  k.gridY(HelpDrawing::thousands(1000), 70, 44, 304);
  k.gridY(HelpDrawing::thousands(1500), 30, 44, 304);
  k.axes({44, 150}, 304, 18);
  k.dashed({44, 31.6}, {304, 31.6}, k.W(), 1.2);
  k.text(QStringLiteral("MAASP 1,480 psi"), {304, 28.6}, 8, {1, 1}, true, k.W());
  QPainterPath schedule;
  schedule.moveTo(44, 66);
  QPointF at(44, 66);
  for (int i = 0; i < 10; ++i) {
    at += QPointF(16.6, 0);
    schedule.lineTo(at);
    at += QPointF(0, 3.44);
    schedule.lineTo(at);
  }
  schedule.lineTo(304, 100.4);
  QPainterPath area = schedule;
  area.lineTo(304, 150);
  area.lineTo(44, 150);
  area.closeSubpath();
  k.fillPath(area, Pen::pct(k.P(), 10));
  k.strokePath(schedule, k.P(), 2.0);
  k.dashed({210, 100.4}, {210, 150}, k.M(), 1.0);
  k.dot({44, 66}, 3, k.P());
  k.dot({210, 100.4}, 3, k.P());
  k.chip(QStringLiteral("ICP 1,050 psi"), {110, 112}, k.P());
  k.chip(QStringLiteral("FCP 620 psi"), {258, 86.4}, k.P());
  k.tickX(QStringLiteral("0"), 44, 150);
  k.tickX(QStringLiteral("1,450"), 210, 150);
  k.text(screenHelpTexts(k.s()).helpDrawBit(), {214, 116.4}, 7.5, {0, 0}, false, k.M());
  k.text(screenHelpTexts(k.s()).helpDrawStrokes() + QStringLiteral(" (stk)"), {304, 166}, 7.5, {1, 0}, false, k.M());
  k.text(QStringLiteral("psi"), {48, 14}, 7.5, {0, 0}, false, k.M());
}

void holeVolumes(Pen& k) {
  k.hatch(QRectF(QPointF(66, 16), QPointF(98, 166)));
  k.hatch(QRectF(QPointF(162, 16), QPointF(194, 166)));
  const QPainterPath hole = pathOf({{98, 16},
                                    {162, 16},
                                    {162, 96},
                                    {158, 116},
                                    {160, 140},
                                    {157, 166},
                                    {103, 166},
                                    {100, 140},
                                    {102, 116},
                                    {98, 96}});
  k.fillPath(hole, Pen::pct(k.S2(), 28));
  k.strokePath(hole, k.M(), 1.0);
  k.line({98, 16}, {98, 96}, k.F(), 2.5);
  k.line({162, 16}, {162, 96}, k.F(), 2.5);
  k.polygon({{98, 96}, {92, 96}, {98, 89}}, k.F());
  k.polygon({{162, 96}, {168, 96}, {162, 89}}, k.F());
  k.fillRect(QRectF(QPointF(122, 8), QPointF(138, 156)), Pen::pct(k.F(), 75));
  k.fillRect(QRectF(QPointF(125, 8), QPointF(135, 156)), Pen::pct(k.P(), 85));
  k.polygon({{118, 156}, {142, 156}, {136, 165}, {124, 165}}, k.F());
  k.line({62, 16}, {200, 16}, k.M(), 1.0);
  k.line({58, 16}, {58, 166}, k.M(), 1.0);
  const struct {
    double y;
    const char* label;
  } ticks[] = {{16, "0 ft"}, {96, "6,000 ft"}, {166, "9,800 ft"}};
  for (const auto& t : ticks) {
    k.line({55, t.y}, {61, t.y}, k.M(), 1.0);
    k.text(QString::fromLatin1(t.label), {52, t.y}, 7.5, {1, 0.5}, false, k.M());
  }
  k.line({130, 50}, {214, 42}, k.M(), 1.0);
  k.dot({130, 50}, 2, k.M());
  k.line({150, 120}, {214, 92}, k.M(), 1.0);
  k.dot({150, 120}, 2, k.M());
  k.chip(screenHelpTexts(k.s()).helpDrawString() + QStringLiteral(" 118 bbl"), {262, 42}, k.P());
  k.chip(screenHelpTexts(k.s()).helpDrawAnnulus() + QStringLiteral(" 412 bbl"), {262, 92}, k.S2());
  k.chip(screenHelpTexts(k.s()).helpDrawTotal() + QStringLiteral(" 530 bbl"), {262, 142}, k.F());
}

void tripSheet(Pen& k) {
  auto X = [](double stands) { return 40 + stands * 260 / 30; };
  auto Y = [](double bbl) { return 150 - bbl * 4; };
  for (int b : {10, 20, 30}) k.gridY(QString::number(b), Y(b), 40, 300);
  k.axes({40, 150}, 300, 20);
  for (int s : {0, 10, 20, 30}) k.tickX(QString::number(s), X(s), 150);
  k.dashed({40, 150}, {300, 54}, k.M(), 1.6);
  const double readings[] = {0.0, 4.1, 8.0, 12.1, 15.8, 19.9, 20.6};
  QPainterPath actual;
  for (int i = 0; i < 7; ++i) {
    const QPointF q(X(i * 5), Y(readings[i]));
    if (i == 0) actual.moveTo(q);
    else actual.lineTo(q);
  }
  k.strokePath(actual, k.P(), 2.2);
  for (int i = 0; i < 7; ++i) k.dot({X(i * 5), Y(readings[i])}, 2.6, k.P());
  k.circle({300, 67.6}, 7, k.W(), 1.6);
  k.dashed({300, 67.6}, {300, 54}, k.W(), 1.2);
  k.chip(QStringLiteral("\u22123.4 bbl"), {262, 118}, k.W());
  k.dashed({56, 46}, {74, 46}, k.M(), 1.6);
  k.text(screenHelpTexts(k.s()).helpDrawCalculated(), {78, 46}, 8, {0, 0.5}, false, k.M());
  k.line({56, 60}, {74, 60}, k.P(), 2.2);
  k.text(screenHelpTexts(k.s()).helpDrawActual(), {78, 60}, 8, {0, 0.5}, false, k.P());
  k.text(screenHelpTexts(k.s()).helpDrawStands(), {300, 166}, 8, {1, 0}, false, k.M());
  k.text(QStringLiteral("bbl"), {44, 14}, 7.5, {0, 0}, false, k.M());
}

void dataSheets(Pen& k, const ColorScheme& scheme) {
  QPainterPath wall;
  wall.addEllipse(QPointF(82, 94), 56, 56);
  k.fillPath(wall, Pen::pct(k.P(), 22));
  k.strokePath(wall, k.P(), 2.0);
  QPainterPath bore;
  bore.addEllipse(QPointF(82, 94), 47, 47);
  const QColor highest = ColorScheme::or_(scheme.surfaceContainerHighest, scheme.surface);
  const QColor boreFill = QColor::fromRgbF(highest.redF() + (k.F().redF() - highest.redF()) * 0.04,
                                           highest.greenF() + (k.F().greenF() - highest.greenF()) * 0.04,
                                           highest.blueF() + (k.F().blueF() - highest.blueF()) * 0.04);
  k.fillPath(bore, boreFill);
  k.strokePath(bore, k.P(), 1.2);
  k.dashed({82, 100}, {82, 135}, Pen::pct(k.M(), 60), 0.8);
  k.line({26, 26}, {138, 26}, k.F(), 1.0);
  k.arrowHead({26, 26}, {-1, 0}, k.F());
  k.arrowHead({138, 26}, {1, 0}, k.F());
  k.line({26, 22}, {26, 94}, k.F(), 1.0);
  k.line({138, 22}, {138, 94}, k.F(), 1.0);
  k.text(QStringLiteral("OD 5.000\""), {82, 24}, 8.5, {0.5, 1}, true);
  k.line({35, 94}, {129, 94}, k.F(), 1.0);
  k.arrowHead({35, 94}, {-1, 0}, k.F());
  k.arrowHead({129, 94}, {1, 0}, k.F());
  k.text(QStringLiteral("ID 4.276\""), {82, 91}, 8.5, {0.5, 1}, true);
  k.roundRect(QRectF(QPointF(160, 30), QPointF(308, 160)), 10, k.B(), Pen::pct(k.M(), 50), 1.0);
  k.text(QStringLiteral("5\" DP \u00B7 S-135"), {170, 40}, 10, {0, 0}, true, k.P());
  const struct {
    double y;
    QString label, value;
  } rows[] = {
      {66, tallyRowsTexts(k.s()).tlyColWeight(), QStringLiteral("19.5 lb/ft")},
      {98, reportsTexts(k.s()).exCapacity(), QStringLiteral("0.01776 bbl/ft")},
      {130, screenHelpTexts(k.s()).helpDrawDisplacement(), QStringLiteral("0.00652 bbl/ft")},
  };
  for (const auto& r : rows) {
    k.line({170, r.y - 6}, {298, r.y - 6}, Pen::pct(k.M(), 30), 1.0);
    k.text(r.label, {170, r.y}, 8, {0, 0}, false, k.M(), 128);
    k.text(r.value, {170, r.y + 11}, 9.5, {0, 0}, true);
  }
}

void mudPumps(Pen& k) {
  k.line({24, 30}, {24, 150}, k.F(), 1.4);
  k.line({24, 30}, {60, 30}, k.F(), 1.4);
  k.line({60, 30}, {60, 14}, k.P(), 2.0);
  k.polygon({{55, 18}, {60, 9}, {65, 18}}, k.P());
  const double f[] = {0.25, 0.7, 0.45};
  for (int c = 0; c < 3; ++c) {
    const double y = 42 + 40 * c;
    k.roundRect(QRectF(QPointF(30, y), QPointF(126, y + 26)), 4, Pen::pct(k.F(), 12), k.F(), 1.4);
    k.line({24, y + 13}, {30, y + 13}, k.F(), 1.4);
    const double p = 34 + 70 * f[c];
    k.fillRect(QRectF(QPointF(32, y + 2), QPointF(p, y + 24)), Pen::pct(k.S2(), 35));
    k.fillRect(QRectF(QPointF(p, y + 3), QPointF(p + 10, y + 23)), k.P());
    k.line({p + 10, y + 13}, {140, y + 13}, k.F(), 3.0);
  }
  k.roundRect(QRectF(QPointF(140, 36), QPointF(176, 154)), 8, Pen::pct(k.F(), 22), k.F(), 1.4);
  k.circle({158, 95}, 11, k.F(), 1.4);
  k.dot({158, 95}, 3, k.F());
  k.text(QStringLiteral("6.5\" \u00D7 12\""), {78, 158}, 8.5, {0.5, 0}, false, k.M());
  k.chip(QStringLiteral("120 SPM"), {246, 38}, k.F());
  k.chip(QStringLiteral("0.117 bbl/stk"), {246, 76}, k.P());
  k.chip(QStringLiteral("590 gpm"), {246, 114}, k.P());
  k.text(QStringLiteral("Eff. 95%"), {246, 140}, 8, {0.5, 0}, false, k.M());
}

void mudTanks(Pen& k) {
  const double fraction[] = {0.72, 0.45, 0.9};
  const char* volume[] = {"182 bbl", "114 bbl", "245 bbl"};
  for (int a = 0; a < 3; ++a) {
    const double left = 22 + 92 * a, right = left + 74, centre = left + 37;
    const QRectF tank(QPointF(left, 32), QPointF(right, 132));
    k.fillRect(tank, k.B());
    const double surface = 132 - 100 * fraction[a];
    k.fillRect(QRectF(QPointF(left, surface), QPointF(right, 132)), Pen::pct(A(), 45));
    k.line({left, surface}, {right, surface}, A(), 1.6);
    QPainterPath outline;
    outline.addRect(tank);
    k.strokePath(outline, k.F(), 1.6);
    for (double y : {112.0, 92.0, 72.0, 52.0}) k.line({right - 7, y}, {right, y}, k.M(), 1.0);
    k.text(QStringLiteral("T%1").arg(a + 1), {centre, 28}, 9, {0.5, 1}, true);
    k.text(QString::fromLatin1(volume[a]), {centre, 137}, 9, {0.5, 0}, true, k.P());
    if (a < 2) k.line({right, 122}, {right + 18, 122}, k.F(), 3.0);
  }
  k.chip(screenHelpTexts(k.s()).helpDrawTotal() + QStringLiteral(" 541 bbl"), {118, 164}, k.F());
  k.chip(QStringLiteral("9.6 ppg"), {222, 164}, k.F());
}

void formulas(Pen& k) {
  k.roundRect(QRectF(QPointF(24, 18), QPointF(296, 162)), 14, k.B(), Pen::pct(k.M(), 50), 1.0);
  k.text(QStringLiteral("Ph = 0.052 \u00D7 MW \u00D7 TVD"), {160, 46}, 15, {0.5, 0.5}, true, {}, 260);
  k.chip(QStringLiteral("MW  10.5 ppg"), {104, 88}, k.S2());
  k.chip(QStringLiteral("TVD  9,500 ft"), {216, 88}, k.S2());
  k.text(QStringLiteral("= 5,187 psi"), {160, 132}, 18, {0.5, 0.5}, true, k.P());
}

void converter(Pen& k) {
  const char* pairs[][2] = {{"1 bbl", "158.99 L"}, {"10 ppg", "1.198 SG"}, {"5,000 psi", "344.7 bar"}};
  for (int r = 0; r < 3; ++r) {
    const double y = 38 + 52 * r;
    k.chip(QString::fromLatin1(pairs[r][0]), {88, y}, k.P(), 12);
    k.chip(QString::fromLatin1(pairs[r][1]), {232, y}, k.S2(), 12);
    k.line({140, y - 4}, {180, y - 4}, k.M(), 1.6);
    k.line({174, y - 9}, {180, y - 4}, k.M(), 1.6);
    k.line({140, y + 4}, {180, y + 4}, k.M(), 1.6);
    k.line({146, y + 9}, {140, y + 4}, k.M(), 1.6);
  }
}

void zephyl(Pen& k) {
  QPainterPath cloud;
  cloud.addEllipse(QPointF(130, 56), 26, 26);
  cloud.addEllipse(QPointF(166, 44), 32, 32);
  cloud.addEllipse(QPointF(202, 58), 24, 24);
  cloud.addRoundedRect(QRectF(QPointF(110, 54), QPointF(222, 82)), 14, 14);
  cloud.setFillRule(Qt::WindingFill);
  k.fillPath(cloud.simplified(), Pen::pct(k.P(), 20));
  k.dot({166, 56}, 15, A());
  QPainterPath star;
  for (int i = 0; i < 8; ++i) {
    const double angle = (-90.0 + 45.0 * i) * M_PI / 180.0;
    const double r = i % 2 == 0 ? 9 : 3;
    const QPointF q(166 + r * std::cos(angle), 56 + r * std::sin(angle));
    if (i == 0) star.moveTo(q);
    else star.lineTo(q);
  }
  star.closeSubpath();
  k.fillPath(star, Qt::white);
  const struct {
    double x;
    const char* label;
    QColor color;
  } files[] = {
      {58, "XLSX", QColor(0x1E, 0x8E, 0x4E)},
      {128, "DOCX", QColor(0x2B, 0x6C, 0xD4)},
      {198, "PDF", QColor(0xD6, 0x45, 0x41)},
      {268, "JPG", k.S2()},
  };
  for (const auto& f : files) {
    const double x = f.x;
    k.dashed({x, 112}, {166, 82}, Pen::pct(k.M(), 70), 1.0);
    k.polygon({{x - 18, 112}, {x + 10, 112}, {x + 18, 120}, {x + 18, 160}, {x - 18, 160}}, k.B(), f.color, 1.4);
    k.roundRect(QRectF(QPointF(x - 15, 139.5), QPointF(x + 15, 152.5)), 3, f.color);
    k.text(QString::fromLatin1(f.label), {x, 146}, 7.5, {0.5, 0.5}, true, QColor(Qt::white));
    k.line({x - 12, 124}, {x + 12, 124}, Pen::pct(k.M(), 60), 1.4);
    k.line({x - 12, 131}, {x + 12, 131}, Pen::pct(k.M(), 60), 1.4);
  }
}

void tallies(Pen& k) {
  const struct {
    double top, bottom, width;
    QColor color;
  } parts[] = {
      {18, 58, 14, k.P()}, {58, 72, 20, A()}, {72, 104, 24, k.P()}, {104, 116, 24, k.S2()}, {116, 148, 24, k.P()},
  };
  for (int i = 0; i < 5; ++i) {
    const auto& c = parts[i];
    k.roundRect(QRectF(58 - c.width / 2, c.top, c.width, c.bottom - c.top), 2, Pen::pct(c.color, 80), k.F(), 0.8);
    if (i == 3) {
      k.fillRect(QRectF(QPointF(39, 106), QPointF(46, 114)), k.S2());
      k.fillRect(QRectF(QPointF(70, 106), QPointF(77, 114)), k.S2());
    }
  }
  k.polygon({{43, 148}, {73, 148}, {68, 162}, {48, 162}}, k.S2(), k.F(), 0.8);
  k.line({100, 18}, {100, 162}, k.M(), 1.0);
  k.arrowHead({100, 18}, {0, -1}, k.M());
  k.arrowHead({100, 162}, {0, 1}, k.M());
  k.chip(QStringLiteral("671.92 ft"), {100, 90}, k.P());
  k.roundRect(QRectF(QPointF(130, 18), QPointF(308, 34)), 4, Pen::pct(k.P(), 14));
  k.text(QStringLiteral("#"), {140, 26}, 7.5, {0, 0.5}, true, k.P(), 20);
  k.text(reportExportTexts(k.s()).exLength(), {210, 26}, 7.5, {1, 0.5}, true, k.P(), 60);
  k.text(tallyRowsTexts(k.s()).tlyColRunning(), {262, 26}, 7.5, {1, 0.5}, true, k.P(), 60);
  k.text(tallyRowsTexts(k.s()).tlyColStand(), {300, 26}, 7.5, {1, 0.5}, true, k.P(), 60);
  const char* rows[][4] = {{"1", "31.75", "31.75", "x"},   {"2", "31.53", "63.28", "xx"},
                           {"3", "31.61", "94.89", "1"},   {"4", "31.19", "126.08", "x"},
                           {"5", "31.46", "157.54", "xx"}, {"6", "31.21", "188.75", "2"}};
  for (int r = 0; r < 6; ++r) {
    const double y = 44 + 16 * r;
    if (r > 0) k.line({130, y - 8}, {308, y - 8}, Pen::pct(k.M(), 20), 0.8);
    const QString mark = QString::fromLatin1(rows[r][3]);
    const bool stand = mark != QLatin1String("x") && mark != QLatin1String("xx");
    k.text(QString::fromLatin1(rows[r][0]), {140, y}, 8, {0, 0.5}, false, {}, 20);
    k.text(QString::fromLatin1(rows[r][1]), {210, y}, 8, {1, 0.5}, false, {}, 60);
    k.text(QString::fromLatin1(rows[r][2]), {262, y}, 8, {1, 0.5}, true, {}, 60);
    k.text(mark, {300, y}, 8, {1, 0.5}, stand, stand ? A() : k.F(), 60);
  }
  k.chip(QStringLiteral("75 JTS \u00B7 25 STDS \u00B7 2,358.86 ft"), {219, 152}, k.P(), 8);
}

void academy(Pen& k) {
  auto pin = [&](QPointF at, const char* n) {
    k.dot(at, 8, k.P());
    k.text(QString::fromLatin1(n), at, 8, {0.5, 0.5}, true, k.OP());
  };
  k.line({52, 150}, {78, 20}, k.F(), 1.2);
  k.line({104, 150}, {78, 20}, k.F(), 1.2);
  for (double y : {50.0, 80.0, 110.0}) {
    const double h = 26 * (y - 20) / 130;
    k.line({78 - h, y}, {78 + h, y}, k.F(), 1.2);
  }
  k.roundRect(QRectF(QPointF(70, 14), QPointF(86, 22)), 0, A());
  k.roundRect(QRectF(QPointF(36, 150), QPointF(120, 164)), 0, Pen::pct(k.P(), 25), k.F(), 1.2);
  k.line({20, 164}, {140, 164}, k.F(), 1.2);
  pin({78, 10}, "1");
  pin({98, 80}, "2");
  pin({128, 157}, "3");
  k.roundRect(QRectF(QPointF(178, 26), QPointF(302, 138)), 8, Pen::pct(k.S2(), 14), k.S2(), 1.2);
  k.polygon({{178, 120}, {214, 88}, {240, 108}, {262, 92}, {302, 124}, {302, 138}, {178, 138}}, Pen::pct(k.S2(), 35));
  pin({232, 46}, "1");
  pin({258, 76}, "2");
  pin({212, 118}, "3");
  k.chip(accountHelpTexts(k.s()).acadDrawing(), {132, 34}, k.P());
  k.chip(accountHelpTexts(k.s()).acadPhoto(), {240, 152}, k.S2());
}

}  // namespace

QString HelpDrawing::thousands(double value) {
  QString digits = QString::number(static_cast<long long>(std::llround(std::isfinite(value) ? value : 0)));
  const bool negative = digits.startsWith(u'-');
  if (negative) digits.remove(0, 1);
  if (digits.size() >= 4) digits.insert(digits.size() - 3, u',');
  return negative ? QStringLiteral("-") + digits : digits;
}

void HelpDrawing::paint(QPainter& p, QSizeF size, ScreenHelpTopic topic, const Ink& ink) {
  if (size.width() <= 0 || size.height() <= 0 || !ink.strings) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The rounded panel is filled rather than clipped to: no element reaches its corners, and a
  // clip path under the drawing's scale would make every stroke cost many times more.
  QPainterPath panel;
  panel.addRoundedRect(QRectF(QPointF(0, 0), size), 10, 10);
  p.fillPath(panel, ColorScheme::or_(ink.scheme.surfaceContainerLow, ink.scheme.surface));
  p.scale(size.width() / 320.0, size.height() / 180.0);
  Pen k(p, ink);
  switch (topic) {
    case ScreenHelpTopic::killSheet: killSheet(k); break;
    case ScreenHelpTopic::holeVolumes: holeVolumes(k); break;
    case ScreenHelpTopic::tripSheet: tripSheet(k); break;
    case ScreenHelpTopic::dataSheets: dataSheets(k, ink.scheme); break;
    case ScreenHelpTopic::mudPumps: mudPumps(k); break;
    case ScreenHelpTopic::mudTanks: mudTanks(k); break;
    case ScreenHelpTopic::formulas: formulas(k); break;
    case ScreenHelpTopic::converter: converter(k); break;
    case ScreenHelpTopic::zephyl: zephyl(k); break;
    case ScreenHelpTopic::tallies: tallies(k); break;
    case ScreenHelpTopic::academy: academy(k); break;
  }
  p.restore();
}

HelpDrawing::HelpDrawing(ScreenHelpTopic topic, QWidget* parent) : QWidget(parent), topic_(topic) {
  setObjectName(QStringLiteral("help_drawing"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(screenHelpTexts(l10n::stringsFor(this)).helpExampleCaption());
}

HelpDrawing::Ink HelpDrawing::currentInk() const {
  QFont base = font();
  return Ink{schemeInForce(), &l10n::stringsFor(this), base};
}

void HelpDrawing::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange)
    setAccessibleName(screenHelpTexts(l10n::stringsFor(this)).helpExampleCaption());
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange || e->type() == QEvent::FontChange ||
      e->type() == QEvent::StyleChange)
    update();
  QWidget::changeEvent(e);
}

void HelpDrawing::paintEvent(QPaintEvent*) {
  const Ink ink = currentInk();
  const qreal dpr = devicePixelRatioF();
  const QSize want = size() * dpr;
  // The picture is static: painted again only for another size, theme, language or font.
  if (cache_.size() != want || !cachedInk_ || shouldRepaint(topic_, *cachedInk_, topic_, ink)) {
    cache_ = QPixmap(want);
    cache_.setDevicePixelRatio(dpr);
    cache_.fill(Qt::transparent);
    QPainter c(&cache_);
    paint(c, QSizeF(size()), topic_, ink);
    cachedInk_ = ink;
  }
  QPainter p(this);
  p.drawPixmap(0, 0, cache_);
}
