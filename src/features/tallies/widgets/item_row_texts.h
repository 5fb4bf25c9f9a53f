#pragma once

// The texts of a joint's row in a list beside the tally (the saved tallies' rows, the spare
// and laid-down joints): the first line over the joint's serial and remarks, when it has
// either, each cut to the width the list gives them.

#include <QString>

class QVBoxLayout;
class QWidget;
struct ColorScheme;
struct StringItem;

// The labels are children of `line` named `<prefix>-line` and `<prefix>-sub`.
QVBoxLayout* itemRowTexts(QWidget* line, const QString& prefix, const QString& first, const StringItem& item, int width,
                          const ColorScheme& cs);
