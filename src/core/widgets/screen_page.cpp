#include "core/widgets/screen_page.h"

#include "core/widgets/back_button.h"
#include "core/widgets/frameless_scroll.h"
#include "core/widgets/page_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

ScreenPage::ScreenPage(QWidget* screen, const QString& backName) : screen_(screen) {
  column_ = new QVBoxLayout(screen);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  bar_ = new QWidget(screen);
  row_ = appBarRow(bar_);
  back_ = new BackButton(screen, bar_);
  back_->setObjectName(backName);
  title_ = new QLabel(bar_);
  row_->addWidget(back_);
  row_->addWidget(title_, 1);
  column_->addWidget(bar_);
}

ScreenPage::~ScreenPage() {
  if (scroll_ && page_) scroll_->setWidget(page_);
}

void ScreenPage::addAction(QWidget* action) {
  row_->addWidget(action);  // the bar's row takes the action into the bar
}

void ScreenPage::addUnderBar(QWidget* w) { column_->addWidget(w); }

QWidget* ScreenPage::makeBody() {
  scroll_ = framelessScrollArea(screen_);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  page_ = new QWidget;
  column_->addWidget(scroll_, 1);
  return page_;
}
