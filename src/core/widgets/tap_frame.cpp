#include "core/widgets/tap_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>

TapFrame::TapFrame(QWidget* parent) : QFrame(parent) { setTappable(true); }

void TapFrame::setTappable(bool on) {
  tappable_ = on;
  setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void TapFrame::mousePressEvent(QMouseEvent* e) {
  // Taken, so that the release comes back here.
  if (tappable_ && isEnabled() && e->button() == Qt::LeftButton) {
    e->accept();
    return;
  }
  QFrame::mousePressEvent(e);
}

void TapFrame::mouseReleaseEvent(QMouseEvent* e) {
  if (tappable_ && isEnabled() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    emit clicked();
    return;
  }
  QFrame::mouseReleaseEvent(e);
}

void TapFrame::keyPressEvent(QKeyEvent* e) {
  if (tappable_ && isEnabled() &&
      (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    emit clicked();
    return;
  }
  QFrame::keyPressEvent(e);
}
