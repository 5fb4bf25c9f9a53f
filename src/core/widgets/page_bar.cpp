#include "core/widgets/page_bar.h"

#include "core/l10n/retranslate.h"
#include "core/routing/navigator.h"
#include "core/widgets/material_icons.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

PageBar::PageBar(QWidget* page, bool showBack) : QWidget(page), page_(page) {
  setObjectName(QStringLiteral("appBar"));
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(56);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(4);
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("appBarBack"));
  back_->setAutoRaise(true);
  back_->setFixedSize(40, 40);
  back_->setIconSize(QSize(24, 24));
  back_->setVisible(showBack);
  connect(back_, &QToolButton::clicked, this, [this] {
    if (Navigator* nav = Navigator::of(page_)) nav->maybePop();
  });
  row->addWidget(back_);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("appBarTitle"));
  title_->setAlignment(Qt::AlignCenter);
  row->addWidget(title_, 1);
  actions_ = new QHBoxLayout;
  actions_->setSpacing(4);
  row->addLayout(actions_);
  // Keeps the title centred while there are no actions.
  balance_ = new QWidget(this);
  balance_->setFixedSize(showBack ? 40 : 0, 40);
  actions_->addWidget(balance_);
  l10n::retranslate(this, [this](const AppLocalizations& l) { back_->setToolTip(l.commonBack()); });
  applyDirection();
}

void PageBar::setTitle(const QString& title) { title_->setText(title); }

void PageBar::addAction(QWidget* action) {
  if (balance_) {
    balance_->deleteLater();
    balance_ = nullptr;
  }
  action->setParent(this);
  actions_->addWidget(action);
}

void PageBar::applyDirection() {
  back_->setIcon(material::icon(layoutDirection() == Qt::RightToLeft ? QStringLiteral("arrow_forward")
                                                                     : QStringLiteral("arrow_back"),
                                Qt::white, 24));
}

void PageBar::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LayoutDirectionChange) applyDirection();
  QWidget::changeEvent(e);
}
