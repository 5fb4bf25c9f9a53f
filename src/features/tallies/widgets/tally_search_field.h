#pragma once

// The search field of the tally screens, panels and pickers: a clear button and the search
// glyph at its leading edge.

#include <QString>

class QColor;
class QLineEdit;
class QWidget;

// The glyph is drawn in `glyph` at `glyphSize` pixels; an empty placeholder shows none.
QLineEdit* tallySearchField(QWidget* parent, const QString& name, const QColor& glyph, int glyphSize = 24,
                            const QString& placeholder = {});
