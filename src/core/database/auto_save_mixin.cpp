#include "core/database/auto_save_mixin.h"

#include <QSet>

#include "core/diagnostics/detached_task.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"

#include "core/auth/app_owner.h"
#include "core/runtime/app_pauses.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <algorithm>
#include <exception>
#include <vector>

namespace {

struct LiveSet {
  std::vector<AutoSaveMixin*> controllers;
  bool ownerListener = false;
};
LiveSet& _liveSet() {
  static LiveSet s;
  return s;
}

void _log(const QString& line) { qDebug().noquote() << line; }

// The last draft with work in it that this run of the app wrote, by owner and screen: a
// draft read back as it was written then was left behind by the user, not by an app that
// closed on it.
QHash<QString, QString>& _writtenThisRun() {
  static QHash<QString, QString> written;
  return written;
}
QString _draftKey(const QString& owner, const QString& screen) { return owner + QChar(0x1F) + screen; }

// The drafts moved to a new owner in this run, by owner and screen, until they are read.
QSet<QString>& _movedThisRun() {
  static QSet<QString> moved;
  return moved;
}

// Draft work nobody waits for; a failure that escapes it is reported under this name.
const QString kDrafts = QStringLiteral("Drafts");

// One step of the write chain. Everything it needs is captured by value when
// the write is requested, so a later owner switch cannot redirect it; it
// catches its own failure so the chain goes on, and marks it in `kept`.
QCoro::Task<void> _writeStep(QString screen, QString payload, QString owner, QString failurePrefix,
                             std::shared_ptr<bool> kept) {
  try {
    SharedPrefsScreenStateRepository().saveScreenState(screen, payload, owner);
    if (SharedPrefsScreenStateRepository::hasContent(payload))
      _writtenThisRun().insert(_draftKey(owner, screen), payload);
    else _writtenThisRun().remove(_draftKey(owner, screen));
  } catch (...) {
    *kept = false;
    _log(failurePrefix + errorText(std::current_exception()));
  }
  co_return;
}

QCoro::Task<bool> _drained() {
  auto drained = AutoSaveMixin::writeChain().drain();
  co_await drained;
  co_return true;
}

}  // namespace

SerialQueue& AutoSaveMixin::writeChain() {
  static SerialQueue* chain = new SerialQueue();  // lives for the process
  return *chain;
}

int AutoSaveMixin::liveCount() { return static_cast<int>(_liveSet().controllers.size()); }

AutoSaveMixin::AutoSaveMixin(QObject* parent)
    : ChangeNotifier(parent), offeredStore_(std::make_unique<std::optional<Json>>()), offered_(*offeredStore_) {
  revision_ = AppOwner::notifier().revision();
  draftRead_ = std::make_shared<OneShot>();
  draftRead_->complete();
  connect(this, &ChangeNotifier::changed, this, &AutoSaveMixin::_onChanged);
}

bool AutoSaveMixin::offeredFromThisRun() const { return offered_.has_value() && offeredThisRun_; }

