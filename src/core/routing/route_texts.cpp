#include "core/routing/route_texts.h"

namespace {
std::function<QString(const char*)> g_source;
QString text(const char* key, const char* english) {
  if (g_source) {
    const QString t = g_source(key);
    if (!t.isEmpty()) return t;
  }
  return QString::fromUtf8(english);
}
}  // namespace

void RouteTexts::setSource(std::function<QString(const char*)> source) { g_source = std::move(source); }
QString RouteTexts::screenLoadFailed() {
  return text("screenLoadFailed", "This screen couldn't load. Check your connection and try again.");
}
QString RouteTexts::retry() { return text("authRetry", "Try again"); }
QString RouteTexts::screenNotReady() {
  return text("screenNotReady", "This screen is not available in this version yet.");
}
