/*
 * Carries a guest's assistant request across sign-up. The text waits in a PendingTask while
 * AccountGate asks; resumeVessio then takes it to whichever entry RegisteredPort holds.
 */
#include "core/ai/assistant_entry.h"

#include "core/ai/registered_port.h"

#include "core/auth/account_gate.h"
#include "core/auth/pending_task.h"
#include "core/routing/app_navigators.h"
#include "core/routing/navigator.h"

AssistantEntry* AssistantEntry::registered() { return RegisteredPort<AssistantEntry>::get(); }
ChangeNotifier& AssistantEntry::registration() { return RegisteredPort<AssistantEntry>::changes(); }
void AssistantEntry::setRegistered(AssistantEntry* entry) { RegisteredPort<AssistantEntry>::set(entry); }

QCoro::Task<bool> AiDataConsent::ensure(QPointer<QWidget> context) {
  (void)context;
  co_return true;
}

QCoro::Task<void> askGuestToSignUpForVessio(std::optional<QString> text, QPointer<QWidget> fallback) {
  QPointer<QWidget> context(AppNavigators::main());
  // QPointer turns null when its widget is destroyed, so a navigator that is gone also leads to
  // the fallback.
  if (!context) context = fallback;
  PendingTask task;
  task.route = QStringLiteral("/dashboard");
  task.action = QStringLiteral("vessio");
  task.text = text;
  auto asking = AccountGate::requireFrom(context, task);
  co_await asking;  // the overlay's answer is not read
}

void resumeVessio() {
  // No value means no kept request; an empty text is a request without words, which opens the
  // panel and leaves its input alone.
  const std::optional<QString> text = PendingTask::vessioText();
  if (!text || !AppNavigators::main()) return;
  AssistantEntry* entry = AssistantEntry::registered();
  if (!entry) return;
  entry->openPanel();
  if (!text->isEmpty()) entry->prefillInput(*text);
}
