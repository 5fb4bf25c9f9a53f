#pragma once

#include <QFrame>

// A frame that acts as one button: a click (or Space/Enter while focused) on it emits
// clicked(); while it has no receiver of clicked() it is a plain frame.
class TapFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TapFrame(QWidget* parent = nullptr);
  void setTappable(bool on);
  bool isTappable() const { return tappable_; }

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool tappable_ = true;
};
