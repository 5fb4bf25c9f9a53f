#include "core/ai/ai_router.h"

#include <QPointer>

namespace {
QPointer<AiRouter>& slot() {
  static QPointer<AiRouter> router;
  return router;
}
}  // namespace

AiRouter* AiRouter::registered() { return slot().data(); }

ChangeNotifier& AiRouter::registration() {
  static ChangeNotifier notifier;
  return notifier;
}

void AiRouter::setRegistered(AiRouter* router) {
  if (slot() == router) return;
  slot() = router;
  registration().notifyChanged();
}
