#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The line icons of the tank dialogs, drawn in the colour given.
enum class TankIcon {
  addCircle,  // fill
  truck,      // received
  arrowUp,    // pump
  swap,       // transfer
  bin,        // dump, delete
  replyAll,   // backload
  flask,      // mud properties
  notePencil, // tank updated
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
};

QIcon tankIcon(TankIcon icon, const QColor& color, int size = 24);
QPixmap tankPixmap(TankIcon icon, const QColor& color, int size = 24);
