#include "features/mud_tanks/widgets/board_transform.h"

#include <algorithm>
#include <cmath>

BoardTransform::Matrix BoardTransform::identity() {
  Matrix m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

BoardTransform::Matrix BoardTransform::scaledThenTranslated(double s, double tx, double ty) {
  Matrix m = identity();
  m[0] = m[5] = m[10] = s;
  m[12] = s * tx;
  m[13] = s * ty;
  return m;
}

BoardTransform::BoardTransform(QObject* parent) : ChangeNotifier(parent), m_(identity()) {}

void BoardTransform::setValue(const Matrix& m) {
  for (double v : m)
    if (!std::isfinite(v)) return;  // a matrix that is no number would blank the board
  if (m == m_) return;
  m_ = m;
  notifyChanged();
}

double BoardTransform::scale() const {
  const double sx = std::hypot(m_[0], m_[1], m_[2]);
  const double sy = std::hypot(m_[4], m_[5], m_[6]);
  const double sz = std::hypot(m_[8], m_[9], m_[10]);
  return std::max({sx, sy, sz});
}

QPointF BoardTransform::map(const QPointF& c) const {
  return {m_[0] * c.x() + m_[4] * c.y() + m_[12], m_[1] * c.x() + m_[5] * c.y() + m_[13]};
}

QRectF BoardTransform::map(const QRectF& r) const {
  return QRectF(map(r.topLeft()), map(r.bottomRight())).normalized();
}

QPointF BoardTransform::unmap(const QPointF& v) const {
  const double det = m_[0] * m_[5] - m_[4] * m_[1];
  if (det == 0 || !std::isfinite(det)) return v;
  const double x = v.x() - m_[12], y = v.y() - m_[13];
  return {(m_[5] * x - m_[4] * y) / det, (-m_[1] * x + m_[0] * y) / det};
}

void BoardTransform::translateLocal(double dx, double dy) {
  Matrix m = m_;
  m[12] += m_[0] * dx + m_[4] * dy;
  m[13] += m_[1] * dx + m_[5] * dy;
  setValue(m);
}

void BoardTransform::pan(double dx, double dy) {
  Matrix m = m_;
  m[12] += dx;
  m[13] += dy;
  setValue(m);
}

void BoardTransform::scaleTo(double s, const QPointF& anchor) {
  const double now = scale();
  if (!(now > 0) || !(s > 0) || !std::isfinite(s)) return;
  const double ratio = s / now;
  const QPointF c = unmap(anchor);
  Matrix m = m_;
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) m[i] *= ratio;
  // Keep the canvas point under the anchor.
  m[12] = anchor.x() - (m[0] * c.x() + m[4] * c.y());
  m[13] = anchor.y() - (m[1] * c.x() + m[5] * c.y());
  setValue(m);
}
