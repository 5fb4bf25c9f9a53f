#pragma once

class DialogBody;
class QLineEdit;
class QString;
class QVBoxLayout;
class QWidget;

namespace admin {

// A scrolling page with a centred column at most `width` wide, added to `into`; the
// column's layout. The console's tabs and pages all stand this way.
QVBoxLayout* scrollColumn(QVBoxLayout* into, QWidget* owner, int width, int top, int spacing);
// `w` in the middle of the column, a little above its centre.
void centred(QVBoxLayout* column, QWidget* w);
// Cancel and Save at the end of a one-entry dialog's column ("<name>_cancel",
// "<name>_save"): Cancel dismisses the dialog, Save answers the text of `field` as typed.
// The field takes the focus.
void addCancelSave(QVBoxLayout* column, DialogBody* dialog, const QString& name, QLineEdit* field);

}  // namespace admin
