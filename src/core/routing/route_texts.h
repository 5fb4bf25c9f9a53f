#pragma once

#include <QString>
#include <functional>

// The few texts the routing layer shows itself. They come from the message
// catalogue once it is installed; until then the English texts stand.
struct RouteTexts {
  static QString screenLoadFailed();
  static QString retry();
  static QString screenNotReady();
  static void setSource(std::function<QString(const char* key)> source);
};
