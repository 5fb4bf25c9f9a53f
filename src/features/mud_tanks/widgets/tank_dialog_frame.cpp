#include "features/mud_tanks/widgets/tank_dialog_frame.h"

#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TankDialogFrame::TankDialogFrame(int maxWidth, bool scrolls, QWidget* parent) : DialogBody(parent) {
  setMaxBodyWidth(maxWidth);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(10);
  header_ = new QVBoxLayout;
  header_->setContentsMargins(4, 0, 4, 0);
  header_->setSpacing(6);
  outer->addLayout(header_);
  if (scrolls) {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("tank_dialog_scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget(scroll_);
  } else {
    scroll_ = nullptr;
    content_ = new QWidget(this);
  }
  content_->setAutoFillBackground(false);
  body_ = new QVBoxLayout(content_);
  body_->setContentsMargins(4, 0, 4, 4);
  body_->setSpacing(10);
  if (scroll_) {
    scroll_->setWidget(content_);
    outer->addWidget(scroll_, 1);
  } else {
    outer->addWidget(content_, 1);
  }
  actions_ = new QHBoxLayout;
  actions_->setContentsMargins(4, 0, 4, 0);
  actions_->setSpacing(8);
  actions_->addStretch(1);
  outer->addLayout(actions_);
}

int TankDialogFrame::heightForWidth(int width) const {
  const int inner = std::max(0, width - 8);
  auto part = [inner](QLayout* l) {
    if (!l || l->isEmpty()) return 0;
    return l->hasHeightForWidth() ? l->totalHeightForWidth(inner) : l->totalSizeHint().height();
  };
  const int head = part(header_);
  const int actions = actions_->count() > 1 ? actions_->totalSizeHint().height() : 0;
  const int content = part(body_);
  const int gaps = (head > 0 ? 10 : 0) + (actions > 0 ? 10 : 0);
  return head + content + actions + gaps + 2;
}

void TankDialogFrame::relayout() {
  updateGeometry();
  // The host places the card when it is resized; a resize to the same size places it anew.
  if (QWidget* host = parentWidget()) {
    QResizeEvent e(host->size(), host->size());
    QCoreApplication::sendEvent(host, &e);
  }
}

QPushButton* TankDialogFrame::addAction(const QString& text, const QString& objectName, bool primary) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(objectName);
  if (!primary) b->setProperty("flat", true);
  actions_->addWidget(b);
  return b;
}

QLabel* TankDialogFrame::titleLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 700;"));
  return l;
}

QLabel* TankDialogFrame::headingLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 700;"));
  return l;
}

QLabel* TankDialogFrame::hintLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("font-size: 12px;"));
  setStyleColour(l, "tone", tankcolors::dimmed(schemeInForce()), 100);
  return l;
}

QWidget* TankDialogFrame::labelled(QWidget* parent, const QString& label, QWidget* field, QLabel** labelOut) {
  auto* box = new QWidget(parent);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  auto* l = new QLabel(label, box);
  l->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600;"));
  l->setBuddy(field);
  v->addWidget(l);
  field->setParent(box);
  v->addWidget(field);
  if (labelOut) *labelOut = l;
  return box;
}

QString TankDialogFrame::boxStyle(const char* objectName, const QColor& fill, const QColor& border) {
  QString s = QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px;")
                  .arg(QLatin1String(objectName), fill.name(QColor::HexArgb));
  if (border.isValid()) s += QStringLiteral(" border: 1px solid %1;").arg(border.name(QColor::HexArgb));
  return s + QStringLiteral(" }");
}

void TankDialogFrame::showEvent(QShowEvent* e) {
  alignLabelsToStart(this);
  DialogBody::showEvent(e);
}

void TankDialogFrame::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LayoutDirectionChange) alignLabelsToStart(this);
  DialogBody::changeEvent(e);
}

void alignLabelsToStart(QWidget* root) {
  const bool rtl = root->isRightToLeft();
  for (QLabel* l : root->findChildren<QLabel*>()) {
    const Qt::Alignment a = l->alignment();
    if (a & Qt::AlignHCenter) continue;
    l->setAlignment((a & Qt::AlignVertical_Mask) | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
  }
}

namespace tankcolors {
QColor ink(const ColorScheme& cs) { return ColorScheme::or_(cs.onSurface, cs.dark ? Qt::white : Qt::black); }
QColor dimmed(const ColorScheme& cs) { return ColorScheme::or_(cs.onSurfaceVariant, ink(cs)); }
QColor error(const ColorScheme& cs) { return ColorScheme::or_(cs.error, QColor(0xFFB3261E)); }
QColor outline(const ColorScheme& cs) { return ColorScheme::or_(cs.outline, dimmed(cs)); }
}  // namespace tankcolors
