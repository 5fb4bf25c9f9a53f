#include "core/sheet_grid/sheet_grid_controller.h"

#include <QEasingCurve>
#include <QScrollBar>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

SheetGridController::SheetGridController(QObject* parent) : QObject(parent) {}

SheetGridController::~SheetGridController() {
  if (flashTimer_) Timers::instance().cancel(flashTimer_);
}

void SheetGridController::attach(QScrollBar* bar) { bar_ = bar; }

void SheetGridController::detach(QScrollBar* bar) {
  if (bar_ == bar) {
    finishScroll();
    bar_ = nullptr;
  }
}

int SheetGridController::targetOf(int position) const {
  const int max = bar_ ? bar_->maximum() : 0;
  const double h = std::isfinite(rowHeight_) ? rowHeight_ : 46;
  const double t = position * h - 2 * h;
  return static_cast<int>(std::clamp(t, 0.0, static_cast<double>(std::max(0, max))));
}

void SheetGridController::scrollToRow(int position, const std::optional<QString>& key) {
  if (!bar_) return;
  const int target = targetOf(position);
  if (anim_) anim_->stop();
  auto* anim = new QVariantAnimation(this);
  anim->setDuration(kScrollMs);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  anim->setStartValue(bar_->value());
  anim->setEndValue(target);
  QPointer<QScrollBar> bar = bar_;
  connect(anim, &QVariantAnimation::valueChanged, this, [bar](const QVariant& v) {
    if (bar) bar->setValue(v.toInt());
  });
  connect(anim, &QVariantAnimation::finished, this, [this] { animTarget_.reset(); });
  anim_ = anim;
  animTarget_ = target;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
  if (key) {
    highlight_.setValue(key);
    if (flashTimer_) Timers::instance().cancel(flashTimer_);
    const QString k = *key;
    QPointer<SheetGridController> self(this);
    flashTimer_ = Timers::instance().singleShot(std::chrono::milliseconds(kFlashMs), [self, k] {
      if (!self) return;
      self->flashTimer_ = 0;
      if (self->highlight_.value() == k) self->highlight_.setValue(std::nullopt);
    });
  }
}

void SheetGridController::jumpNearRow(int position) {
  if (!bar_) return;
  if (anim_) anim_->stop();
  animTarget_.reset();
  bar_->setValue(targetOf(position));
}

std::optional<int> SheetGridController::animatingTo() const { return animTarget_; }

void SheetGridController::finishScroll() {
  if (!anim_) return;
  const auto target = animTarget_;
  anim_->stop();
  animTarget_.reset();
  if (bar_ && target) bar_->setValue(*target);
}
