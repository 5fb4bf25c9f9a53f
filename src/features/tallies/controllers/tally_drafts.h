#pragma once

// The app's auto-save of a stand-alone tally editor's draft: the sheet, its saved name and
// unsaved flag. Only an owner that starts it ever writes drafts; an embedded editor's
// draft is empty.

#include "core/database/auto_save_mixin.h"
#include "features/tallies/models/tally_kind.h"

#include <qcoro/qcorotask.h>

#include <QString>

class TallyEditorController;

class TallyDrafts : public AutoSaveMixin {
 public:
  explicit TallyDrafts(TallyEditorController& c) : _c(c) {}

  static QString idOf(TallyKind kind);

  QString screenIdentifier() const override;
  // The draft object of a stand-alone editor ({} for an embedded controller).
  Json serializeState() override;
  // Reads a draft back; a draft that does not read leaves the controller as it was.
  void deserializeState(const Json& draft) override;
  bool draftIsUnsaved() const override;

  // Starts drafts: from now on every change is written after the debounce.
  QCoro::Task<void> start();
  bool started() const { return started_; }
  // The editor changed or was saved: written after the debounce, or at once.
  void changed();
  void saved();

 private:
  TallyEditorController& _c;
  bool started_ = false;
};
