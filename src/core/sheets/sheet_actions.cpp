#include "core/sheets/sheet_actions.h"

#include "core/auth/account_gate.h"
#include "core/auth/app_owner.h"
#include "core/auth/pending_task.h"
#include "core/database/auto_save_mixin.h"
#include "core/routing/app_navigators.h"
#include "core/routing/navigator.h"
#include "core/runtime/clock.h"
#include "core/sheets/sheet_dialogs.h"
#include "core/sheets/sheet_export.h"
#include "core/sheets/sheet_hub.h"
#include "core/utils/error_text.h"
#include "core/widgets/app_feedback.h"
#include "l10n/settings_shared_texts.h"
#include "l10n/sheet_frame_texts.h"
#include "l10n/tally_strings_texts.h"
#include "core/l10n/localization_scope.h"

#include <QDebug>

namespace {

using Workspace = SheetActions::Workspace;

void actionsLog(const QString& line) { qDebug().noquote() << line; }

const AppLocalizations& strings(const QPointer<QWidget>& context) { return l10n::stringsFor(context.data()); }

bool shown(const QPointer<QWidget>& context) { return SheetActions::isShown(context); }

// Takes the keyboard away from the screen's fields, so an edit under way is committed.
void unfocus(const QPointer<QWidget>& context) {
  if (!context) return;
  QWidget* focused = context->window()->focusWidget();
  if (focused && (focused == context || context->isAncestorOf(focused))) focused->clearFocus();
}

QCoro::Task<bool> gate(QPointer<QWidget> context, Workspace workspace, GuestReason reason, QString action) {
  std::optional<PendingTask> resume(PendingTask{workspace->kind().route(), action, std::nullopt});
  auto asking = AccountGate::require(context, reason, resume);
  co_return co_await asking;
}

bool hasData(const QPointer<QWidget>& context, const Workspace& workspace, const QString& message) {
  if (workspace->hasData()) return true;
  AppFeedback::showError(context, message);
  return false;
}

// The work's result; a spinner card on the root navigator while it lasts longer than
// kSpinnerDelay. The card goes when the work ends, with a result or a failure.
struct Progress {
  bool done = false;
  TimerId timer = 0;
  QPointer<DialogBody> card;
};

std::shared_ptr<Progress> startProgress(QPointer<QWidget> context, QString label) {
  auto state = std::make_shared<Progress>();
  state->timer = Timers::instance().singleShot(SheetActions::kSpinnerDelay, [context, state, label] {
    state->timer = 0;
    if (state->done || !shown(context)) return;
    auto* card = new SheetProgressCard(label);
    state->card = card;
    QWidget* host = AppNavigators::main() ? static_cast<QWidget*>(AppNavigators::main()) : context.data();
    auto showing = presentDialog(host, card);
    (void)showing;  // it ends when the work does
  });
  return state;
}

void endProgress(const std::shared_ptr<Progress>& state) {
  state->done = true;
  if (state->timer) Timers::instance().cancel(state->timer);
  if (state->card) state->card->finish(QVariant());
}

QCoro::Task<QList<SavedSheetEntry>> listWithProgress(QPointer<QWidget> context, Workspace workspace, QString label) {
  auto progress = startProgress(context, label);
  std::exception_ptr error;
  QList<SavedSheetEntry> out;
  try {
    auto listing = workspace->listSaved();
    out = co_await listing;
  } catch (...) {
    error = std::current_exception();
  }
  endProgress(progress);
  if (error) std::rethrow_exception(error);
  co_return out;
}

// A save that fails is tried once more at once; the second outcome is final.
QCoro::Task<void> saveTwice(Workspace workspace, QString name) {
  bool again = false;
  try {
    auto saving = workspace->save(name);
    co_await saving;
  } catch (...) {
    actionsLog(QStringLiteral("Sheet save failed, trying again: ") + currentErrorText());
    again = true;
  }
  if (!again) co_return;
  auto retry = workspace->save(name);
  co_await retry;
}

QCoro::Task<bool> confirm(QPointer<QWidget> context, QString action, QString body, QString title) {
  auto asking = showDialog<SheetConfirmDialog>(context.data(), title, body, action);
  const std::optional<bool> answer = co_await asking;
  co_return answer.value_or(false);
}

QCoro::Task<bool> write(QPointer<QWidget> context, Workspace workspace, QString name) {
  if (auto* note = dynamic_cast<SheetSaveNote*>(workspace.get())) {
    auto asking = note->askSaveNote(context.data());
    const bool noted = co_await asking;
    if (!noted || !shown(context)) co_return false;
  }
  auto progress = startProgress(context, settingsSharedTexts(strings(context)).sheetSaving());
  QString failure;
  try {
    auto saving = saveTwice(workspace, name);
    co_await saving;
  } catch (...) {
    failure = currentErrorText();
  }
  endProgress(progress);
  if (!failure.isEmpty()) {
    actionsLog(QStringLiteral("Sheet save failed: ") + failure);
    if (shown(context)) AppFeedback::showError(context, settingsSharedTexts(strings(context)).sheetSaveFailed());
    co_return false;
  }
  if (shown(context)) AppFeedback::showSuccess(context, tallyStringsTexts(strings(context)).sheetSaved(name));
  co_return true;
}

QCoro::Task<std::optional<QString>> askName(QPointer<QWidget> context, QString proposed, QString title) {
  auto asking = showDialog<SheetNameDialog>(context.data(), proposed, title);
  co_return co_await asking;
}

QCoro::Task<bool> saveNamed(QPointer<QWidget> context, Workspace workspace, bool firstSave) {
  const AppLocalizations& l = strings(context);
  if (!hasData(context, workspace, settingsSharedTexts(l).sheetNothingToSave())) co_return false;
  const QString title = firstSave ? tallyStringsTexts(l).sheetSaveTitle() : tallyStringsTexts(l).sheetSaveAsTitle();
  const QString proposed = firstSave ? workspace->suggestedName()
                                     : tallyStringsTexts(l).sheetCopyName(workspace->sheetName().value_or(QString()));
  auto asking = askName(context, proposed, title);
  const std::optional<QString> name = co_await asking;
  if (!name || !shown(context)) co_return false;
  QList<SavedSheetEntry> saved;
  try {
    auto listing = listWithProgress(context, workspace, settingsSharedTexts(strings(context)).sheetSaving());
    saved = co_await listing;
  } catch (...) {
    actionsLog(QStringLiteral("Saved sheets not listed before a save: ") + currentErrorText());
    if (shown(context)) AppFeedback::showError(context, settingsSharedTexts(strings(context)).sheetSaveFailed());
    co_return false;
  }
  if (!shown(context)) co_return false;
  // Namesakes: the same name in any case, or a name that makes the same file (A/B and A-B).
  const QString lower = name->toLower();
  const QString fileName = SheetHub::fileNameOf(*name).toLower();
  QList<SavedSheetEntry> namesakes;
  bool sameName = false;
  for (const SavedSheetEntry& e : saved) {
    const bool named = e.name.trimmed().toLower() == lower;
    if (named || SheetHub::fileNameOf(e.name).toLower() == fileName) {
      namesakes.append(e);
      sameName = sameName || named;
    }
  }
  if (!namesakes.isEmpty()) {
    const AppLocalizations& s = strings(context);
    auto asking2 =
        confirm(context, tallyStringsTexts(s).sheetReplace(),
                sameName ? tallyStringsTexts(s).sheetReplaceBody() : sheetFrameTexts(s).sheetReplaceFileBody(),
                tallyStringsTexts(s).sheetReplaceTitle(*name));
    const bool replace = co_await asking2;
    if (!replace || !shown(context)) co_return false;
  }
  // Written first: when the write fails, the sheets it was to replace are all still there.
  auto writing = write(context, workspace, *name);
  const bool written = co_await writing;
  if (!written) co_return false;
  // The write replaced the namesakes of its own file name; the others go now.
  for (const SavedSheetEntry& e : namesakes) {
    if (SheetHub::fileNameOf(e.identifier).toLower() == fileName) continue;
    try {
      auto deleting = workspace->deleteSaved(e);
      co_await deleting;
    } catch (...) {
      actionsLog(QStringLiteral("Replaced sheet not deleted: ") + currentErrorText());
    }
  }
  if (!namesakes.isEmpty()) SheetActions::savedChanged().setValue(SheetActions::savedChanged().value() + 1);
  co_return true;
}

QCoro::Task<bool> settleChanges(QPointer<QWidget> context, Workspace workspace) {
  if (!workspace->isDirty() || !workspace->hasData()) co_return true;
  auto asking = showDialog<SheetUnsavedDialog>(context.data());
  const std::optional<int> answer = co_await asking;
  if (!answer || !shown(context)) co_return false;
  if (*answer == 1) {
    auto saving = SheetActions::save(context, workspace);
    co_return co_await saving;
  }
  if (AutoSaveMixin* drafts = workspace->autoSave()) drafts->forgetDraft();
  co_return true;
}

QCoro::Task<std::optional<SavedSheetEntry>> pick(QPointer<QWidget> context, Workspace workspace) {
  while (shown(context)) {
    QList<SavedSheetEntry> entries;
    try {
      auto listing = listWithProgress(context, workspace, QString());
      entries = co_await listing;
    } catch (...) {
      actionsLog(QStringLiteral("Saved sheets not listed: ") + currentErrorText());
      if (shown(context)) AppFeedback::showError(context, settingsSharedTexts(strings(context)).sheetOpenFailed());
      co_return std::nullopt;
    }
    if (!shown(context)) co_return std::nullopt;
    if (entries.isEmpty()) {
      AppFeedback::showInfo(context, tallyStringsTexts(strings(context)).sheetNoSaved());
      co_return std::nullopt;
    }
    auto asking = showDialog<SavedSheetsDialog>(context.data(), entries, workspace->sheetName());
    const std::optional<SavedSheetPick> chosen = co_await asking;
    if (!chosen || !shown(context)) co_return std::nullopt;
    if (!chosen->remove) co_return chosen->entry;
    const AppLocalizations& l = strings(context);
    auto asking2 = confirm(context, sheetFrameTexts(l).generalDelete(), settingsSharedTexts(l).sheetDeleteBody(),
                           tallyStringsTexts(l).sheetDeleteTitle(chosen->entry.name));
    const bool confirmed = co_await asking2;
    if (!shown(context)) co_return std::nullopt;
    if (!confirmed) continue;
    const SavedSheetEntry gone = chosen->entry;
    bool deleted = true;
    try {
      auto deleting = workspace->deleteSaved(gone);
      co_await deleting;
    } catch (...) {
      actionsLog(QStringLiteral("Saved sheet not deleted: ") + currentErrorText());
      deleted = false;
    }
    if (!deleted) {
      if (shown(context)) AppFeedback::showError(context, settingsSharedTexts(strings(context)).sheetSaveFailed());
      continue;
    }
    if (workspace->sheetName() == gone.name && !workspace->forgetSavedName() && !workspace->isDirty()) {
      workspace->startNew();
      if (AutoSaveMixin* drafts = workspace->autoSave()) drafts->forgetDraft();
    }
    SheetActions::savedChanged().setValue(SheetActions::savedChanged().value() + 1);
    if (shown(context)) AppFeedback::showInfo(context, tallyStringsTexts(strings(context)).sheetDeleted(gone.name));
  }
  co_return std::nullopt;
}

QCoro::Task<bool> openEntry(Workspace workspace, SavedSheetEntry entry) {
  try {
    auto opening = workspace->open(entry);
    co_return co_await opening;
  } catch (...) {
    actionsLog(QStringLiteral("Sheet not opened: ") + currentErrorText());
    co_return false;
  }
}

QCoro::Task<void> resumeAction(QPointer<QWidget> context, Workspace workspace, QString action) {
  AutoSaveMixin* drafts = workspace->autoSave();
  if (drafts && !workspace->hasData()) {
    QPointer<AutoSaveMixin> watched(drafts);
    auto reading = drafts->draftRead();
    co_await reading;
    if (watched && watched->offeredDraft()) {
      try {
        auto restoring = workspace->restoreDraft();
        co_await restoring;
      } catch (...) {
        actionsLog(QStringLiteral("Draft not restored before a resumed action: ") + currentErrorText());
      }
    }
  }
  if (!shown(context)) co_return;
  // Started, not waited for; any other action (the return to the sheet after sign-in) only
  // puts the draft back.
  if (action == QLatin1String("save")) {
    auto t = SheetActions::save(context, workspace);
    (void)t;
  } else if (action == QLatin1String("saveAs")) {
    auto t = SheetActions::saveAs(context, workspace);
    (void)t;
  } else if (action == QLatin1String("export")) {
    auto t = SheetActions::exportSheet(context, workspace);
    (void)t;
  } else if (action == QLatin1String("open")) {
    auto t = SheetActions::open(context, workspace);
    (void)t;
  }
}

}  // namespace

