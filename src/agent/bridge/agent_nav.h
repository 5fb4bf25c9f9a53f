#pragma once

// How the assistant brings a screen to the front of the app's main navigator: without
// stacking copies of it, and keeping the worksheets it closes or replaces. The screen is
// built when the call answers; work for it goes on the action bus, whose request answers
// when the screen has taken and done it.

#include "core/sheets/sheet_kind.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class Route;
class SheetWorkspace;

class AgentNav {
 public:
  using PageBuilder = std::function<QWidget*()>;
  // Brings `route` to the top of the assistant's navigator:
  // - on top already: nothing (true at once) unless a builder and `refresh` rebuild it;
  // - below the top: the pages above it close, their unsaved worksheets kept first (but
  //   not one that shares the target's draft), and a builder with `refresh` rebuilds it;
  // - not open: pushed (by name through the app's routes, or the builder's page). A page the
  //   assistant itself opened that holds a worksheet of another family is replaced rather
  //   than covered, its unsaved sheet kept first.
  // Then waits `wait`, when one is given (a screen the user is shown before the answer).
  // False without a navigator, or when the route's deferred part fails to load (nothing
  // moves then).
  static QCoro::Task<bool> show(QString route, PageBuilder builder = nullptr, bool refresh = true,
                                std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // The top page's name (the route tracker's, else the navigator's top page), or none.
  static std::optional<QString> topName();
  // Routes that share one worksheet: every "/trip_sheet…" is "/trip_sheet".
  static QString familyOf(const QString& route);
  // True when the assistant pushed or put `route` in place.
  static bool isMine(const Route* route);
  // Saves a worksheet with data and unsaved changes under its name, or under beforeName()
  // when never saved; a failed save is logged and the caller goes on.
  static QCoro::Task<void> keep(SheetWorkspace* workspace);
  // "<kind's label> yyyy-MM-dd HH.mm (before Vessio)", in local time.
  static QString beforeName(SheetKind kind, const QDateTime& now);
};
