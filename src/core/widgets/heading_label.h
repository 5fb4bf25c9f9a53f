#pragma once

class QLabel;
class QString;
class QWidget;

// A heading, a total or the big figure of a tile: a label of `text` in `px` pixels and
// `weight` (a QFont::Weight). It keeps a plain label's other ways (one line, the text format
// read from the text), so it sets no more than the size and the weight; `name`, when given,
// is its object name.
QLabel* headingLabel(QWidget* parent, const QString& text, int px, int weight, const char* name = nullptr);