ValueNotifier<int>& SheetActions::savedChanged() {
  static ValueNotifier<int>* n = new ValueNotifier<int>(0);  // lives for the process
  return *n;
}

bool SheetActions::isShown(const QPointer<QWidget>& context) {
  if (!context) return false;
  Navigator* nav = Navigator::of(context.data());
  if (!nav) return true;
  for (Route* r : nav->stack()) {
    QWidget* page = r->widget();
    if (page && (page == context.data() || page->isAncestorOf(context.data()))) return true;
  }
  return false;
}

QCoro::Task<bool> SheetActions::save(QPointer<QWidget> context, Workspace workspace) {
  auto gating = gate(context, workspace, GuestReason::Save, QStringLiteral("save"));
  const bool may = co_await gating;
  if (!may || !shown(context)) co_return false;
  if (!workspace->sheetName()) {
    auto naming = saveNamed(context, workspace, true);
    co_return co_await naming;
  }
  if (!hasData(context, workspace, settingsSharedTexts(strings(context)).sheetNothingToSave())) co_return false;
  auto writing = write(context, workspace, *workspace->sheetName());
  co_return co_await writing;
}

QCoro::Task<bool> SheetActions::saveAs(QPointer<QWidget> context, Workspace workspace) {
  auto gating = gate(context, workspace, GuestReason::Save, QStringLiteral("saveAs"));
  const bool may = co_await gating;
  if (!may || !shown(context)) co_return false;
  auto naming = saveNamed(context, workspace, !workspace->sheetName().has_value());
  co_return co_await naming;
}

