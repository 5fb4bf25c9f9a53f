#pragma once

#include "core/routing/navigator.h"
#include "core/sheets/sheet_actions.h"
#include "core/sheets/sheet_workspace.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AutoSaveMixin;
class SheetResumeBar;

// Wraps a sheet screen's body. It registers the screen among the open sheets, asks before
// a signed-in user leaves unsaved work (Cancel, Discard, Save), keeps a guest's work as a
// draft, empties the long-lived controller after the screen has gone, lays the resume bar
// over the bottom of the body (above the buttons at its foot), and opens the sheet another screen asked for
// (pendingSheetOpen) once it is first shown.
//
//   auto* guard = new SheetLeaveGuard(workspace, body);   // the screen's whole content
//
// Two screens stacked over one app-wide controller: the upper one asks and settles
// nothing ("shared below"); the lower one guards again once the upper one has gone.
class SheetLeaveGuard : public QWidget, private NavigatorObserver {
  Q_OBJECT
 public:
  // Given, it does the leaving itself instead of the plain pop; leaving is then always
  // asked for through SheetActions::confirmLeave first.
  using LeaveCallback = std::function<void(QWidget* context)>;

  SheetLeaveGuard(std::shared_ptr<SheetWorkspace> workspace, QWidget* body, LeaveCallback onLeave = nullptr,
                  QWidget* parent = nullptr);
  ~SheetLeaveGuard() override;

  SheetResumeBar* resumeBar() const { return bar_; }
  QWidget* body() const { return body_; }
  // More than one open guard on this guard's draft controller.
  bool isSharedBelow() const;
  SheetLeft left() const { return left_; }

  // The one-shot request to open a saved sheet, set by a screen just before it pushes the
  // kind's route; the first guard of that kind takes it.
  static void setPendingSheetOpen(SheetKind kind, QString name);
  static std::optional<std::pair<SheetKind, QString>> pendingSheetOpen();
  // How many guards are open on a draft controller.
  static int openOn(const AutoSaveMixin* drafts);

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void didPop(Route* route, Route* previous) override;
  void didRemove(Route* route, Route* previous) override;
  void didReplace(Route* newRoute, Route* oldRoute) override;
  void attachToRoute();
  bool willPop();
  QCoro::Task<void> intercept();
  void settle();
  void placeBar();
  // The guard's end: its route left the navigator, or it is destroyed, whichever is first.
  void end();

  std::shared_ptr<SheetWorkspace> workspace_;
  QWidget* body_;
  LeaveCallback onLeave_;
  SheetResumeBar* bar_;
  QPointer<AutoSaveMixin> drafts_;
  const AutoSaveMixin* counted_ = nullptr;
  QPointer<Navigator> navigator_;
  Route* route_ = nullptr;
  bool registered_ = false;
  bool settled_ = false;  // settled for the leaving under way
  bool leaving_ = false;  // a question is open
  bool ended_ = false;
  bool placeQueued_ = false;
  std::optional<QString> openOnShow_;
  SheetLeft left_ = SheetLeft::nothing;
};
