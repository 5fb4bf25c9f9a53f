#pragma once

// The scrolling body of the files screens and sheets: a frameless scroll area whose content
// widget follows its width, and the column laid out in that content.

#include <QMargins>

class QScrollArea;
class QVBoxLayout;
class QWidget;

struct ScrollColumn {
  QScrollArea* area;
  QWidget* content;
  QVBoxLayout* column;
};

// The caller adds `area` to its own layout. A spacing of -1 keeps the style's.
ScrollColumn scrollColumn(QWidget* parent, const QMargins& margins, int spacing = -1);
