#include "features/settings/screens/delete_account_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/retranslate.h"
#include "core/routing/navigator.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/screen_task.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/text_label.h"
#include "l10n/account_deletion_texts.h"
#include "core/l10n/localization_scope.h"
#include "core/widgets/back_button.h"
#include "core/widgets/frameless_scroll.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A warning triangle with an exclamation mark.
QPixmap warningGlyph(const QColor& color, int size, qreal dpr) {
  return material::pixmap("warning_amber", color, size, dpr);
}

// A filled disc with a bar across: "removed".
QPixmap removeGlyph(const QColor& color, int size, qreal dpr) {
  return material::pixmap("remove_circle", color, size, dpr);
}

QLabel* wrapped(QWidget* parent, const char* name, int px, bool bold = false) {
  return wrappedLabel(parent, QString(), px, bold ? QFont::Bold : QFont::Normal, name);
}

}  // namespace

// ---- the screen ----

DeleteAccountScreen::DeleteAccountScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("deleteAccountScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("appBar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setFixedHeight(56);
  auto* barRow = new QHBoxLayout(bar);
  auto* back = new BackButton(this, bar);
  back->setObjectName(QStringLiteral("deleteAccountBack"));
  // Nothing leaves the page while the account is being deleted.
  back->setAction([this] {
    if (busy_) return;
    if (Navigator* nav = Navigator::of(this)) nav->maybePop();
  });
  title_ = new QLabel(bar);
  title_->setAlignment(Qt::AlignCenter);
  barRow->addWidget(back);
  barRow->addWidget(title_, 1);
  barRow->addSpacing(BackButton::kSize);
  outer->addWidget(bar);

  auto* scroll = framelessScrollArea(this);
  auto* page = new QWidget(scroll);
  page->setObjectName(QStringLiteral("deleteAccountPage"));
  auto* column = new QWidget(page);
  column->setMaximumWidth(640);
  auto* pageRow = new QHBoxLayout(page);
  pageRow->setContentsMargins(24, 24, 24, 24);
  pageRow->addWidget(column);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(16);

  warning_ = new QWidget(column);
  warning_->setObjectName(QStringLiteral("deleteAccountWarning"));
  warning_->setAttribute(Qt::WA_StyledBackground);
  auto* w = new QVBoxLayout(warning_);
  w->setContentsMargins(20, 20, 20, 20);
  w->setSpacing(10);
  warningIcon_ = new QLabel(warning_);
  warningIcon_->setAlignment(Qt::AlignCenter);
  heading_ = wrapped(warning_, "deleteAccountHeading", 20, true);
  heading_->setAlignment(Qt::AlignCenter);
  intro_ = wrapped(warning_, "deleteAccountIntro", 14);
  intro_->setAlignment(Qt::AlignCenter);
  w->addWidget(warningIcon_);
  w->addWidget(heading_);
  w->addWidget(intro_);
  for (int i = 0; i < 5; ++i) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* icon = new QLabel(warning_);
    icon->setFixedSize(16, 16);
    auto* text = wrapped(warning_, "deleteAccountItem", 13);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    w->addLayout(row);
    itemIcons_ << icon;
    items_ << text;
  }
  receipt_ = wrapped(warning_, "deleteAccountReceipt", 12);
  receipt_->setAlignment(Qt::AlignCenter);
  QFont italic = receipt_->font();
  italic.setItalic(true);
  receipt_->setFont(italic);
  w->addSpacing(4);
  w->addWidget(receipt_);
  v->addWidget(warning_);

  confirm_ = new QCheckBox(column);
  confirm_->setObjectName(QStringLiteral("deleteAccountConfirm"));
  // The check box's own label does not wrap: a wrapping label beside it carries the text.
  auto* confirmRow = new QHBoxLayout;
  confirmRow->setSpacing(8);
  auto* confirmText = wrapped(column, "deleteAccountConfirmText", 14);
  confirmText->setBuddy(confirm_);
  confirmText->installEventFilter(this);
  confirmRow->addWidget(confirm_, 0, Qt::AlignTop);
  confirmRow->addWidget(confirmText, 1);
  v->addLayout(confirmRow);
  connect(confirm_, &QCheckBox::toggled, this, [this](bool on) {
    confirmed_ = on;
    refresh();
  });

  errorBox_ = new QWidget(column);
  errorBox_->setObjectName(QStringLiteral("deleteAccountErrorBox"));
  errorBox_->setAttribute(Qt::WA_StyledBackground);
  auto* e = new QVBoxLayout(errorBox_);
  e->setContentsMargins(12, 12, 12, 12);
  errorText_ = wrapped(errorBox_, "deleteAccountError", 14);
  errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  e->addWidget(errorText_);
  v->addWidget(errorBox_);

  v->addStretch(1);

  delete_ = new QPushButton(column);
  delete_->setObjectName(QStringLiteral("deleteAccountButton"));
  auto* deleteRow = new QHBoxLayout(delete_);
  deleteRow->setContentsMargins(0, 0, 0, 0);
  ring_ = new ProgressRing(delete_);
  ring_->setObjectName(QStringLiteral("deleteAccountProgress"));
  deleteRow->addStretch();
  deleteRow->addWidget(ring_);
  deleteRow->addStretch();
  delete_->setMinimumHeight(52);
  connect(delete_, &QPushButton::clicked, this,
          [this] { startScreenTask(this, &DeleteAccountScreen::deleteAccount, QStringLiteral("Account deletion")); });
  cancel_ = new QPushButton(column);
  cancel_->setObjectName(QStringLiteral("deleteAccountCancel"));
  cancel_->setProperty("outlined", true);
  cancel_->setMinimumHeight(52);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (busy_) return;
    if (Navigator* nav = Navigator::of(this)) nav->maybePop();
  });
  v->addWidget(delete_);
  v->addWidget(cancel_);

  scroll->setWidget(page);
  outer->addWidget(scroll, 1);

  l10n::retranslate(this, [this, confirmText](const AppLocalizations& l) {
    confirmText->setText(accountDeletionTexts(l).deleteAccountConfirm());
    retranslate(l);
  });
  applyLook();
  refresh();
}

