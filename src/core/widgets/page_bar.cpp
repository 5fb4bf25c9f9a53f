#include "core/widgets/page_bar.h"

#include "core/widgets/back_button.h"

#include <QHBoxLayout>
#include <QLabel>

QHBoxLayout* appBarRow(QWidget* bar, const QMargins& margins) {
  bar->setObjectName(QStringLiteral("appBar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(margins);
  return row;
}

PageBar::PageBar(QWidget* page, bool showBack) : QWidget(page) {
  QHBoxLayout* row = appBarRow(this);
  row->setSpacing(4);
  back_ = new BackButton(page, this);
  back_->setVisible(showBack);
  row->addWidget(back_);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("appBarTitle"));
  title_->setTextFormat(Qt::PlainText);  // a page may be titled with a user's name or address
  title_->setAlignment(Qt::AlignCenter);
  row->addWidget(title_, 1);
  actions_ = new QHBoxLayout;
  actions_->setSpacing(4);
  row->addLayout(actions_);
  // Keeps the title centred while there are no actions.
  balance_ = new QWidget(this);
  balance_->setFixedSize(showBack ? BackButton::kSize : 0, BackButton::kSize);
  actions_->addWidget(balance_);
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
