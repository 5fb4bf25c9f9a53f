#include "core/ai/ai_router.h"

#include "core/ai/registered_port.h"

AiRouter* AiRouter::registered() { return RegisteredPort<AiRouter>::get(); }
ChangeNotifier& AiRouter::registration() { return RegisteredPort<AiRouter>::changes(); }
void AiRouter::setRegistered(AiRouter* router) { RegisteredPort<AiRouter>::set(router); }
