#pragma once

#include "core/widgets/dialogs.h"

#include <QString>

class QLineEdit;

// The dialog in which the user names an item type of their own ("Other"): one text field
// with the focus, Cancel (nothing) and Add (the text as typed, not trimmed). The custom
// form is the annulus's, with its example label.
class TypeNameDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = QString;
  enum class Form { plain, custom };
  explicit TypeNameDialog(Form form, QWidget* context = nullptr);
  QLineEdit* field() const { return field_; }

 private:
  QLineEdit* field_;
};
