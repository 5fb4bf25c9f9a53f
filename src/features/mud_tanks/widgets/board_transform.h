#pragma once

#include "core/runtime/change_notifier.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <array>

// The pan and zoom of the tank board: a 4 x 4 matrix (column-major, double precision, as
// the board's canvas is ten million pixels wide) that maps canvas points to the view's
// pixels. The board and the full-screen editor share one; it notifies on every change.
class BoardTransform : public ChangeNotifier {
  Q_OBJECT
 public:
  using Matrix = std::array<double, 16>;
  static Matrix identity();
  // Scale s, then a translation by (tx, ty) in the scaled coordinates: view = s * (c + t).
  static Matrix scaledThenTranslated(double s, double tx, double ty);

  explicit BoardTransform(QObject* parent = nullptr);

  const Matrix& value() const { return m_; }
  void setValue(const Matrix& m);
  // The largest scale on an axis.
  double scale() const;
  QPointF translation() const { return {m_[12], m_[13]}; }
  QPointF map(const QPointF& canvas) const;
  QRectF map(const QRectF& canvas) const;
  QPointF unmap(const QPointF& view) const;
  // Translates in the matrix's own (canvas) coordinates: the view moves by t times the scale.
  void translateLocal(double dx, double dy);
  // Moves the view by (dx, dy) view pixels.
  void pan(double dx, double dy);
  // Sets the scale to `s` keeping the view point `anchor` on the same canvas point.
  void scaleTo(double s, const QPointF& anchor);

 private:
  Matrix m_;
};
