#pragma once

#include <QPushButton>

// A push button whose label stays on one line: cut with an ellipsis when the button is too
// narrow for it (the whole label is then its tooltip). Icon and label are drawn as one
// centred group in the reading order: the style sheet's own label layout leaves the text at
// the left edge, far from its icon, when the layout runs right to left.
class ElidedButton : public QPushButton {
  Q_OBJECT
 public:
  explicit ElidedButton(const QString& label = QString(), QWidget* parent = nullptr);
  void setLabel(const QString& label);
  const QString& label() const { return label_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void elide();
  QString label_;
};
