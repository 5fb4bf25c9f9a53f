#include "core/sheets/sheet_views.h"

#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/pixel_font.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void ElidedLabel::setColor(const QColor& c) {
  color_ = c;
  update();
}

bool ElidedLabel::isWhole() const { return fontMetrics().horizontalAdvance(text_) <= width(); }

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  return QSize(fm.horizontalAdvance(text_) + 2, fm.height());
}

QSize ElidedLabel::minimumSizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * 2, fontMetrics().height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
  const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, width());
  const bool rtl = text_.isRightToLeft();
  // Placed by the layout's direction, shaped by the text's own.
  QTextOption opt(Qt::AlignVCenter | Qt::AlignAbsolute |
                  (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
  opt.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  opt.setWrapMode(QTextOption::NoWrap);
  p.drawText(rect(), shown, opt);
}

SheetBadge::SheetBadge(QString text, QColor color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), color_(std::move(color)) {
  setPixelFont(this, 11, QFont::Bold);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SheetBadge::setText(const QString& text) {
  text_ = text;
  updateGeometry();
  update();
}

QSize SheetBadge::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  return QSize(fm.horizontalAdvance(text_) + 14, fm.height() + 6);
}

void SheetBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor tint = color_;
  tint.setAlphaF(0.14);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  p.setPen(color_);
  p.drawText(rect(), Qt::AlignCenter, text_);
}

namespace sheetviews {
namespace {
QString hex(const QColor& c) { return c.name(QColor::HexRgb); }
}  // namespace

QPushButton* textButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setProperty("flat", true);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QPushButton* filledButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setDefault(true);
  return b;
}

QPushButton* dangerButton(const QString& text, QWidget* parent) {
  const ColorScheme& s = schemeInForce();
  auto* b = filledButton(text, parent);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                       .arg(hex(s.error), hex(ColorScheme::or_(s.onError, Qt::white))));
  return b;
}

QPushButton* dangerTextButton(const QString& text, QWidget* parent) {
  auto* b = textButton(text, parent);
  b->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(hex(schemeInForce().error)));
  return b;
}

void setTitleFont(QWidget* w) { setPixelFont(w, 20, QFont::Bold); }
}  // namespace sheetviews
