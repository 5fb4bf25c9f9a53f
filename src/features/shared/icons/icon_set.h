#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QAbstractButton;
class QLabel;
class QPainter;

// The app's one icon set, by name: a glyph of the built-in Material icon font ("delete",
// "water_drop"), or one of the trade's own drawings the font has none of ("drill_bit",
// "stabiliser"). A name neither holds draws nothing. Every family's icons come from here, so
// the screens share one look and a glyph is drawn in one place.
namespace icons {

QPixmap pixmap(const char* name, const QColor& color, int size, qreal dpr = 2.0);
QIcon icon(const char* name, const QColor& color, int size = 24);
// Paints the icon into `box` on a painter that is already set up (boards and tables paint
// their icons this way, at any zoom).
void paint(QPainter& p, const char* name, const QRectF& box, const QColor& color);

// Puts the icon on `button` (its pixmap on `label`) in `color`. A scheme colour is followed:
// a theme change while the widget lives draws the icon again in the new theme's colour of the
// same name, so an open screen's icons do not keep the old theme's ink.
void setIcon(QAbstractButton* button, const char* name, const QColor& color, int size);
void setPixmap(QLabel* label, const char* name, const QColor& color, int size);

}  // namespace icons