QCoro::Task<void> SheetActions::open(QPointer<QWidget> context, Workspace workspace) {
  auto gating = gate(context, workspace, GuestReason::Save, QStringLiteral("open"));
  const bool may = co_await gating;
  if (!may || !shown(context)) co_return;
  auto settling = settleChanges(context, workspace);
  const bool settled = co_await settling;
  if (!settled || !shown(context)) co_return;
  auto picking = pick(context, workspace);
  const std::optional<SavedSheetEntry> entry = co_await picking;
  if (!entry || !shown(context)) co_return;
  unfocus(context);
  auto opening = openEntry(workspace, *entry);
  const bool opened = co_await opening;
  if (!shown(context)) co_return;
  if (opened) AppFeedback::showSuccess(context, settingsSharedTexts(strings(context)).sheetOpened(entry->name));
  else AppFeedback::showError(context, settingsSharedTexts(strings(context)).sheetOpenFailed());
}

QCoro::Task<void> SheetActions::openNamed(QPointer<QWidget> context, Workspace workspace, QString name) {
  auto settling = settleChanges(context, workspace);
  const bool settled = co_await settling;
  if (!settled || !shown(context)) co_return;
  auto opening = openEntry(workspace, SavedSheetEntry{name, name, std::nullopt, QString(), QString(), {}});
  const bool opened = co_await opening;
  if (!shown(context)) co_return;
  if (opened) AppFeedback::showSuccess(context, settingsSharedTexts(strings(context)).sheetOpened(name));
  else AppFeedback::showError(context, settingsSharedTexts(strings(context)).sheetOpenFailed());
}

