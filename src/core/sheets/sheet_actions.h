#pragma once

#include "core/runtime/change_notifier.h"
#include "core/sheets/sheet_workspace.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

// What leaving a sheet screen did with the worksheet's draft.
enum class SheetLeft { dropped, keptDraft, nothing };

// The user's actions on a worksheet, shared by every sheet screen through its app bar,
// leave guard and resume bar: save, save as, open, open by name, new, export, the question
// about unsaved changes, what leaving does with the draft, continue, restore, and the
// action a guest began before signing in. They know the sheet only by its workspace.
//
// Each action takes the screen (`context`) and, after every wait, ends without a word
// when the screen is no longer shown. Outcomes are snack bars (AppFeedback); failures of
// background steps are debug lines.
class SheetActions {
 public:
  using Workspace = std::shared_ptr<SheetWorkspace>;

  // A spinner shows only for actions that last longer than this.
  static constexpr std::chrono::milliseconds kSpinnerDelay{250};
  // A resumed action starts this long after its screen's app bar was built.
  static constexpr std::chrono::milliseconds kResumeDelay{600};

  // Rises by one whenever saved sheets were deleted from the open dialog or replaced by
  // a save; the resume bar reads the last saved sheet again on each change.
  static ValueNotifier<int>& savedChanged();

  // True when the sheet was written.
  static QCoro::Task<bool> save(QPointer<QWidget> context, Workspace workspace);
  static QCoro::Task<bool> saveAs(QPointer<QWidget> context, Workspace workspace);
  // Picks a saved sheet in the saved-sheets dialog (where sheets can also be deleted) and opens it.
  static QCoro::Task<void> open(QPointer<QWidget> context, Workspace workspace);
  static QCoro::Task<void> openNamed(QPointer<QWidget> context, Workspace workspace, QString name);
  static QCoro::Task<void> newSheet(QPointer<QWidget> context, Workspace workspace);
  // Share: the export sheet (SheetExporter) for a sheet with data.
  static QCoro::Task<void> exportSheet(QPointer<QWidget> context, Workspace workspace);
  // Whether the screen may be left: a guest is never asked.
  static QCoro::Task<bool> confirmLeave(QPointer<QWidget> context, Workspace workspace);
  // Run as the screen is left: a guest's unsaved work is kept as a draft, others' is dropped.
  static SheetLeft settleLeave(const Workspace& workspace);
  // Run after the screen has gone: empties the long-lived controller.
  static void clearAfterLeave(const Workspace& workspace, SheetLeft left);
  // The resume bar's two choices.
  static QCoro::Task<void> continueWith(QPointer<QWidget> context, Workspace workspace, SavedSheetEntry entry);
  static QCoro::Task<void> restore(QPointer<QWidget> context, Workspace workspace);
  // Starts, kResumeDelay later, the action a guest began before signing in, when it
  // belongs to this kind's route (after a stored draft is restored on an empty sheet).
  static void resumePending(QPointer<QWidget> context, Workspace workspace);

  // Whether the screen is still shown: alive, and its page still on its navigator.
  static bool isShown(const QPointer<QWidget>& context);
};
