#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The icons of the sheet frame, from the built-in icon font, at any size in any colour.
enum class SheetIcon {
  folder,
  folderOpen,
  noteAdd,
  ruler,
  save,
  saveAs,
  share,
  restore,
  history,
  close,
  document,
  place,
  bin,
  search,
  dropDown,
  back,
};

QPixmap sheetIconPixmap(SheetIcon icon, const QColor& color, int size, qreal dpr = 2.0);
QIcon sheetIcon(SheetIcon icon, const QColor& color, int size = 24);
