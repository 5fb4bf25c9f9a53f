#pragma once

#include "core/runtime/change_notifier.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

// What the home hub needs of the assistant service: whether the dashboard shows its banner,
// and handing a typed request to the chat panel. The service registers itself here when it
// starts; until then there is none, and the dashboard shows no banner.
class AssistantEntry : public ChangeNotifier {
  Q_OBJECT
 public:
  using ChangeNotifier::ChangeNotifier;
  virtual bool showDashboardBanner() const = 0;
  virtual void openPanel() = 0;
  // Starts a turn with the text; the caller does not wait for it.
  virtual void sendMessage(const QString& text) = 0;
  // Puts the text into the panel's input without sending it; a panel without an input
  // ignores it.
  virtual void prefillInput(const QString& text) { (void)text; }

  static AssistantEntry* registered();
  // The entry is not owned; nullptr removes it. Notifies registration().
  static void setRegistered(AssistantEntry* entry);
  // Notifies when an entry is registered or removed.
  static ChangeNotifier& registration();
};

// The consent gate before a user's text goes to the AI. In this system it always answers yes
// without showing anything.
class AiDataConsent {
 public:
  static QCoro::Task<bool> ensure(QPointer<QWidget> context);
};

// A guest's assistant request: keeps it as the pending task {"/dashboard", "vessio", text}
// and offers the sign-up sheet for the assistant reason; after sign-up the chat panel opens
// with the text back in its input. Completes when the sheet is closed. The sheet stands over the
// app's navigator, or over `fallback` when there is none.
// After sign-in, the guest's kept assistant request: opens the chat panel with its text in
// the input. Does nothing unless the taken-task slot holds such a request and an
// assistant is registered.
void resumeVessio();

QCoro::Task<void> askGuestToSignUpForVessio(std::optional<QString> text = std::nullopt,
                                            QPointer<QWidget> fallback = nullptr);
