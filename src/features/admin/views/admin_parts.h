#pragma once

class QVBoxLayout;
class QWidget;

namespace admin {

// A scrolling page with a centred column at most `width` wide, added to `into`; the
// column's layout. The console's tabs and pages all stand this way.
QVBoxLayout* scrollColumn(QVBoxLayout* into, QWidget* owner, int width, int top, int spacing);
// `w` in the middle of the column, a little above its centre.
void centred(QVBoxLayout* column, QWidget* w);

}  // namespace admin
