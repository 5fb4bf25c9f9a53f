#pragma once

// The combined string while the string builder edits it: the build, its saved name and
// unsaved flag, the computed string, a 60-step undo and redo of whole builds, and the
// parts whose saved source tally changed since it was copied. Every edit makes a new
// build and recomputes the string before listeners hear of it. The draft goes through
// the app's auto-save; a controller made only to export keeps no draft.

#include "core/database/auto_save_mixin.h"
#include "features/tallies/calc/string_build_calc.h"
#include "features/tallies/models/string_build.h"
#include "features/tallies/services/tally_library.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

class StringBuildController : public AutoSaveMixin {
  Q_OBJECT
 public:
  static constexpr int kHistoryDepth = 60;
  static const QString kDraftId;

  explicit StringBuildController(bool keepDraft = true, QObject* parent = nullptr);

  // The controller of the open string builder screen, if any.
  static StringBuildController* open();
  static void setOpen(StringBuildController* c);
  // Clears the open controller only when it is still `c`.
  static void clearOpen(StringBuildController* c);

  static StringBuild blank();

  bool keepDraft() const { return keepDraft_; }
  const StringBuild& build() const { return _build; }
  const std::optional<QString>& name() const { return name_; }
  bool dirty() const { return _dirty; }
  const BuildCalc& calc() const { return calc_; }
  bool hasData() const { return _build.hasData(); }
  bool canUndo() const { return !undo_.isEmpty(); }
  bool canRedo() const { return !redo_.isEmpty(); }
  int undoCount() const { return undo_.size(); }
  const QHash<QString, SavedTally>& changedSources() const { return _changed; }
  int indexOfKey(const QString& key) const;

  void load(const StringBuild& build, std::optional<QString> name, bool dirty = false);
  void startNew();
  void markSaved(const QString& name);

  // ---- edits: each one undo step ----
  void addSegment(const BuildSegment& segment);
  int addSaved(const QList<SavedTally>& saved);
  void updateSegment(const BuildSegment& segment);
  void moveSegment(int from, int to);
  void removeSegment(const QString& key);
  void setPartOfLiner(const QString& key, bool on);
  void setFill(const QString& key, bool on);
  void updateFromSource(const QString& key);
  void setHeader(const TallyHeader& header);
  void setDetails(const TallyHeader& header, RunType runType, std::optional<double> previousShoe);

  BuildSegment segmentFrom(const SavedTally& saved) const;
  void undo();
  void redo();
  // Marks the parts whose saved source is newer than their copy.
  QCoro::Task<void> checkSources(const TallyLibrary& library);

  // ---- drafts ----
  QString screenIdentifier() const override { return kDraftId; }
  Json serializeState() override;
  void deserializeState(const Json& state) override;
  bool draftIsUnsaved() const override { return _dirty && _build.hasData(); }

 private:
  void _set(StringBuild next);
  void _commit(StringBuild next);
  template <class F>
  void _eachWithKey(const QString& key, F change);

  bool keepDraft_;
  StringBuild _build;
  std::optional<QString> name_;
  bool _dirty = false;
  QList<StringBuild> undo_;
  QList<StringBuild> redo_;
  QHash<QString, SavedTally> _changed;
  BuildCalc calc_;
  static QPointer<StringBuildController> _open;
};
