#pragma once

#include <QPushButton>

// A push button whose label stays on one line: cut with an ellipsis when the button is too
// narrow for it (the whole label is then its tooltip).
class ElidedButton : public QPushButton {
  Q_OBJECT
 public:
  explicit ElidedButton(const QString& label = QString(), QWidget* parent = nullptr);
  void setLabel(const QString& label);
  const QString& label() const { return label_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void elide();
  QString label_;
};
