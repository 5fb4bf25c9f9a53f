#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

// The icons of the tank screens and dialogs, from the app's icon set, in the colour given.
enum class TankIcon {
  addCircle,   // fill
  truck,       // received
  arrowUp,     // pump
  swap,        // transfer
  bin,         // dump, delete
  replyAll,    // backload
  flask,       // mud properties
  notePencil,  // tank updated
  history,
  sweep,
  inbox,
  warning,
  checkCircle,
  listCheck,
  listMinus,
  save,
  edit,
  add,
  close,
  eye,
  tune,
  drop,
  rotate,  // agitator
  grid,
  board,
  fullscreen,
  help,
  gear,
  linkOff,
  zoomIn,
  zoomOut,
  restore,
  square,    // rectangular tank
  columns,   // vertical silo
  carousel,  // horizontal silo
  lightbulb,
  ruler,
  setSquare,
  label,
  appsSettings,
  editNote,
  chevronUp,
  chevronDown,
  chevronForward,
  checkBox,
  arrowBack,
  resizeDiagonal,
};

QIcon tankIcon(TankIcon icon, const QColor& color, int size = 24);
QPixmap tankPixmap(TankIcon icon, const QColor& color, int size = 24);
// Draws the icon into `box` on a painter that is already set up (the tank board paints
// its cards' icons this way, at any zoom).
void paintTankIcon(QPainter& p, TankIcon icon, const QRectF& box, const QColor& color);
