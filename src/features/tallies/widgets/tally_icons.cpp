#include "features/tallies/widgets/tally_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// Draws the glyph on a 24 x 24 grid with the pen and brush already set up.
void draw(QPainter& p, TallyGlyph g, const QColor& c) {
  const QPen line(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(line);
  p.setBrush(Qt::NoBrush);
  auto fill = [&] {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
  };
  auto l = [&](double x1, double y1, double x2, double y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); };
  switch (g) {
    case TallyGlyph::tool: {  // a spanner
      QPainterPath s;
      s.moveTo(14.5, 4);
      s.arcTo(QRectF(12.5, 3, 8, 8), 150, -300);
      s.lineTo(6, 19);
      p.drawPath(s);
      p.drawEllipse(QRectF(4.2, 17.2, 3.6, 3.6));
      break;
    }
    case TallyGlyph::stream:  // stacked joints
      for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(4, 4.5 + i * 5.5, 16, 3.6), 1, 1);
      break;
    case TallyGlyph::columns:
      for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(4 + i * 5.6, 4, 4.2, 16), 1, 1);
      break;
    case TallyGlyph::tree:
      p.drawRoundedRect(QRectF(9, 3, 6, 4.5), 1, 1);
      p.drawRoundedRect(QRectF(3, 16.5, 6, 4.5), 1, 1);
      p.drawRoundedRect(QRectF(15, 16.5, 6, 4.5), 1, 1);
      l(12, 7.5, 12, 12);
      l(6, 12, 18, 12);
      l(6, 12, 6, 16.5);
      l(18, 12, 18, 16.5);
      break;
    case TallyGlyph::box:
      p.drawRect(QRectF(4, 8, 16, 12));
      p.drawRect(QRectF(3, 4, 18, 4));
      l(10, 12, 14, 12);
      break;
    case TallyGlyph::arrowDown:
      l(12, 4, 12, 19);
      l(12, 19, 6.5, 13.5);
      l(12, 19, 17.5, 13.5);
      break;
    case TallyGlyph::folder: {
      QPainterPath f;
      f.moveTo(3, 19);
      f.lineTo(3, 5);
      f.lineTo(9.5, 5);
      f.lineTo(11.5, 7.5);
      f.lineTo(19, 7.5);
      f.lineTo(19, 10);
      f.moveTo(3, 19);
      f.lineTo(6, 10.5);
      f.lineTo(22, 10.5);
      f.lineTo(19, 19);
      f.closeSubpath();
      p.drawPath(f);
      break;
    }
    case TallyGlyph::library:
      p.drawRect(QRectF(7, 3, 14, 14));
      l(3.5, 7, 3.5, 20.5);
      l(3.5, 20.5, 17, 20.5);
      l(10.5, 7.5, 17.5, 7.5);
      l(10.5, 11, 17.5, 11);
      break;
    case TallyGlyph::checkCircle:
    case TallyGlyph::verified:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      l(7.8, 12.3, 10.8, 15.2);
      l(10.8, 15.2, 16.5, 9);
      if (g == TallyGlyph::verified) {
        p.setPen(QPen(c, 1.2));
        p.drawEllipse(QRectF(1, 1, 22, 22));
      }
      break;
    case TallyGlyph::block:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      l(6.2, 17.8, 17.8, 6.2);
      break;
    case TallyGlyph::warning: {
      QPainterPath t;
      t.moveTo(12, 3);
      t.lineTo(22, 20.5);
      t.lineTo(2, 20.5);
      t.closeSubpath();
      p.drawPath(t);
      l(12, 9.5, 12, 14.5);
      fill();
      p.drawEllipse(QPointF(12, 17.4), 1.2, 1.2);
      break;
    }
    case TallyGlyph::edit: {
      QPainterPath e;
      e.moveTo(4, 20);
      e.lineTo(5, 15.5);
      e.lineTo(15.5, 5);
      e.lineTo(19, 8.5);
      e.lineTo(8.5, 19);
      e.closeSubpath();
      p.drawPath(e);
      l(13, 7.5, 16.5, 11);
      break;
    }
    case TallyGlyph::drop: {
      QPainterPath d;
      d.moveTo(12, 3);
      d.cubicTo(16, 9, 18.5, 11.5, 18.5, 14.5);
      d.arcTo(QRectF(5.5, 8, 13, 13), 0, -180);
      d.cubicTo(5.5, 11.5, 8, 9, 12, 3);
      p.drawPath(d);
      break;
    }
    case TallyGlyph::flag:
      l(5, 21, 5, 3.5);
      {
        QPainterPath f;
        f.moveTo(5, 4);
        f.lineTo(19, 4);
        f.lineTo(16, 8.5);
        f.lineTo(19, 13);
        f.lineTo(5, 13);
        p.drawPath(f);
      }
      break;
    case TallyGlyph::add:
      l(12, 5, 12, 19);
      l(5, 12, 19, 12);
      break;
    case TallyGlyph::remove:
      l(5, 12, 19, 12);
      break;
    case TallyGlyph::trash:
      l(4, 6.5, 20, 6.5);
      p.drawRect(QRectF(6.5, 6.5, 11, 14));
      l(9.5, 3.5, 14.5, 3.5);
      l(10.2, 10, 10.2, 17);
      l(13.8, 10, 13.8, 17);
      break;
    case TallyGlyph::dragHandle:
      fill();
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) p.drawEllipse(QPointF(9 + j * 6, 6 + i * 6), 1.8, 1.8);
      break;
    case TallyGlyph::search:
      p.drawEllipse(QRectF(4, 4, 11, 11));
      l(13.5, 13.5, 20, 20);
      break;
    case TallyGlyph::expand:
      l(4, 10, 4, 4);
      l(4, 4, 10, 4);
      l(20, 14, 20, 20);
      l(20, 20, 14, 20);
      l(4, 4, 10, 10);
      l(20, 20, 14, 14);
      break;
    case TallyGlyph::shrink:
      l(10, 4, 10, 10);
      l(10, 10, 4, 10);
      l(14, 20, 14, 14);
      l(14, 14, 20, 14);
      l(4, 4, 10, 10);
      l(20, 20, 14, 14);
      break;
    case TallyGlyph::close:
      l(6, 6, 18, 18);
      l(18, 6, 6, 18);
      break;
    case TallyGlyph::copy:
      p.drawRoundedRect(QRectF(8, 8, 12, 13), 1.5, 1.5);
      l(5, 16, 5, 4);
      l(5, 4, 15, 4);
      break;
    case TallyGlyph::selectAll:
      p.setPen(QPen(c, 1.6, Qt::DashLine));
      p.drawRect(QRectF(3.5, 3.5, 17, 17));
      p.setPen(line);
      p.drawRect(QRectF(8, 8, 8, 8));
      break;
    case TallyGlyph::enter:
      l(19, 5, 19, 13);
      l(19, 13, 6, 13);
      l(6, 13, 10, 9);
      l(6, 13, 10, 17);
      break;
    case TallyGlyph::download:
      l(12, 4, 12, 15);
      l(12, 15, 7.5, 10.5);
      l(12, 15, 16.5, 10.5);
      l(5, 19.5, 19, 19.5);
      break;
    case TallyGlyph::more:
      fill();
      for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(12, 6 + i * 6), 1.9, 1.9);
      break;
    case TallyGlyph::ruler:
      p.drawRoundedRect(QRectF(2.5, 7.5, 19, 9), 1.5, 1.5);
      for (int i = 0; i < 5; ++i) {
        const double x = 5.5 + i * 3.3;
        l(x, 7.5, x, i % 2 ? 10.5 : 12);
      }
      break;
    case TallyGlyph::pin:
      p.drawEllipse(QRectF(8, 4, 8, 8));
      l(12, 12, 12, 21);
      break;
    case TallyGlyph::chevron:
      l(9, 5.5, 15.5, 12);
      l(15.5, 12, 9, 18.5);
      break;
    case TallyGlyph::moveUp:
    case TallyGlyph::moveDown: {
      const bool up = g == TallyGlyph::moveUp;
      const double tip = up ? 4 : 20, back = up ? 10 : 14, end = up ? 15 : 9;
      l(12, tip, 12, end);
      l(12, tip, 7, back);
      l(12, tip, 17, back);
      l(6, up ? 20 : 4, 18, up ? 20 : 4);
      break;
    }
    case TallyGlyph::bit: {  // a cog
      p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
      for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        l(12 + 6 * std::cos(a), 12 + 6 * std::sin(a), 12 + 9 * std::cos(a), 12 + 9 * std::sin(a));
      }
      break;
    }
    case TallyGlyph::bolt: {
      QPainterPath b;
      b.moveTo(13.5, 2.5);
      b.lineTo(5.5, 13.5);
      b.lineTo(11.5, 13.5);
      b.lineTo(10.5, 21.5);
      b.lineTo(18.5, 10.5);
      b.lineTo(12.5, 10.5);
      b.closeSubpath();
      p.drawPath(b);
      break;
    }
    case TallyGlyph::compass:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      {
        QPainterPath n;
        n.moveTo(15.5, 8.5);
        n.lineTo(13.2, 13.2);
        n.lineTo(8.5, 15.5);
        n.lineTo(10.8, 10.8);
        n.closeSubpath();
        p.drawPath(n);
      }
      break;
    case TallyGlyph::rotate: {
      QPainterPath r;
      r.arcMoveTo(QRectF(4, 4, 16, 16), 90);
      r.arcTo(QRectF(4, 4, 16, 16), 90, -270);
      p.drawPath(r);
      l(12, 4, 8.5, 1.5);
      l(12, 4, 8.5, 6.8);
      break;
    }
    case TallyGlyph::stabiliser:
      p.drawRect(QRectF(9, 3, 6, 18));
      p.drawRect(QRectF(4.5, 8, 4.5, 8));
      p.drawRect(QRectF(15, 8, 4.5, 8));
      break;
    case TallyGlyph::weight:
      p.drawRoundedRect(QRectF(3, 8, 4, 8), 1, 1);
      p.drawRoundedRect(QRectF(17, 8, 4, 8), 1, 1);
      l(7, 12, 17, 12);
      break;
    case TallyGlyph::swap:
      l(8, 4, 8, 19);
      l(8, 4, 4.5, 7.5);
      l(8, 4, 11.5, 7.5);
      l(16, 20, 16, 5);
      l(16, 20, 12.5, 16.5);
      l(16, 20, 19.5, 16.5);
      break;
    case TallyGlyph::hook: {
      QPainterPath h;
      h.moveTo(15, 3);
      h.lineTo(15, 14);
      h.arcTo(QRectF(6, 9.5, 9, 10), 0, -180);
      h.lineTo(6, 12.5);
      p.drawPath(h);
      l(6, 12.5, 8.5, 15);
      break;
    }
    case TallyGlyph::anchor: {
      p.drawEllipse(QRectF(10, 2.5, 4, 4));
      l(12, 6.5, 12, 20.5);
      l(8, 9.5, 16, 9.5);
      QPainterPath a;
      a.moveTo(4.5, 13.5);
      a.arcTo(QRectF(4.5, 6, 15, 14.5), 180, 180);
      p.drawPath(a);
      break;
    }
    case TallyGlyph::category:
      p.drawEllipse(QRectF(13.5, 13.5, 7, 7));
      p.drawRect(QRectF(3.5, 13.5, 7, 7));
      {
        QPainterPath t;
        t.moveTo(12, 3);
        t.lineTo(17, 11);
        t.lineTo(7, 11);
        t.closeSubpath();
        p.drawPath(t);
      }
      break;
    case TallyGlyph::shortText:
      l(4, 9, 20, 9);
      l(4, 15, 14, 15);
      break;
    case TallyGlyph::alignBottom:
      l(4, 20.5, 20, 20.5);
      l(12, 3.5, 12, 16);
      l(12, 16, 8, 12);
      l(12, 16, 16, 12);
      break;
    case TallyGlyph::check:
      l(5, 12.5, 9.5, 17);
      l(9.5, 17, 19, 7);
      break;
    case TallyGlyph::checkBox:
      fill();
      p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2.5, 2.5);
      p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      l(7.5, 12.3, 10.5, 15.3);
      l(10.5, 15.3, 16.5, 9);
      break;
    case TallyGlyph::checkBoxEmpty:
      p.drawRoundedRect(QRectF(4, 4, 16, 16), 2.5, 2.5);
      break;
    case TallyGlyph::expandMore:
      l(6, 9.5, 12, 15.5);
      l(12, 15.5, 18, 9.5);
      break;
    case TallyGlyph::expandLess:
      l(6, 14.5, 12, 8.5);
      l(12, 8.5, 18, 14.5);
      break;
    case TallyGlyph::tune:  // three sliders: the settings
      for (const auto& [y, knob] : {std::pair{6.0, 15.0}, std::pair{12.0, 8.0}, std::pair{18.0, 13.0}}) {
        l(3.5, y, knob - 2.2, y);
        l(knob + 2.2, y, 20.5, y);
        p.drawEllipse(QPointF(knob, y), 2.2, 2.2);
      }
      break;
  }
}

}  // namespace

void paintTallyGlyph(QPainter& p, TallyGlyph glyph, const QColor& color, QPointF at, qreal size) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(at);
  p.scale(size / 24.0, size / 24.0);
  draw(p, glyph, color);
  p.restore();
}

QPixmap tallyPixmap(TallyGlyph glyph, const QColor& color, int size, qreal dpr) {
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  paintTallyGlyph(p, glyph, color, QPointF(0, 0), size);
  return pm;
}

QIcon tallyIcon(TallyGlyph glyph, const QColor& color, int size) {
  QIcon icon;
  icon.addPixmap(tallyPixmap(glyph, color, size, 1.0));
  icon.addPixmap(tallyPixmap(glyph, color, size, 2.0));
  return icon;
}
