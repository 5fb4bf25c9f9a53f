#include "core/widgets/progress_ring.h"

#include <QPainter>
#include <QTimer>

ProgressRing::ProgressRing(QWidget* parent, int size, qreal stroke)
    : QWidget(parent), size_(size), stroke_(stroke), timer_(new QTimer(this)) {
  setFixedSize(size, size);
  timer_->setInterval(30);
  connect(timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 12) % 360;
    update();
  });
}

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(
      QPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText), stroke_, Qt::SolidLine, Qt::RoundCap));
  const qreal m = stroke_ / 2 + 1;
  p.drawArc(QRectF(m, m, width() - 2 * m, height() - 2 * m), -angle_ * 16, 270 * 16);
}

void ProgressRing::showEvent(QShowEvent*) { timer_->start(); }
void ProgressRing::hideEvent(QHideEvent*) { timer_->stop(); }
