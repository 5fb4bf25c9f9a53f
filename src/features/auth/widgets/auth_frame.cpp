/*
 * Builds the parts the account screens share: a frame with a card, a text field, two buttons, a
 * divider, and the address check and mark painting that go with them. Labels start empty, and the
 * screens fill them through setters, which can run again with other words. Colours mostly go on as
 * style properties, while icons and the progress ring hold a colour of their own and must be given
 * a new one. That is why applyLook runs at the end of a constructor, once the children exist, and
 * again from changeEvent.
 */
#include "features/auth/widgets/auth_frame.h"

#include "core/config/app_settings.h"
#include "core/l10n/language_picker.h"
#include "core/l10n/retranslate.h"
#include "core/widgets/brand_views.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/text_label.h"
#include "l10n/app_localizations_fwd.h"
#include "core/l10n/localization_scope.h"
#include "core/widgets/back_button.h"
#include "core/widgets/frameless_scroll.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor muted(const ColorScheme& cs) { return ColorScheme::or_(cs.onSurfaceVariant, cs.onSurface); }

QLabel* plain(QWidget* parent, const char* name, int px, int weight = QFont::Normal) {
  return wrappedLabel(parent, QString(), px, weight, name);
}

}  // namespace

bool isEmailAddress(const QString& text) {
  // Anchored on the whole text: a bare "$" would also match before a final line break.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]{2,}")));
  return pattern.match(text).hasMatch();
}

void paintGoogleMark(QPainter& p, const QRectF& rect) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = rect.width(), h = rect.height();
  const qreal s = 0.2 * w;
  // A pen is centred on the arc it follows, so the rectangle shrinks by half the stroke to keep
  // the ring inside `rect`. At a width of 20 the stroke is 4 and the inset 2.
  const QRectF arc = rect.adjusted(s / 2, s / 2, -s / 2, -s / 2);
  // Angles as drawn: 0° to the right, positive turning clockwise; Qt turns the other way.
  struct Arc {
    quint32 color;
    qreal start, sweep;
  };
  // Each arc starts where the one before ends: -40 to -140, on to -230 (the same as 130), then 40,
  // then 0. The gap left between -40 and 0 is the opening of the letter, and the blue arc ends
  // where the bar meets the ring.
  const Arc arcs[] = {{0xFFEA4335, -40, -100}, {0xFFFBBC05, -140, -90}, {0xFF34A853, 130, -90}, {0xFF4285F4, 40, -40}};
  for (const Arc& a : arcs) {
    p.setPen(QPen(argb(a.color), s, Qt::SolidLine, Qt::FlatCap));
    // drawArc counts in sixteenths of a degree, so the red start of -40 becomes 640 and its sweep
    // of -100 becomes 1600.
    p.drawArc(arc, int(-a.start * 16), int(-a.sweep * 16));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(argb(0xFF4285F4));
  p.drawRect(QRectF(rect.left() + w / 2, rect.top() + h / 2 - s / 2, w / 2, s));
  p.restore();
}

// ---- AuthScaffold ----

