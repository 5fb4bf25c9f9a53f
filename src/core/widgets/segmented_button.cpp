#include "core/widgets/segmented_button.h"

#include "core/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace {
QString css(const QColor& c) { return c.name(QColor::HexArgb); }
}  // namespace

SegmentedButton::SegmentedButton(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QToolButton* SegmentedButton::addSegment(const QString& key, const QString& text, const QIcon& icon) {
  auto* b = new QToolButton(this);
  b->setObjectName(key);
  b->setText(text);
  b->setIcon(icon);
  b->setIconSize(QSize(18, 18));
  b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
  b->setCheckable(true);
  b->setMinimumHeight(40);
  b->setCursor(Qt::PointingHandCursor);
  b->setSizePolicy(expanding_ ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
  const int index = segments_.size();
  connect(b, &QToolButton::clicked, this, [this, index] {
    if (index == selected_) {
      segments_[index]->setChecked(true);  // the selection never goes empty
      return;
    }
    setSelected(index);
    emit chosen(index);
  });
  segments_ << b;
  row_->addWidget(b);
  if (selected_ < 0) setSelected(0);
  restyle();
  return b;
}

void SegmentedButton::setText(int index, const QString& text) {
  if (auto* b = segments_.value(index)) b->setText(text);
}

void SegmentedButton::setIcon(int index, const QIcon& icon) {
  if (auto* b = segments_.value(index)) {
    b->setIcon(icon);
    b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
  }
}

void SegmentedButton::setSelected(int index) {
  if (index < 0 || index >= segments_.size()) return;
  selected_ = index;
  for (int i = 0; i < segments_.size(); ++i) segments_[i]->setChecked(i == index);
}

void SegmentedButton::setExpanding(bool on) {
  expanding_ = on;
  setSizePolicy(on ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
  for (auto* b : segments_) b->setSizePolicy(on ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentedButton::restyle() {
  const ColorScheme& cs = schemeInForce();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (int i = 0; i < segments_.size(); ++i) {
    const bool first = i == 0, last = i == segments_.size() - 1;
    // Rounded outer ends on the reading direction's start and end.
    const bool roundLeft = rtl ? last : first, roundRight = rtl ? first : last;
    segments_[i]->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid %1; %2 padding: 6px 14px; color: %3; background: transparent;"
                       " border-top-left-radius: %4px; border-bottom-left-radius: %4px;"
                       " border-top-right-radius: %5px; border-bottom-right-radius: %5px; font-size: 14px; }"
                       " QToolButton:checked { background: %6; color: %7; }"
                       " QToolButton:disabled { color: %8; }")
            .arg(css(ColorScheme::or_(cs.outline, cs.onSurfaceVariant)),
                 roundLeft ? QString() : QStringLiteral("border-left: none;"), css(cs.onSurface))
            .arg(roundLeft ? 20 : 0)
            .arg(roundRight ? 20 : 0)
            .arg(css(ColorScheme::or_(cs.secondaryContainer, cs.primaryContainer)),
                 css(ColorScheme::or_(cs.onSecondaryContainer, cs.onSurface)), css(withOpacity(cs.onSurface, 38))));
  }
}

void SegmentedButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::PaletteChange) restyle();
  QWidget::changeEvent(e);
}
