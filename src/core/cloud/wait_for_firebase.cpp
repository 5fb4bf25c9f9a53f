#include "core/cloud/wait_for_firebase.h"
#include "core/diagnostics/detached_task.h"

#include "core/cloud/cloud_wait_view.h"
#include "core/cloud/firebase_ready.h"

#include <QPointer>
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
    v->addWidget(waiting_);
    QPointer<WaitForFirebase> self(this);
    startDetached(
        [](QPointer<WaitForFirebase> self) -> QCoro::Task<void> {
          co_await FirebaseReady::future();
          if (self) self->showPage();
        }(self),
        QStringLiteral("Start-up"));
    return;
  }
  // The page's own wait: it explains itself when the client does not come, with a way back.
  auto* view = new CloudWaitView(CloudWaitView::Frame::page);
  waiting_ = view;
  v->addWidget(waiting_);
  connect(view, &CloudWaitView::ready, this, &WaitForFirebase::showPage);
}

void WaitForFirebase::showPage() {
  // Keeps the page from being built twice if readiness is reported again.
  if (page_) return;
  if (waiting_) {
    layout()->removeWidget(waiting_);
    // Deletion is deferred because this can run inside the wait view's own ready() signal.
    waiting_->deleteLater();
    waiting_ = nullptr;
  }
  // Without a builder an empty widget takes the place, so page() is not null for that reason.
  page_ = builder_ ? builder_() : new QWidget;
  layout()->addWidget(page_);
}
