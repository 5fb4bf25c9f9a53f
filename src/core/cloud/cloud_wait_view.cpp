/*
 * Switches between two panels while the readiness gate is closed: a busy bar, and an explanation
 * with Retry and Back. wait() shows the first and starts a detached coroutine, which calls
 * explain() when the time limit passes and emits ready() once the gate completes. Each wait()
 * raises generation_, so a coroutine left over from an earlier round finds its number stale and
 * ends without a signal. Texts are set in retranslate(), which also runs whenever the cloud start
 * announces a change. The dialog wraps the same view and turns its two signals into the dialog's
 * outcome.
 */
#include "core/cloud/cloud_wait_view.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/retranslate.h"
#include "core/routing/navigator.h"
#include "core/cloud/cloud_start.h"
#include "core/cloud/firebase_ready.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/page_bar.h"
#include "l10n/cloud_client_texts.h"
#include "l10n/common_labels_texts.h"
#include "l10n/sign_in_texts.h"
#include "core/l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* wrapped(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// A cloud that cannot come in this run is explained at once; otherwise after the wait.
bool explainsAtOnce(CloudProblem p) {
  // A local backend that is down without a recorded problem still gets the normal wait, since a
  // later attempt may reach it.
  return p == CloudProblem::notConfigured ||
         (p == CloudProblem::localBackendDown && !CloudStart::backend().localProblem.isEmpty());
}

}  // namespace

QString cloudProblemText(const QWidget* scope) {
  const AppLocalizations& l = l10n::stringsFor(scope);
  switch (CloudStart::problem()) {
    case CloudProblem::notConfigured: return cloudClientTexts(l).cloudNotConfigured();
    case CloudProblem::localBackendDown: {
      const CloudBackend backend = CloudStart::backend();
      if (backend.localStarting) return cloudClientTexts(l).localBackendNotAnswering();
      // The reason is the run script's English: isolated, it reads whole in a right-to-left text.
      auto isolated = [](const QString& text) { return QChar(0x2068) + text + QChar(0x2069); };
      // The run script did run: what the machine lacks, and how to get it, is what helps.
      if (backend.localCannotRun) return cloudClientTexts(l).cloudLocalBackendCannotRun(isolated(backend.localProblem));
      // The recorded problem takes precedence; the last attempt's error stands in only when there
      // is none.
      const QString why = backend.localProblem;
      return cloudClientTexts(l).cloudLocalBackendDown(isolated(why.isEmpty() ? CloudStart::lastError() : why));
    }
    case CloudProblem::offline: return cloudClientTexts(l).cloudOffline();
    case CloudProblem::failed: return cloudClientTexts(l).cloudFailed(CloudStart::lastError());
    case CloudProblem::none: break;
  }
  // Reached for CloudProblem::none: the wait can run out while the first attempt is still going,
  // so there is no error to quote yet.
  return cloudClientTexts(l).cloudNotAnswering();
}

CloudWaitView::CloudWaitView(Frame frame, QWidget* parent, Timers& timers)
    : QWidget(parent), timers_(timers), frame_(frame) {
  setObjectName(QStringLiteral("wait-for-firebase"));
  // Escape reaches this view (and the app's back handling) even with nothing else to focus.
  setFocusPolicy(Qt::StrongFocus);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  if (frame_ == Frame::page) {
    bar_ = new PageBar(this);
    outer->addWidget(bar_);
  }
  auto* body = new QWidget(this);
  outer->addWidget(body, 1);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);

  auto* waiting = new QWidget(body);
  waiting_ = waiting;
  auto* w = new QVBoxLayout(waiting);
  auto* spin = new QProgressBar(waiting);
  spin->setObjectName(QStringLiteral("cloud-wait-progress"));
  // Equal minimum and maximum make Qt draw a busy indicator instead of a percentage.
  spin->setRange(0, 0);
  spin->setFixedWidth(160);
  spin->setTextVisible(false);
  waitingText_ = wrapped(waiting, "cloud-wait-connecting");
  w->addStretch();
  w->addWidget(spin, 0, Qt::AlignHCenter);
  w->addSpacing(12);
  w->addWidget(waitingText_);
  w->addStretch();
  bodyLayout->addWidget(waiting);

  auto* explained = new QWidget(body);
  explained_ = explained;
  auto* e = new QVBoxLayout(explained);
  e->setContentsMargins(24, 24, 24, 24);
  // The column keeps a reading width and centres in whatever room the page has.
  auto* row = new QHBoxLayout;
  auto* column = new QWidget(explained);
  column->setMaximumWidth(520);
  row->addStretch(1);
  // The stretch of 100 against 1 on each side gives the column nearly all the width until it
  // reaches its 520 maximum; the sides then share the rest. In a row 1000 wide, that leaves about
  // 240 on each side.
  row->addWidget(column, 100);
  row->addStretch(1);
  auto* c = new QVBoxLayout(column);
  c->setSpacing(14);
  auto* icon = new QLabel(column);
  icon->setObjectName(QStringLiteral("cloud-wait-icon"));
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(material::pixmap(QStringLiteral("cloud_off"), palette().color(QPalette::PlaceholderText), 48));
  title_ = wrapped(column, "cloud-wait-title");
  QFont tf = title_->font();
  tf.setBold(true);
  tf.setPixelSize(20);
  title_->setFont(tf);
  reason_ = wrapped(column, "cloud-wait-reason");
  QFont rf = reason_->font();
  rf.setPixelSize(15);
  reason_->setFont(rf);
  reason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  retry_ = new QPushButton(column);
  retry_->setObjectName(QStringLiteral("cloud-wait-retry"));
  retry_->setDefault(true);
  back_ = new QPushButton(column);
  back_->setObjectName(QStringLiteral("cloud-wait-back"));
  back_->setProperty("flat", true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(back_);
  buttons->addWidget(retry_);
  buttons->addStretch();
  c->addWidget(icon);
  c->addWidget(title_);
  c->addWidget(reason_);
  c->addSpacing(6);
  c->addLayout(buttons);
  e->addStretch();
  e->addLayout(row);
  e->addStretch();
  bodyLayout->addWidget(explained);
  explained->hide();

  // The pause between attempts is cut short and a new round begins, so the user sees the busy bar
  // again unless the problem is one that is explained at once.
  connect(retry_, &QPushButton::clicked, this, [this] {
    CloudStart::retryNow();
    wait();
  });
  connect(back_, &QPushButton::clicked, this, &CloudWaitView::backRequested);
  if (frame_ == Frame::page) {
    // On a page, Back leaves it as the app bar's arrow does.
    connect(this, &CloudWaitView::backRequested, this, [this] {
      if (Navigator* nav = Navigator::of(this)) nav->maybePop();
    });
  }
  l10n::retranslate(this, [this](const AppLocalizations&) { retranslate(); });
  // This refreshes the texts of the panel on show, so a reason that changes between attempts stays
  // current; it does not switch panels.
  connect(&CloudStart::changes(), &ChangeNotifier::changed, this, [this] { retranslate(); });
  wait();
}

