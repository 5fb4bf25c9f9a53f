#pragma once

#include "core/runtime/change_notifier.h"
#include "core/utils/json.h"

#include <QString>

// The contract between a kill-sheet controller and the draft auto-save. The controller
// supplies its draft document; the sink stores it (debounced) and clears it. Until the
// shared auto-save is wired in, a controller without a sink simply keeps no draft.
class DraftSource {
 public:
  virtual ~DraftSource() = default;
  virtual QString screenIdentifier() const = 0;
  virtual Json serializeState() const = 0;
  // False when the draft holds a value of the wrong kind; nothing is applied then.
  virtual bool deserializeState(const Json& draft) = 0;
  virtual bool draftIsUnsaved() const = 0;
  virtual void resetForNewOwner() = 0;
};

class DraftSink {
 public:
  virtual ~DraftSink() = default;
  // Called on every notification that is not part of applying a draft.
  virtual void draftChanged(DraftSource& source) = 0;
  // Stores an empty draft for this screen and owner.
  virtual void clearDraft(const QString& screenIdentifier) = 0;
};

// Base of the kill-sheet controllers: a change notifier whose notifications also
// schedule the draft.
class DraftedController : public ChangeNotifier, public DraftSource {
 public:
  using ChangeNotifier::ChangeNotifier;
  void setDraftSink(DraftSink* sink) { sink_ = sink; }

  // Applies a stored draft (without "_unsaved") and notifies; false when it cannot be read.
  bool restoreDraft(Json draft) {
    if (draft.is_object()) draft.erase("_unsaved");
    applying_ = true;
    const bool ok = draft.is_object() && deserializeState(draft);
    applying_ = false;
    if (ok) notifyListeners();
    return ok;
  }

 protected:
  void notifyListeners() {
    notifyChanged();
    if (sink_ && !applying_) sink_->draftChanged(*this);
  }
  void clearDraftState() {
    if (sink_) sink_->clearDraft(screenIdentifier());
  }

 private:
  DraftSink* sink_ = nullptr;
  bool applying_ = false;
};
