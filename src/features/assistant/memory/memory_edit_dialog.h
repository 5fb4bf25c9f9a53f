#pragma once

// Edits one remembered item's text: a field of 1 to 8 visible lines, at most 1000
// characters; answers the text on Save, nothing on Cancel.

#include "core/widgets/dialogs.h"

#include <QString>

class QPlainTextEdit;

class MemoryEditDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = QString;
  static constexpr int kMaxLength = 1000;
  explicit MemoryEditDialog(const QString& text, QWidget* context = nullptr);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void fitHeight();
  QPlainTextEdit* field_ = nullptr;
};