// QPointer is cleared only in the base destructors, which run after this body. Raising the number
// already here makes a coroutine that resumes in between stop before it touches the view.
CloudWaitView::~CloudWaitView() { ++generation_; }

bool CloudWaitView::isExplaining() const { return explaining_; }

// The label keeps its old text after Retry, so the flag decides whether there is a reason to
// report.
QString CloudWaitView::reasonText() const { return explaining_ ? reason_->text() : QString(); }

void CloudWaitView::wait() {
  explaining_ = false;
  explained_->hide();
  waiting_->show();
  // Example: the first round is number 1 and explains itself after ten seconds, its coroutine
  // still waiting on the gate. Retry makes the number 2 and starts a second coroutine. When the
  // gate completes, the first sees 2 instead of 1 and leaves, and the second alone emits ready().
  const int generation = ++generation_;
  // A cloud that cannot come in this run is explained at once, without a wait.
  const bool atOnce = explainsAtOnce(CloudStart::problem());
  if (atOnce) explain();
  QPointer<CloudWaitView> self(this);
  startDetached(
      [](QPointer<CloudWaitView> self, int generation, bool atOnce, Timers* timers) -> QCoro::Task<void> {
        if (!atOnce) {
          auto bounded = FirebaseReady::within(FirebaseReady::kExplainAfter, *timers);
          const bool ok = co_await bounded;
          // The view may have been destroyed or a newer round begun during the wait, so both are
          // checked before any member is used.
          if (!self || self->generation_ != generation) co_return;
          if (ok) {
            // A slot may dispose of the view, so nothing after this touches it.
            emit self->ready();
            co_return;
          }
          self->explain();
        }
        // Explained, it still turns into the page once the client comes.
        co_await FirebaseReady::future();
        if (!self || self->generation_ != generation) co_return;
        emit self->ready();
      }(self, generation, atOnce, &timers_),
      QStringLiteral("Start-up"));
}

void CloudWaitView::explain() {
  // Set before retranslate(), which fills in the reason only while this flag is true.
  explaining_ = true;
  retranslate();
  waiting_->hide();
  explained_->show();
}

void CloudWaitView::retranslate() {
  const AppLocalizations& l = l10n::stringsFor(this);
  // A local backend that is starting is named: that is what the page waits for.
  waitingText_->setText(CloudStart::backend().localStarting ? cloudClientTexts(l).localBackendStarting()
                                                            : cloudClientTexts(l).cloudWaitConnecting());
  title_->setText(cloudClientTexts(l).cloudWaitTitle());
  if (explaining_) reason_->setText(cloudProblemText(this));
  retry_->setText(signInTexts(l).authRetry());
  back_->setText(commonLabelsTexts(l).commonBack());
}

void CloudWaitView::keyPressEvent(QKeyEvent* e) {
  // Only Escape without modifiers counts as Back, and accepting it keeps it from travelling on to
  // the parent widget as well.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    emit backRequested();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void CloudWaitView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Takes the focus for the view itself unless one of its children was already given it, so that a
  // key press has a way to keyPressEvent().
  if (!focusWidget() || !isAncestorOf(focusWidget())) setFocus(Qt::OtherFocusReason);
}

CloudWaitDialog::CloudWaitDialog(QWidget* parent, Timers& timers) : DialogBody(parent) {
  setObjectName(QStringLiteral("cloud-wait-dialog"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  view_ = new CloudWaitView(CloudWaitView::Frame::dialog, this, timers);
  view_->setMinimumHeight(260);
  v->addWidget(view_);
  connect(view_, &CloudWaitView::ready, this, [this] { finish(QVariant::fromValue(true)); });
  // With the dialog frame the view leaves the navigator alone, so this connection alone decides
  // what Back does here.
  connect(view_, &CloudWaitView::backRequested, this, &DialogBody::dismiss);
}
