#pragma once

#include "core/database/screen_state_repository.h"
#include "core/runtime/change_notifier.h"
#include "core/runtime/clock.h"
#include "core/runtime/one_shot.h"
#include "core/runtime/serial_queue.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

template <class Controller>
class AutoSaved;

// Draft auto-save for a worksheet controller. A controller derives from this
// instead of ChangeNotifier and supplies the hooks; every changed() then
// (re)arms one 400 ms timer that writes the draft. All draft writes of all
// controllers go through one process-wide chain, in the order requested.
//
// A controller is made as AutoSaved<Controller> (the controller class itself stays
// abstract), whose destructor runs first and writes a pending draft while the whole
// controller still exists: no controller can forget it.
class AutoSaveMixin : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDebounce{400};

  explicit AutoSaveMixin(QObject* parent = nullptr);
  ~AutoSaveMixin() override;

  // Hooks of the controller.
  virtual QString screenIdentifier() const = 0;
  virtual Json serializeState() = 0;                     // an object; may throw
  virtual void deserializeState(const Json& state) = 0;  // may throw
  virtual bool draftIsUnsaved() const = 0;
  virtual void resetForNewOwner() {}
  // Called when a stored draft was found, before it is offered.
  virtual void onDraftFound() {}

  // Joins the live set and reads the owner's draft; completes when the read is done.
  QCoro::Task<void> initAutoSave();
  // Writes the draft now; completes when the write has landed (or at once when
  // there is nothing to write) with true, or with false when the store could not keep
  // it: the work then stays in memory and draftSaveFailed() tells the screen.
  QCoro::Task<bool> saveDraftNow();
  // Completes when the latest draft read is done.
  QCoro::Task<void> draftRead();
  QCoro::Task<bool> restoreDraft();
  void keepForRestore();
  void dismissDraft();
  void forgetDraft();
  // Runs `action` without auto-save; the stored draft stays as it was. Errors pass on.
  void clearKeepingDraft(const std::function<void()>& action);
  QCoro::Task<void> clearDraftState();
  void dispose();

  const std::optional<Json>& offeredDraft() const { return offered_; }
  // Whether the offered draft was written while the app has been running: the user left
  // the sheet without saving and came back, rather than the app closing on unsaved work.
  bool offeredFromThisRun() const;
  bool hasPendingSave() const;
  bool isDisposed() const { return disposed_; }
  // The owner whose draft this controller holds.
  QString owner();

  // A draft moved from one owner to another in this run (the guest's work kept by the account
  // that signs in): it keeps what this run knows of it, and a sheet that was open on it when
  // the owner changed shows it again in place, never as work the app closed on or the user
  // left.
  static void noteDraftMoved(const QString& fromOwner, const QString& toOwner, const QString& screen);

  // Every live controller with a pending change writes now; completes when done, with
  // false when any draft could not be kept.
  static QCoro::Task<bool> flushAll();
  // The process-wide write chain (tests await it).
  static SerialQueue& writeChain();
  static int liveCount();

 signals:
  // A draft write this controller asked for was refused by the store (a full disk, a
  // read-only store). The sheet's screen says so; nothing of the work is dropped.
  void draftSaveFailed();

 protected:
  // Overridden by AutoSaved<Controller> only; it keeps a bare controller from being made.
  virtual void madeAsAutoSaved() = 0;

 private:
  void _onChanged();
  void _readDraft();
  void _cancelTimer();
  static QCoro::Task<void> _readTask(QPointer<AutoSaveMixin> self, std::shared_ptr<OneShot> done, QString screen,
                                     QString owner);
  void _apply(Json draft);
  // The screen's identifier for a log line; blank when the hook itself fails.
  QString _screenForLog() const;
  QCoro::Task<void> _switchOwner(QString owner);
  static void _onOwnerChanged();
  QCoro::Task<bool> _enqueuePayload(const QString& payload, const char* failureText);

  SharedPrefsScreenStateRepository repo_;
  TimerId timer_ = 0;
  Timers* timerHost_ = nullptr;
  bool applying_ = false;
  bool suspended_ = false;
  bool disposed_ = false;
  bool switching_ = false;
  bool live_ = false;
  std::optional<QString> who_;
  std::int64_t revision_ = 0;
  // Held apart so that this header needs only the JSON type's declaration.
  std::unique_ptr<std::optional<Json>> offeredStore_;
  std::optional<Json>& offered_;
  bool offeredThisRun_ = false;
  bool carryOpen_ = false;
  std::shared_ptr<OneShot> draftRead_;
};

// The concrete form of every drafted controller: its destructor runs before the
// controller's own, while all its state exists, and writes the pending draft.
template <class Controller>
class AutoSaved final : public Controller {
 public:
  template <class... Args>
  explicit AutoSaved(Args&&... args) : Controller(std::forward<Args>(args)...) {}
  ~AutoSaved() override { this->dispose(); }

 protected:
  void madeAsAutoSaved() override {}
};

// Saves every pending draft when the app leaves the foreground or quits.
class DraftFlush {
 public:
  static void install();  // once per process; later calls do nothing
};
