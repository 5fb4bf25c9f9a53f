#include "features/tallies/string_builder/string_build_controller.h"

#include "core/diagnostics/detached_task.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"
#include "features/tallies/models/tally_json.h"

#include <QDebug>
#include <QSet>
#include <algorithm>

const QString StringBuildController::kDraftId = QStringLiteral("tally_draft_string");
QPointer<StringBuildController> StringBuildController::_open;

StringBuildController::StringBuildController(bool keepDraft, QObject* parent)
    : AutoSaveMixin(parent), keepDraft_(keepDraft), _build(blank()), calc_(StringBuildCalc::compute(_build)) {}

StringBuildController* StringBuildController::open() { return _open.data(); }
void StringBuildController::setOpen(StringBuildController* c) { _open = c; }
void StringBuildController::clearOpen(StringBuildController* c) {
  if (_open.data() == c) _open = nullptr;
}

StringBuild StringBuildController::blank() {
  StringBuild b;
  b.header = TallyHeader();
  b.header.date = IsoStamp::now();
  b.header.safetyFactor = 15;
  b.runType = RunType::drillString;
  return b;
}

int StringBuildController::indexOfKey(const QString& key) const {
  for (int i = 0; i < _build.segments.size(); ++i)
    if (_build.segments[i].key == key) return i;
  return -1;
}

void StringBuildController::_set(StringBuild next) {
  _build = std::move(next);
  _dirty = true;
  calc_ = StringBuildCalc::compute(_build);
  notifyChanged();
}

void StringBuildController::_commit(StringBuild next) {
  undo_.append(_build);
  while (undo_.size() > kHistoryDepth) undo_.removeFirst();
  redo_.clear();
  _set(std::move(next));
}

void StringBuildController::load(const StringBuild& build, std::optional<QString> name, bool dirty) {
  _build = build;
  name_ = std::move(name);
  _dirty = dirty;
  undo_.clear();
  redo_.clear();
  _changed.clear();
  calc_ = StringBuildCalc::compute(_build);
  notifyChanged();
}

void StringBuildController::startNew() { load(blank(), std::nullopt); }

void StringBuildController::markSaved(const QString& name) {
  name_ = name;
  _dirty = false;
  notifyChanged();
  if (keepDraft_) startDetached(saveDraftNow(), QStringLiteral("Drafts"));
}

template <class F>
void StringBuildController::_eachWithKey(const QString& key, F change) {
  StringBuild next = _build;
  for (BuildSegment& s : next.segments)
    if (s.key == key) change(s);
  _commit(std::move(next));
}

void StringBuildController::addSegment(const BuildSegment& segment) {
  StringBuild next = _build;
  next.segments.append(segment);
  _commit(std::move(next));
}

int StringBuildController::addSaved(const QList<SavedTally>& saved) {
  if (saved.isEmpty()) return 0;
  StringBuild next = _build;
  for (const SavedTally& s : saved) next.segments.append(segmentFrom(s));
  _commit(std::move(next));
  return static_cast<int>(saved.size());
}

void StringBuildController::updateSegment(const BuildSegment& segment) {
  _eachWithKey(segment.key, [&](BuildSegment& s) { s = segment; });
}

void StringBuildController::moveSegment(int from, int to) {
  const int n = static_cast<int>(_build.segments.size());
  if (from < 0 || from >= n) return;
  StringBuild next = _build;
  const BuildSegment moved = next.segments.takeAt(from);
  next.segments.insert(std::clamp(to, 0, n - 1), moved);
  _commit(std::move(next));
}

void StringBuildController::removeSegment(const QString& key) {
  StringBuild next = _build;
  next.segments.removeIf([&](const BuildSegment& s) { return s.key == key; });
  _commit(std::move(next));
}

void StringBuildController::setPartOfLiner(const QString& key, bool on) {
  _eachWithKey(key, [on](BuildSegment& s) { s.partOfLiner = on; });
}

void StringBuildController::setFill(const QString& key, bool on) {
  StringBuild next = _build;
  for (BuildSegment& s : next.segments) {
    if (s.key == key) s.fillToTarget = on;
    else if (on) s.fillToTarget = false;
  }
  _commit(std::move(next));
}