QCoro::Task<void> SheetActions::newSheet(QPointer<QWidget> context, Workspace workspace) {
  auto settling = settleChanges(context, workspace);
  const bool settled = co_await settling;
  if (!settled || !shown(context)) co_return;
  unfocus(context);
  workspace->startNew();
}

QCoro::Task<void> SheetActions::exportSheet(QPointer<QWidget> context, Workspace workspace) {
  auto gating = gate(context, workspace, GuestReason::Export, QStringLiteral("export"));
  const bool may = co_await gating;
  if (!may || !shown(context)) co_return;
  if (!hasData(context, workspace, tallyStringsTexts(strings(context)).sheetNothingToExport())) co_return;
  auto exporting = SheetExporter::open(context.data(), workspace, workspace->kind().folder());
  co_await exporting;
}

QCoro::Task<bool> SheetActions::confirmLeave(QPointer<QWidget> context, Workspace workspace) {
  if (AppOwner::isGuest()) co_return true;  // a guest's work is kept as a draft on leaving
  auto settling = settleChanges(context, workspace);
  co_return co_await settling;
}

SheetLeft SheetActions::settleLeave(const Workspace& workspace) {
  AutoSaveMixin* drafts = workspace->autoSave();
  if (!drafts) return SheetLeft::nothing;
  if (AppOwner::isGuest() && workspace->hasData()) {
    drafts->keepForRestore();
    return SheetLeft::keptDraft;
  }
  drafts->forgetDraft();
  return SheetLeft::dropped;
}

