/*
 * Asks a yes or no question and can run work before a yes closes the dialog. confirmQuestion shows
 * the dialog and awaits its answer. Cancel finishes with false at once, while confirm starts a
 * coroutine that awaits the work and then finishes with true.
 */
#include "core/widgets/confirm_dialog.h"

#include "core/theme/app_style_sheet.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/localization_scope.h"
#include "l10n/settings_shared_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QString ConfirmDialog::buttonName(const QString& dialogName, const char* which) {
  static const QString kSuffix = QStringLiteral("_dialog");
  QString stem = dialogName;
  // "logout_dialog" with "cancel" gives "logout_cancel"; a name without the suffix is kept whole.
  if (stem.endsWith(kSuffix)) stem.chop(kSuffix.size());
  return stem + QLatin1Char('_') + QLatin1String(which);
}

ConfirmDialog::ConfirmDialog(ConfirmQuestion q, std::function<QCoro::Task<void>()> work, QWidget* context)
    : work_(std::move(work)) {
  setObjectName(q.name);
  setMaxBodyWidth(q.maxWidth);
  // Strings are looked up from the calling view when there is one, else from the dialog itself.
  const AppLocalizations& l = l10n::stringsFor(context ? context : this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 20, 24, 14);
  v->setSpacing(12);
  auto* title = new QLabel(q.title, this);
  if (!q.titleName.isEmpty()) title->setObjectName(q.titleName);
  setStyleProperty(title, "role", QStringLiteral("dialogTitle"));
  auto* body = new QLabel(q.body, this);
  body->setWordWrap(true);
  v->addWidget(title);
  v->addWidget(body);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* cancel = new QPushButton(q.cancelText.isEmpty() ? settingsSharedTexts(l).cancel() : q.cancelText, this);
  cancel->setObjectName(buttonName(q.name, "cancel"));
  cancel->setProperty("flat", true);
  auto* yes = new QPushButton(q.confirmText, this);
  yes->setObjectName(buttonName(q.name, "confirm"));
  yes->setProperty("flat", true);
  if (q.danger) yes->setProperty("danger", true);
  connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
  // A click handler cannot await, so the coroutine is started detached.
  connect(yes, &QPushButton::clicked, this, [this] { startDetached(confirmed(), QStringLiteral("Confirmation")); });
  row->addWidget(cancel);
  row->addWidget(yes);
  v->addLayout(row);
}

QCoro::Task<void> ConfirmDialog::confirmed() {
  // The dialog may be destroyed while the work is awaited; the weak pointer keeps finish from
  // being called on a deleted object.
  QPointer<ConfirmDialog> self(this);
  if (work_) co_await work_();
  if (self) finish(true);
}

QCoro::Task<bool> confirmQuestion(QWidget* context, ConfirmQuestion question, std::function<QCoro::Task<void>()> work) {
  const auto answer = co_await showDialog<ConfirmDialog>(context, std::move(question), std::move(work), context);
  // A dialog that ends without an answer counts as a no.
  co_return answer.value_or(false);
}
