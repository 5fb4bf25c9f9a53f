#pragma once

// How the assistant brings a screen to the front of the app's main navigator.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>

class AgentNav {
 public:
  using PageBuilder = std::function<QWidget*()>;
  // Nothing when the route is the top page and `refresh` is off; back to the route when it
  // is on the stack (a new page of it in its place with `refresh`); else a new page pushed.
  // Then waits `wait`. True when the route is shown.
  static QCoro::Task<bool> show(QString route, PageBuilder builder, bool refresh = true,
                                std::chrono::milliseconds wait = std::chrono::milliseconds(700));
};