void SheetActions::clearAfterLeave(const Workspace& workspace, SheetLeft left) {
  AutoSaveMixin* drafts = workspace->autoSave();
  if (!drafts || drafts->isDisposed() || left == SheetLeft::nothing) return;
  try {
    if (left == SheetLeft::keptDraft) {
      drafts->clearKeepingDraft([workspace] { workspace->startNew(); });
    } else {
      workspace->startNew();
      drafts->forgetDraft();
    }
  } catch (...) {
    actionsLog(QStringLiteral("Sheet not cleared after leaving: ") + currentErrorText());
  }
}

QCoro::Task<void> SheetActions::continueWith(QPointer<QWidget> context, Workspace workspace, SavedSheetEntry entry) {
  auto settling = settleChanges(context, workspace);
  const bool settled = co_await settling;
  if (!settled || !shown(context)) co_return;
  unfocus(context);
  auto opening = openEntry(workspace, entry);
  const bool opened = co_await opening;
  if (!shown(context)) co_return;
  if (opened) {
    if (AutoSaveMixin* drafts = workspace->autoSave()) drafts->dismissDraft();
    AppFeedback::showSuccess(context, settingsSharedTexts(strings(context)).sheetOpened(entry.name));
  } else {
    AppFeedback::showError(context, settingsSharedTexts(strings(context)).sheetOpenFailed());
  }
}

QCoro::Task<void> SheetActions::restore(QPointer<QWidget> context, Workspace workspace) {
  unfocus(context);
  bool restored = false;
  try {
    auto restoring = workspace->restoreDraft();
    restored = co_await restoring;
  } catch (...) {
    actionsLog(QStringLiteral("Draft not restored: ") + currentErrorText());
  }
  if (!restored && shown(context))
    AppFeedback::showError(context, settingsSharedTexts(strings(context)).sheetOpenFailed());
}

void SheetActions::resumePending(QPointer<QWidget> context, Workspace workspace) {
  const std::optional<QString> action = PendingTask::actionFor(workspace->kind().route());
  if (!action) return;
  const QString what = *action;
  Timers::instance().singleShot(kResumeDelay, [context, workspace, what] {
    if (!shown(context)) return;
    auto t = resumeAction(context, workspace, what);
    (void)t;
  });
}