void StringBuildController::updateFromSource(const QString& key) {
  const auto found = _changed.constFind(key);
  if (found == _changed.constEnd()) return;
  const SavedTally saved = *found;
  const BuildSegment fresh = segmentFrom(saved);
  _changed.remove(key);
  std::optional<IsoStamp> stamp;
  if (saved.entry.modified) stamp = IsoStamp{*saved.entry.modified, 0};
  _eachWithKey(key, [&](BuildSegment& s) {
    s.sheet = fresh.sheet;
    s.sourceModified = stamp;
  });
}

void StringBuildController::setHeader(const TallyHeader& header) {
  StringBuild next = _build;
  next.header = header;
  _commit(std::move(next));
}

void StringBuildController::setDetails(const TallyHeader& header, RunType runType, std::optional<double> previousShoe) {
  StringBuild next = _build;
  next.header = header;
  next.runType = runType;
  next.previousShoe = previousShoe;
  _commit(std::move(next));
}

BuildSegment StringBuildController::segmentFrom(const SavedTally& saved) const {
  TallySheet sheet = TallySheet::fromJson(saved.data, saved.kind);
  if (sheet.header.title.trimmed().isEmpty()) sheet.header.title = saved.entry.name;
  BuildSegment s = BuildSegment::make(std::move(sheet));
  s.sourceName = saved.entry.name;
  if (saved.entry.modified) s.sourceModified = IsoStamp{*saved.entry.modified, 0};
  s.partOfLiner = _build.runType == RunType::linerRun && saved.kind == TallyKind::casing;
  return s;
}

void StringBuildController::undo() {
  if (undo_.isEmpty()) return;
  redo_.append(_build);
  _set(undo_.takeLast());
}

void StringBuildController::redo() {
  if (redo_.isEmpty()) return;
  undo_.append(_build);
  _set(redo_.takeLast());
}

QCoro::Task<void> StringBuildController::checkSources(const TallyLibrary& library) {
  QPointer<StringBuildController> self = this;
  QList<BuildSegment> sourced;
  QSet<TallyKind> kindSet;
  for (const BuildSegment& s : _build.segments)
    if (s.sourceName) {
      sourced << s;
      kindSet.insert(s.sheet.kind);
    }
  if (sourced.isEmpty()) {
    _changed.clear();
    co_return;
  }
  QList<TallyKind> kinds;
  for (TallyKind k : kTallyKinds)
    if (kindSet.contains(k)) kinds << k;
  auto listing = library.list(kinds);
  const QList<SavedTally> saved = co_await listing;
  if (!self) co_return;
  QHash<QString, SavedTally> marks;
  for (const BuildSegment& part : sourced)
    for (const SavedTally& t : saved) {
      if (t.kind != part.sheet.kind || t.entry.name != *part.sourceName) continue;
      const bool newer =
          t.entry.modified && t.entry.modified->isValid() &&
          (!part.sourceModified || !part.sourceModified->isValid() || *t.entry.modified > part.sourceModified->at);
      if (newer) marks.insert(part.key, t);
    }
  self->_changed = std::move(marks);
  self->notifyChanged();
}

Json StringBuildController::serializeState() {
  if (!keepDraft_) return Json::object();
  Json out = Json::object();
  out["build"] = _build.toJson();
  if (name_) out["name"] = name_->toStdString();
  out["dirty"] = _dirty && _build.hasData();
  return out;
}

void StringBuildController::deserializeState(const Json& state) {
  const Json* build = json::find(state, "build");
  if (!build || !build->is_object()) return;
  try {
    StringBuild read = StringBuild::fromJson(*build);
    const auto name = tallyjson::strictText(state, "name");
    const Json* dirty = json::find(state, "dirty");
    load(read, name, dirty && dirty->is_boolean() && dirty->get<bool>());
  } catch (...) {
    qDebug().noquote() << QStringLiteral("String draft could not be read: ") + currentErrorText();
  }
}
