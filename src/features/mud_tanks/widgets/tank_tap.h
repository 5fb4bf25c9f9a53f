#pragma once

// A tank screen's widget that answers a left click released over it (a card, an action, a
// band): the hand cursor, and the tap handed to a function.

#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <utility>

template <class Base = QWidget>
class TankTap : public Base {
 public:
  TankTap(std::function<void()> onTap, QWidget* parent) : Base(parent), onTap_(std::move(onTap)) {
    this->setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && this->rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};
