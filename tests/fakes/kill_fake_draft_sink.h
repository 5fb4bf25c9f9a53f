#pragma once

#include "features/kill_sheet/controllers/draft_hooks.h"

#include <QStringList>
#include <vector>

// Records every draft a kill-sheet controller hands over, at once (no debounce).
class KillFakeDraftSink : public DraftSink {
 public:
  void draftChanged(DraftSource& source) override {
    Json j = source.serializeState();
    j["_unsaved"] = source.draftIsUnsaved();
    saved.push_back(j);
  }
  void clearDraft(const QString& screenIdentifier) override { cleared << screenIdentifier; }

  std::vector<Json> saved;
  QStringList cleared;
};
