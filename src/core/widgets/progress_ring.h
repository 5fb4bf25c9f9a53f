#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A small ring that turns while work runs (20 by 20 unless resized; `stroke` wide).
class ProgressRing : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressRing(QWidget* parent = nullptr, int size = 20, qreal stroke = 2);
  void setColor(const QColor& c) {
    color_ = c;
    update();
  }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QColor color_;
  int size_;
  qreal stroke_;
  int angle_ = 0;
  QTimer* timer_ = nullptr;
};