AutoSaveMixin::~AutoSaveMixin() {
  _cancelTimer();
  disposed_ = true;
  auto& live = _liveSet().controllers;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

QString AutoSaveMixin::_screenForLog() const {
  try {
    return screenIdentifier();
  } catch (...) {
    return QString();
  }
}

QString AutoSaveMixin::owner() {
  if (!who_) who_ = AppOwner::current();
  return *who_;
}

bool AutoSaveMixin::hasPendingSave() const { return timer_ != 0 && timerHost_ && timerHost_->isActive(timer_); }

void AutoSaveMixin::_cancelTimer() {
  if (timer_ != 0 && timerHost_) timerHost_->cancel(timer_);
  timer_ = 0;
}

void AutoSaveMixin::_onChanged() {
  if (applying_ || suspended_ || disposed_) return;
  _cancelTimer();
  timerHost_ = &Timers::instance();
  QPointer<AutoSaveMixin> self(this);
  timer_ = timerHost_->singleShot(kDebounce, [self] {
    if (self) startDetached(self->saveDraftNow(), kDrafts);
  });
}

QCoro::Task<bool> AutoSaveMixin::_enqueuePayload(const QString& payload, const char* failureText) {
  QString screen;
  bool named = true;
  try {
    screen = screenIdentifier();
  } catch (...) {
    _log(QString::fromUtf8(failureText) + errorText(std::current_exception()));
    named = false;
  }
  if (!named) {
    auto drained = writeChain().drain();
    co_await drained;
    co_return false;
  }
  const QString who = owner();
  QString prefix = QString::fromUtf8(failureText);
  prefix.replace(QStringLiteral("%1"), screen);
  QPointer<AutoSaveMixin> self(this);
  auto kept = std::make_shared<bool>(true);
  // Named, not a temporary: GCC 12 does not keep a temporary awaited task alive across the wait.
  auto write = writeChain().enqueue(
      [screen, payload, who, prefix, kept] { return _writeStep(screen, payload, who, prefix, kept); });
  co_await write;
  if (!*kept && self) emit self->draftSaveFailed();
  co_return *kept;
}

QCoro::Task<bool> AutoSaveMixin::saveDraftNow() {
  _cancelTimer();
  if (suspended_) return _drained();
  Json state;
  bool unsaved = false;
  try {
    state = serializeState();
    unsaved = draftIsUnsaved();
  } catch (...) {
    _log(QStringLiteral("Auto-save serialization failed for [") + _screenForLog() +
         "]: " + errorText(std::current_exception()));
    return _drained();
  }
  if (!state.is_object() || state.empty()) return _drained();
  // A clean state never overwrites a draft that waits for the user's decision.
  if (!unsaved && offered_) return _drained();
  Json payload = state;
  payload["_unsaved"] = unsaved;
  return _enqueuePayload(json::dump(payload), "Auto-save failed for [%1]: ");
}

QCoro::Task<void> AutoSaveMixin::clearDraftState() {
  if (switching_ || suspended_) {
    auto drained = writeChain().drain();
    co_await drained;
    co_return;
  }
  auto cleared = _enqueuePayload(QStringLiteral("{}"), "Failed to clear auto-save state: ");
  co_await cleared;
}

QCoro::Task<void> AutoSaveMixin::initAutoSave() {
  auto& set = _liveSet();
  if (!live_ && !disposed_) {
    live_ = true;
    set.controllers.push_back(this);
    if (!set.ownerListener) {
      set.ownerListener = true;
      QObject::connect(&AppOwner::notifier(), &OwnerNotifier::changed, &AutoSaveMixin::_onOwnerChanged);
    }
  }
  _readDraft();
  return draftRead();
}

QCoro::Task<void> AutoSaveMixin::draftRead() {
  auto shot = draftRead_;
  co_await *shot;
}

void AutoSaveMixin::_readDraft() {
  QString screen;
  try {
    screen = screenIdentifier();
  } catch (...) {
    _log(QStringLiteral("Failed to read the draft of []: ") + errorText(std::current_exception()));
    return;
  }
  draftRead_ = std::make_shared<OneShot>();
  startDetached(_readTask(QPointer<AutoSaveMixin>(this), draftRead_, screen, owner()), kDrafts);
}

QCoro::Task<void> AutoSaveMixin::_readTask(QPointer<AutoSaveMixin> self, std::shared_ptr<OneShot> done, QString screen,
                                           QString owner) {
  // Writes requested before this read land first, so the read sees them.
  co_await writeChain().drain();
  std::optional<Json> draft;
  bool thisRun = false;
  const bool moved = _movedThisRun().remove(_draftKey(owner, screen));
  try {
    const auto record = SharedPrefsScreenStateRepository().restoreScreenState(screen, owner);
    if (record) {
      const auto written = _writtenThisRun().constFind(_draftKey(owner, screen));
      thisRun = written != _writtenThisRun().constEnd() && *written == record->statePayload;
    }
    if (record && !record->statePayload.isEmpty()) {
      auto decoded = json::parse(record->statePayload);
      if (decoded && decoded->is_object() && !decoded->empty()) draft = std::move(*decoded);
    }
  } catch (...) {
    _log(QStringLiteral("Failed to read the draft of [") + screen + "]: " + errorText(std::current_exception()));
  }
  // A newer read (after an owner switch) supersedes this one.
  if (self && !self->disposed_ && self->draftRead_ == done && draft) {
    try {
      self->onDraftFound();
    } catch (...) {
      _log(QStringLiteral("Failed to read the draft of [") + screen + "]: " + errorText(std::current_exception()));
    }
    const Json* unsaved = json::find(*draft, "_unsaved");
    const bool clean = unsaved && unsaved->is_boolean() && !unsaved->get<bool>();
    // The work of a sheet that was open on it when it moved to this owner (not left and kept
    // for restoring): the sheet goes on with it.
    const bool open = moved && thisRun && self && self->carryOpen_;
    if (self) self->carryOpen_ = false;
    if (self && !self->disposed_ && open) {
      self->_apply(std::move(*draft));
    } else if (self && !self->disposed_ && !clean) {
      self->offered_ = std::move(*draft);
      self->offeredThisRun_ = thisRun;
      self->notifyChanged();
    }
  }
  done->complete();
}

QCoro::Task<bool> AutoSaveMixin::restoreDraft() {
  QPointer<AutoSaveMixin> self(this);
  auto shot = draftRead_;
  co_await *shot;
  if (!self || self->disposed_ || !self->offered_) co_return false;
  Json draft = std::move(*self->offered_);
  self->offered_.reset();
  self->_apply(std::move(draft));
  co_return true;
}

void AutoSaveMixin::_apply(Json draft) {
  applying_ = true;
  draft.erase("_unsaved");
  try {
    deserializeState(draft);
  } catch (...) {
    _log(QStringLiteral("Draft could not be applied [") + _screenForLog() +
         "]: " + errorText(std::current_exception()));
  }
  applying_ = false;
  notifyChanged();
}

void AutoSaveMixin::keepForRestore() {
  try {
    if (!draftIsUnsaved()) return;
    Json state = serializeState();
    if (!state.is_object()) throw std::runtime_error("the state is not a JSON object");
    state["_unsaved"] = true;
    offered_ = std::move(state);
    offeredThisRun_ = true;
  } catch (...) {
    _log(QStringLiteral("Draft could not be kept [") + _screenForLog() + "]: " + errorText(std::current_exception()));
    return;
  }
  startDetached(saveDraftNow(), kDrafts);
}

void AutoSaveMixin::dismissDraft() {
  if (!offered_) return;
  offered_.reset();
  bool unsaved = false;
  try {
    unsaved = draftIsUnsaved();
  } catch (...) {
  }
  if (unsaved) startDetached(saveDraftNow(), kDrafts);
  else startDetached(clearDraftState(), kDrafts);
  notifyChanged();
}

void AutoSaveMixin::forgetDraft() {
  _cancelTimer();
  offered_.reset();
  startDetached(clearDraftState(), kDrafts);
}

void AutoSaveMixin::clearKeepingDraft(const std::function<void()>& action) {
  suspended_ = true;
  try {
    action();
  } catch (...) {
    _cancelTimer();
    suspended_ = false;
    throw;
  }
  _cancelTimer();
  suspended_ = false;
}

void AutoSaveMixin::dispose() {
  if (disposed_) return;
  if (hasPendingSave()) startDetached(saveDraftNow(), kDrafts);
  _cancelTimer();
  disposed_ = true;
  live_ = false;
  auto& live = _liveSet().controllers;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void AutoSaveMixin::noteDraftMoved(const QString& fromOwner, const QString& toOwner, const QString& screen) {
  const QString from = _draftKey(fromOwner, screen), to = _draftKey(toOwner, screen);
  if (const auto written = _writtenThisRun().constFind(from); written != _writtenThisRun().constEnd()) {
    const QString payload = *written;
    _writtenThisRun().remove(from);
    _writtenThisRun().insert(to, payload);
  }
  _movedThisRun().insert(to);
}

void AutoSaveMixin::_onOwnerChanged() {
  const auto controllers = _liveSet().controllers;  // a switch may change the set
  const QString owner = AppOwner::current();
  for (auto* c : controllers) startDetached(c->_switchOwner(owner), kDrafts);
}

QCoro::Task<void> AutoSaveMixin::_switchOwner(QString newOwner) {
  QPointer<AutoSaveMixin> self(this);
  const auto revision = AppOwner::notifier().revision();
  if (newOwner == owner() && revision == revision_) co_return;
  revision_ = revision;
  if (hasPendingSave()) {
    // The pending edits belong to the old owner: who_ has not changed yet.
    co_await saveDraftNow();
    if (!self || self->disposed_) co_return;
    // A later change of owner has its own switch under way.
    if (AppOwner::current() != newOwner) co_return;
  }
  self->_cancelTimer();
  // Work on the sheet that is not waiting in a restore offer: if it moves to the new owner, the
  // sheet shows it again in place.
  try {
    self->carryOpen_ = !self->offered_ && self->draftIsUnsaved();
  } catch (...) {
    self->carryOpen_ = false;
  }
  self->switching_ = true;
  self->applying_ = true;
  try {
    self->resetForNewOwner();
  } catch (...) {
    _log(QStringLiteral("Reset for new owner failed [") + self->_screenForLog() +
         "]: " + errorText(std::current_exception()));
  }
  self->switching_ = false;
  self->applying_ = false;
  self->who_ = newOwner;
  self->offered_.reset();
  co_await self->initAutoSave();
}

QCoro::Task<bool> AutoSaveMixin::flushAll() {
  const auto controllers = _liveSet().controllers;
  std::vector<QCoro::Task<bool>> writes;
  for (auto* c : controllers)
    if (c->hasPendingSave()) writes.push_back(c->saveDraftNow());
  bool all = true;
  for (auto& w : writes) {
    const bool kept = co_await w;
    if (!kept) all = false;
  }
  co_await writeChain().drain();
  co_return all;
}

void DraftFlush::install() {
  static bool installed = false;
  if (installed) return;
  const auto flush = [] { startDetached(AutoSaveMixin::flushAll(), kDrafts); };
  installed = followAppPauses(flush, flush);
}