AuthScaffold::AuthScaffold(bool showBack, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("authScaffold"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(8, 8, 8, 0);
  outer->setSpacing(0);

  auto* top = new QHBoxLayout;
  if (showBack) {
    back_ = new BackButton(this, this);
    back_->setObjectName(QStringLiteral("authBack"));
    top->addWidget(back_);
  }
  top->addStretch(1);
  top->addWidget(new LanguageButton(Qt::white, this));
  outer->addLayout(top);

  auto* scroll = framelessScrollArea(this);
  scroll->setObjectName(QStringLiteral("authScroll"));
  // Both layers stay transparent so that the gradient from paintEvent shows behind the card.
  scroll->setStyleSheet(QStringLiteral("QScrollArea#authScroll, QWidget#authPage { background: transparent; }"));
  scroll->viewport()->setAutoFillBackground(false);
  auto* page = new QWidget(scroll);
  page->setObjectName(QStringLiteral("authPage"));
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(16, 0, 16, 16);
  auto* column = new QWidget(page);
  column->setMaximumWidth(440);
  row->addStretch(1);
  // With 100 parts against 1 and 1 the column takes nearly all of a narrow page. Once it reaches
  // its 440 limit, the two stretches share the rest and keep it centred: in a row of 968 each side
  // gets 264.
  row->addWidget(column, 100);
  row->addStretch(1);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(20);
  // This stretch and the one after the footer split any spare height, which holds the block in the
  // middle of a tall page.
  v->addStretch(1);
  auto* mark = new KestroveMark(76, false, false, column);
  v->addWidget(mark, 0, Qt::AlignHCenter);

  card_ = new QWidget(column);
  card_->setObjectName(QStringLiteral("authCard"));
  card_->setAttribute(Qt::WA_StyledBackground);
  auto* c = new QVBoxLayout(card_);
  c->setContentsMargins(24, 24, 24, 24);
  c->setSpacing(6);
  title_ = plain(card_, "authTitle", 24, 800);
  subtitle_ = plain(card_, "authSubtitle", 14);
  c->addWidget(title_);
  c->addWidget(subtitle_);
  c->addSpacing(14);
  // The screens add their widgets to this inner column through content(), so they always land
  // under the subtitle whatever else the card holds.
  content_ = new QVBoxLayout;
  content_->setSpacing(12);
  c->addLayout(content_);
  v->addWidget(card_);

  footer_ = plain(column, "authFooter", 12);
  footer_->setAlignment(Qt::AlignCenter);
  v->addWidget(footer_);
  v->addStretch(1);
  scroll->setWidget(page);
  outer->addWidget(scroll, 1);

  l10n::retranslate(this, [this](const AppLocalizations&) {
    // Without a host the separator is dropped too, and the footer shows the name alone.
    const QString web = AppSettings::current().webAddress.host();
    footer_->setText(web.isEmpty() ? QStringLiteral("Kestrove") : QStringLiteral("Kestrove · ") + web);
  });
  applyLook();
}

void AuthScaffold::setTitles(const QString& title, const QString& subtitle) {
  title_->setText(title);
  subtitle_->setText(subtitle);
}

// Uses the card and the three labels without a null check, so the constructor may call it only
// after creating them.
void AuthScaffold::applyLook() {
  card_->setStyleSheet(QStringLiteral("QWidget#authCard { border-radius: 20px; }"));
  setStyleProperty(card_, "surface", "surface");
  setStyleProperty(title_, "tone", "onSurface");
  setStyleProperty(subtitle_, "tone", "muted");
  setStyleProperty(footer_, "tone", "onBrandFaint");
}

void AuthScaffold::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The gradient is rebuilt from the current height at each paint, so both end colours stay at the
  // edges after a resize.
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, argb(kTop));
  g.setColorAt(1, argb(kBottom));
  p.fillRect(rect(), g);
}

void AuthScaffold::changeEvent(QEvent* e) {
  // The style sheet set in applyLook belongs to the card, so the style change it causes goes to
  // the card and its children, not back to this widget.
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange ||
      e->type() == QEvent::LayoutDirectionChange)
    applyLook();
  QWidget::changeEvent(e);
}

// ---- AuthTextField ----

AuthTextField::AuthTextField(const QString& objectName, const QString& icon, bool obscure, QWidget* parent)
    : QWidget(parent), icon_(icon) {
  setObjectName(objectName);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  label_ = plain(this, "", 13, QFont::DemiBold);
  label_->setObjectName(objectName + ".label");
  edit_ = new QLineEdit(this);
  edit_->setObjectName(objectName + ".edit");
  edit_->setMinimumHeight(48);
  // The account services cut at their own limits; the field keeps a long paste bounded.
  edit_->setMaxLength(512);
  if (obscure) edit_->setEchoMode(QLineEdit::Password);
  label_->setBuddy(edit_);
  error_ = plain(this, "", 12);
  error_->setObjectName(objectName + ".error");
  error_->hide();
  v->addWidget(label_);
  v->addWidget(edit_);
  v->addWidget(error_);
  // The action starts with an empty icon only to reserve its place; applyLook below draws the real
  // one in the current colour.
  lead_ = edit_->addAction(QIcon(), QLineEdit::LeadingPosition);
  connect(edit_, &QLineEdit::returnPressed, this, &AuthTextField::submitted);
  applyLook();
}

QString AuthTextField::text() const { return edit_->text(); }
void AuthTextField::setText(const QString& t) { edit_->setText(t); }
void AuthTextField::setLabel(const QString& label) {
  label_->setText(label);
  edit_->setAccessibleName(label);
}
void AuthTextField::setError(const QString& error) {
  error_->setText(error);
  error_->setVisible(!error.isEmpty());
}
QString AuthTextField::error() const { return error_->isVisible() ? error_->text() : QString(); }

// The icon is drawn in the colours in force at the call. applyLook renews only the leading icon,
// so a caller that wants this one redrawn sets a new icon on the returned action.
QAction* AuthTextField::addTrailing(const QString& icon) {
  auto* a = edit_->addAction(material::icon(icon, muted(schemeInForce()), 20), QLineEdit::TrailingPosition);
  a->setObjectName(objectName() + ".trailing");
  return a;
}

void AuthTextField::applyLook() {
  const ColorScheme& cs = schemeInForce();
  setStyleProperty(edit_, "authField", true);
  setStyleProperty(label_, "tone", "muted");
  setStyleProperty(error_, "tone", "error");
  lead_->setIcon(material::icon(icon_, muted(cs), 20));  // an icon keeps the colour it was drawn in
}