void DeleteAccountScreen::retranslate(const AppLocalizations& l) {
  title_->setText(accountDeletionTexts(l).deleteAccountTitle());
  heading_->setText(accountDeletionTexts(l).deleteAccountPermanent());
  intro_->setText(accountDeletionTexts(l).deleteAccountWillRemove());
  const QStringList texts = {
      accountDeletionTexts(l).deleteAccountItemSheets(), accountDeletionTexts(l).deleteAccountItemLibraries(),
      accountDeletionTexts(l).deleteAccountItemTrips(), accountDeletionTexts(l).deleteAccountItemFiles(),
      accountDeletionTexts(l).deleteAccountItemAuth()};
  for (int i = 0; i < items_.size(); ++i) items_[i]->setText(texts[i]);
  receipt_->setText(accountDeletionTexts(l).deleteAccountReceipt());
  delete_->setText(busy_ ? QString() : accountDeletionTexts(l).deleteAccountButton());
  cancel_->setText(accountDeletionTexts(l).deleteAccountCancel());
  errorText_->setText(error_ ? error_->text(l) : QString());
}

void DeleteAccountScreen::applyLook() {
  const ColorScheme& cs = schemeInForce();
  const QColor red = AppColorScheme::accent(cs, AppAccent::red);
  warning_->setStyleSheet(
      QStringLiteral("QWidget#deleteAccountWarning { border-radius: 12px; } "
                     "QWidget#deleteAccountWarning QLabel { background: transparent; border: none; }"));
  setStyleProperty(warning_, "surface", "accent-red");
  setStyleProperty(warning_, "edge", "accent-red");
  setStyleProperty(receipt_, "tone", "muted");
  const qreal dpr = devicePixelRatioF();
  warningIcon_->setPixmap(warningGlyph(red, 48, dpr));
  for (QLabel* icon : itemIcons_) icon->setPixmap(removeGlyph(red, 16, dpr));
  errorBox_->setStyleSheet(
      QStringLiteral("QWidget#deleteAccountErrorBox { border-radius: 8px; } "
                     "QLabel { background: transparent; }"));
  setStyleProperty(errorBox_, "surface", "accent-orange");
  const QColor onError = ColorScheme::or_(cs.onError, Qt::white);
  delete_->setStyleSheet(
      QStringLiteral("QPushButton { border-radius: 12px; padding: 16px 20px; font-size: 16px; "
                     "font-weight: bold; }"));
  setStyleProperty(delete_, "danger", true);
  cancel_->setStyleSheet(QStringLiteral("QPushButton { border-radius: 12px; padding: 16px 20px; font-size: 15px; }"));
  // The larger indicator stays in the box's own sheet: as a rule of the application sheet
  // (selected by a property) Qt draws it clipped.
  confirm_->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid %1; "
                                         "border-radius: 4px; background: transparent; } QCheckBox::indicator:checked "
                                         "{ background: %2; border-color: %2; } QCheckBox::indicator:disabled { "
                                         "border-color: %3; }")
                              .arg(styleColor(ColorScheme::or_(cs.onSurfaceVariant, cs.onSurface)),
                                   styleColor(cs.primary), styleColor(withOpacity(cs.onSurface, 38))));
  ring_->setColor(onError);  // the ring paints the colour it holds
}

