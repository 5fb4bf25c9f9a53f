#pragma once

#include <initializer_list>

class QLayout;
class QWidget;

// Empties `layout` for a rebuild: every item goes, nested layouts with all they hold. Each
// widget leaves the tree at once (hidden, unparented and unnamed, so no lookup, layout or
// paint sees the old rows any more) and is deleted on a later turn of the event loop, since
// the event being handled may be running in one of them (a button's own click). Widgets in
// `keep` are taken out of the layout only, for the caller to place again.
void clearLayout(QLayout* layout, std::initializer_list<QWidget*> keep = {});

// Shows at once what a rebuild put into the shown `root` and lays it out. Widgets added to a
// shown parent appear only on a later turn of the event loop; a click or key that arrives
// first finds no field where the user sees one, and the focus and the keys go to whatever
// lies below (the scroll area). Widgets hidden on purpose stay hidden.
void showRebuiltNow(QWidget* root);
