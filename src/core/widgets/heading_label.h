#pragma once

class QLabel;
class QString;
class QWidget;

// A heading, a total or the big figure of a tile: a label of `text` in `px` pixels and
// `weight` (a QFont::Weight), read as plain text (a heading may be a name a user chose). It
// keeps a plain label's other ways (one line), so it sets no more than the size, the weight
// and the format; `name`, when given, is its object name.
QLabel* headingLabel(QWidget* parent, const QString& text, int px, int weight, const char* name = nullptr);
