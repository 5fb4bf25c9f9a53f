#include "core/sheet_grid/sheet_grid_controller.h"

#include <QEasingCurve>
#include <QScrollBar>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

SheetGridController::SheetGridController(QObject* parent) : QObject(parent) {}

SheetGridController::~SheetGridController() {
  if (_flashTimer) Timers::instance().cancel(_flashTimer);
}

void SheetGridController::attach(QScrollBar* bar) { _bar = bar; }

void SheetGridController::detach(QScrollBar* bar) {
  if (_bar == bar) {
    finishScroll();
    _bar = nullptr;
  }
}

int SheetGridController::targetOf(int position) const {
  const int max = _bar ? _bar->maximum() : 0;
  const double h = std::isfinite(_rowHeight) ? _rowHeight : 46;
  const double t = position * h - 2 * h;
  return static_cast<int>(std::clamp(t, 0.0, static_cast<double>(std::max(0, max))));
}

void SheetGridController::scrollToRow(int position, const std::optional<QString>& key) {
  if (!_bar) return;
  const int target = targetOf(position);
  if (_anim) _anim->stop();
  auto* anim = new QVariantAnimation(this);
  anim->setDuration(kScrollMs);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  anim->setStartValue(_bar->value());
  anim->setEndValue(target);
  QPointer<QScrollBar> bar = _bar;
  connect(anim, &QVariantAnimation::valueChanged, this, [bar](const QVariant& v) {
    if (bar) bar->setValue(v.toInt());
  });
  connect(anim, &QVariantAnimation::finished, this, [this] { _animTarget.reset(); });
  _anim = anim;
  _animTarget = target;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
  if (key) {
    _highlight.setValue(key);
    if (_flashTimer) Timers::instance().cancel(_flashTimer);
    const QString k = *key;
    QPointer<SheetGridController> self(this);
    _flashTimer = Timers::instance().singleShot(std::chrono::milliseconds(kFlashMs), [self, k] {
      if (!self) return;
      self->_flashTimer = 0;
      if (self->_highlight.value() == k) self->_highlight.setValue(std::nullopt);
    });
  }
}

void SheetGridController::jumpNearRow(int position) {
  if (!_bar) return;
  if (_anim) _anim->stop();
  _animTarget.reset();
  _bar->setValue(targetOf(position));
}

std::optional<int> SheetGridController::animatingTo() const { return _animTarget; }

void SheetGridController::finishScroll() {
  if (!_anim) return;
  const auto target = _animTarget;
  _anim->stop();
  _animTarget.reset();
  if (_bar && target) _bar->setValue(*target);
}
