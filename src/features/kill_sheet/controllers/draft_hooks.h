#pragma once

#include "core/database/auto_save_mixin.h"
#include "core/utils/json_fwd.h"

// Base of the kill-sheet controllers: the app's draft auto-save over the sheet's own
// draft document. A draft holding a value of the wrong kind is refused whole (the
// auto-save logs it) and leaves the sheet as it was.
class DraftedController : public AutoSaveMixin {
 public:
  using AutoSaveMixin::AutoSaveMixin;

  virtual Json draftDocument() const = 0;
  virtual bool applyDraft(const Json& draft) = 0;

  Json serializeState() override;
  void deserializeState(const Json& draft) override;

 protected:
  // Every notification also re-arms the draft timer of the auto-save.
  void notifyListeners() { notifyChanged(); }
};
