#pragma once

#include <QCoreApplication>
#include <QEvent>

// Lets a few turns of the event loop run, each ending with the deletions that were left for
// later, so that a rebuilt screen has dropped its old views before the test looks.
inline void settleEvents() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
