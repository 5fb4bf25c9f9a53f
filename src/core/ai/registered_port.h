#pragma once

#include "core/runtime/change_notifier.h"

#include <QPointer>

// The one registered instance of a port the app's layers reach without owning it (the router
// the assistant asks, the entry the screens open it by): a weak pointer, so a port that is
// deleted reads as none, and a notifier that fires when another one is set.
template <class Port>
struct RegisteredPort {
  static Port* get() { return slot().data(); }
  static ChangeNotifier& changes() {
    static ChangeNotifier notifier;
    return notifier;
  }
  static void set(Port* port) {
    if (slot() == port) return;
    slot() = port;
    changes().notifyChanged();
  }

 private:
  static QPointer<Port>& slot() {
    static QPointer<Port> port;
    return port;
  }
};
