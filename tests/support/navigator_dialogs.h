#pragma once

// Waiting on what a screen under test has opened over its navigator: the events a click
// posted, and the dialogs and sheets it showed, found by object name.

#include "core/widgets/dialogs.h"
#include "support/run_until.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QWidget>

namespace navtest {

// Lets posted events and deferred deletes run for a few rounds, so what a click started
// has landed and what it closed is gone.
inline void pump(int rounds = 8) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The open dialog or sheet of that object name below `over`, once it shows; null when none
// comes within five seconds.
inline DialogBody* dialog(QWidget* over, const QString& name) {
  DialogBody* found = nullptr;
  runUntil(
      [&] {
        for (DialogBody* d : over->findChildren<DialogBody*>())
          if (!d->isFinished() && d->objectName() == name) found = d;
        return found != nullptr;
      },
      5000);
  return found;
}

// Whether a dialog of that object name is open below `over` once pending events have run.
inline bool showing(QWidget* over, const QString& name) {
  pump();
  for (DialogBody* d : over->findChildren<DialogBody*>())
    if (!d->isFinished() && d->objectName() == name) return true;
  return false;
}

}  // namespace navtest
