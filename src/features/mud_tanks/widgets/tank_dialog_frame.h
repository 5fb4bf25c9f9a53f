#pragma once

#include "core/theme/color_scheme.h"
#include "core/widgets/dialogs.h"

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The frame of the tank dialogs: a header that stays, content that scrolls when it is taller
// than the window allows, and a row of actions at the end.
class TankDialogFrame : public DialogBody {
  Q_OBJECT
 public:
  // A frame whose content does not scroll leaves scrolling to the content (a long list).
  explicit TankDialogFrame(int maxWidth, bool scrolls = true, QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  // The parts of a dialog, styled alike.
  static QLabel* titleLabel(const QString& text, QWidget* parent);
  static QLabel* headingLabel(const QString& text, QWidget* parent);
  static QLabel* hintLabel(const QString& text, QWidget* parent);
  // `field` under its label (the label's buddy), in a box of `parent`; `labelOut` gets the
  // label for a dialog that renames it later.
  static QWidget* labelled(QWidget* parent, const QString& label, QWidget* field, QLabel** labelOut = nullptr);
  // A rounded box in `fill` with `ink` text.
  static QString boxStyle(const char* objectName, const QColor& fill, const QColor& border = QColor());

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  QVBoxLayout* header() const { return header_; }
  QVBoxLayout* body() const { return body_; }
  QWidget* content() const { return content_; }
  QHBoxLayout* actions() const { return actions_; }
  // Asks the dialog's host to place it again after its content changed height.
  void relayout();
  // A button at the end of the actions row; the primary one is filled, the others flat.
  QPushButton* addAction(const QString& text, const QString& objectName, bool primary);

 private:
  QVBoxLayout* header_;
  QScrollArea* scroll_;
  QWidget* content_;
  QVBoxLayout* body_;
  QHBoxLayout* actions_;
};

// The dialogs' texts are English: each label keeps its text left to right but stands at the
// start side of the view, right in a right-to-left layout. Centred labels stay centred.
void alignLabelsToStart(QWidget* root);

// Colours of the tank dialogs, from the scheme in force.
namespace tankcolors {
QColor ink(const ColorScheme& cs);     // body text
QColor dimmed(const ColorScheme& cs);  // secondary text
QColor error(const ColorScheme& cs);
QColor outline(const ColorScheme& cs);
}  // namespace tankcolors
