#include "core/startup/wait_for_firebase.h"
#include "core/diagnostics/detached_task.h"

#include "core/startup/firebase_ready.h"

#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

WaitForFirebase::WaitForFirebase(std::function<QWidget*()> page, QWidget* placeholder, QWidget* parent)
    : QWidget(parent), builder_(std::move(page)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  if (FirebaseReady::isReady()) {
    showPage();
    return;
  }
  if (placeholder) {
    waiting_ = placeholder;
  } else {
    waiting_ = new QWidget;
    waiting_->setObjectName("wait-for-firebase");
    auto* w = new QVBoxLayout(waiting_);
    auto* spin = new QProgressBar;
    spin->setRange(0, 0);
    spin->setFixedWidth(140);
    w->addStretch();
    w->addWidget(spin, 0, Qt::AlignHCenter);
    w->addStretch();
  }
  v->addWidget(waiting_);
  QPointer<WaitForFirebase> self(this);
  startDetached(
      [](QPointer<WaitForFirebase> self) -> QCoro::Task<void> {
        co_await FirebaseReady::future();
        if (self) self->showPage();
      }(self),
      QStringLiteral("Start-up"));
}

void WaitForFirebase::showPage() {
  if (page_) return;
  if (waiting_) {
    layout()->removeWidget(waiting_);
    waiting_->deleteLater();
    waiting_ = nullptr;
  }
  page_ = builder_ ? builder_() : new QWidget;
  layout()->addWidget(page_);
}