void AuthTextField::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) applyLook();
  QWidget::changeEvent(e);
}

// ---- AuthPrimaryButton ----

AuthPrimaryButton::AuthPrimaryButton(const QString& objectName, QWidget* parent) : QPushButton(parent) {
  setObjectName(objectName);
  setMinimumHeight(52);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  ring_ = new ProgressRing(this, 22, 2.4);
  ring_->setObjectName(objectName + ".progress");
  row->addStretch();
  row->addWidget(ring_);
  row->addStretch();
  ring_->hide();
  applyLook();
}

void AuthPrimaryButton::setLabel(const QString& label) {
  // The label is kept apart from the button's text, so a change of words while busy does not
  // appear beside the ring; setBusy(false) puts the latest one back.
  label_ = label;
  setText(busy_ ? QString() : label_);
}

void AuthPrimaryButton::setBusy(bool busy) {
  busy_ = busy;
  setEnabled(!busy);
  ring_->setVisible(busy);
  setText(busy ? QString() : label_);
}

void AuthPrimaryButton::applyLook() {
  const ColorScheme& cs = schemeInForce();
  setStyleProperty(this, "authPrimary", true);
  ring_->setColor(cs.onPrimary);  // the ring paints the colour it holds
}

void AuthPrimaryButton::changeEvent(QEvent* e) {
  // Its own style sheet sends style and palette changes: a guard keeps them from looping.
  static bool applying = false;
  if (e->type() == QEvent::PaletteChange && !applying) {
    applying = true;
    applyLook();
    applying = false;
  }
  QPushButton::changeEvent(e);
}

// ---- GoogleAuthButton ----

GoogleAuthButton::GoogleAuthButton(const QString& objectName, QWidget* parent) : QPushButton(parent) {
  setObjectName(objectName);
  setMinimumHeight(52);
  setCursor(Qt::PointingHandCursor);
}

// The label never goes to QPushButton::setText, because paintEvent draws it. The accessible name
// therefore has to be set here, and the repaint asked for by hand.
void GoogleAuthButton::setLabel(const QString& label) {
  label_ = label;
  setAccessibleName(label);
  setToolTip(QString());
  update();
}

void GoogleAuthButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the one-pixel outline on whole pixels and keeps it from being cut at
  // the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(argb(0xFFDADCE0), 1));
  p.setBrush(isEnabled() ? QColor(Qt::white) : QColor(0xF1F3F4));
  p.drawRoundedRect(box, 12, 12);
  if (hasFocus()) {
    p.setPen(QPen(argb(0xFF4285F4), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
  }
  QFont f = font();
  f.setPixelSize(15);
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  const QFontMetrics fm(f);
  // Takes off 16 of margin on each side, the 20 of the mark and the 12 between mark and text. A
  // button 300 wide leaves 236 for the label before it is elided.
  const int avail = width() - 32 - 20 - 12;
  const QString shown = fm.elidedText(label_, Qt::ElideRight, std::max(0, avail));
  const int total = 20 + 12 + fm.horizontalAdvance(shown);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Mark and text are centred as one block. At a width of 300 with 168 of text the block is 200
  // and starts at 50: the mark stands at 50 and the text at 82, or, right to left, the text at 50
  // and the mark at 230.
  const int x0 = (width() - total) / 2;
  const QRectF mark(rtl ? x0 + total - 20 : x0, (height() - 20) / 2.0, 20, 20);
  // Fades only the mark and the text; the box is already drawn and has its own disabled fill.
  if (!isEnabled()) p.setOpacity(0.5);
  paintGoogleMark(p, mark);
  p.setPen(argb(0xFF1F1F1F));
  const QRect text(rtl ? x0 : x0 + 32, 0, total - 32, height());
  // The rectangle is already placed for the layout direction, and AlignAbsolute stops Qt from
  // mirroring the left alignment a second time.
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute, shown);
}

// ---- AuthDivider ----

AuthDivider::AuthDivider(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(12);
  auto line = [&] {
    auto* f = new QFrame(this);
    f->setFixedHeight(1);
    setStyleProperty(f, "surface", "outlineVariant");
    return f;
  };
  text_ = plain(this, "authDividerText", 13);
  // A label that wraps could be squeezed onto several lines; without wrapping it keeps its full
  // width and the two lines share what is left.
  text_->setWordWrap(false);
  setStyleProperty(text_, "tone", "muted");

  row->addWidget(line(), 1);
  row->addWidget(text_);
  row->addWidget(line(), 1);
}

void AuthDivider::setText(const QString& text) { text_->setText(text); }