void DeleteAccountScreen::refresh() {
  confirm_->setEnabled(!busy_);
  delete_->setEnabled(confirmed_ && !busy_);
  cancel_->setEnabled(!busy_);
  ring_->setVisible(busy_);
  errorBox_->setVisible(error_.has_value());
  const AppLocalizations& l = l10n::stringsFor(this);
  delete_->setText(busy_ ? QString() : accountDeletionTexts(l).deleteAccountButton());
  errorText_->setText(error_ ? error_->text(l) : QString());
}

bool DeleteAccountScreen::eventFilter(QObject* watched, QEvent* e) {
  // A click on the wrapped confirmation text ticks the box, as its own label would.
  if (e->type() == QEvent::MouseButtonRelease && watched->objectName() == QStringLiteral("deleteAccountConfirmText") &&
      confirm_->isEnabled())
    confirm_->toggle();
  return QWidget::eventFilter(watched, e);
}

void DeleteAccountScreen::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange ||
      e->type() == QEvent::LayoutDirectionChange)
    applyLook();
  QWidget::changeEvent(e);
}

QCoro::Task<void> DeleteAccountScreen::deleteAccount() {
  if (busy_) co_return;
  QPointer<DeleteAccountScreen> self(this);
  busy_ = true;
  error_.reset();
  refresh();
  auto run = AccountDeletion::run();
  const DeletionResult result = co_await run;
  if (!self) co_return;  // the page went meanwhile: nothing more is shown
  busy_ = false;
  if (!result.deleted()) {
    error_ = result;
    refresh();
    co_return;
  }
  refresh();
  const QString text = result.text(l10n::stringsFor(this));
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  auto gate = nav->routeFor(QStringLiteral("/auth_gate"));
  if (!gate) co_return;
  SnackBarMessenger* messenger = AppFeedback::messengerFor(nav);
  nav->pushAndRemoveAll(std::move(gate));  // this page goes here
  if (messenger) {
    SnackBarSpec bar = SnackBarSpec::plain(text);
    bar.floating = true;
    bar.duration = result.left.isEmpty() ? std::chrono::seconds(4) : std::chrono::seconds(8);
    messenger->show(std::move(bar));
  }
}
