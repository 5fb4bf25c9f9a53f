#pragma once

#include "core/auth/auth_service.h"
#include "core/platform/cloud_session.h"
#include "core/runtime/clock.h"

#include <QDateTime>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class AuthPrimaryButton;
class AuthScaffold;
class QLabel;
class QPushButton;
class QStackedWidget;

// Shown by the signed-in gate while the account's address is not confirmed. Sends the
// confirmation once (unless one went out in the last 30 minutes), checks by itself every
// 4 seconds and when the app comes back to the front, and lets the user check at once,
// resend after a 60-second cool-down or sign out. A confirmation refreshes the ID token;
// the gate then replaces this screen.
class ConfirmEmailScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kPollEvery{4};
  static constexpr std::chrono::seconds kCoolDown{60};
  static constexpr std::chrono::minutes kRecentSend{30};

  explicit ConfirmEmailScreen(CloudUser user, QWidget* parent = nullptr);
  ~ConfirmEmailScreen() override;

  bool isStarting() const { return starting_; }
  bool isBusy() const { return busy_; }
  std::optional<QDateTime> lastSent() const { return lastSent_; }
  // Whole seconds left of the cool-down, 0…60.
  int remaining() const;

  QCoro::Task<void> start();
  QCoro::Task<void> poll();
  QCoro::Task<void> send(bool quiet = false);
  QCoro::Task<void> checkNow();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  QCoro::Task<bool> isConfirmed();
  QString email() const { return user_.email; }
  bool usesSignInLink() const { return user_.emailVerified || AuthService::usesApple(user_); }
  void snack(const QString& text);
  void refresh();
  void applyLook();

  CloudUser user_;
  Timers& timers_;
  bool starting_ = true;
  bool busy_ = false;
  bool polling_ = false;
  std::optional<QDateTime> lastSent_;
  TimerId tick_ = 0;
  TimerId pollTimer_ = 0;

  AuthScaffold* frame_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* body_ = nullptr;
  QWidget* junk_ = nullptr;
  QLabel* junkIcon_ = nullptr;
  QLabel* junkText_ = nullptr;
  QLabel* waiting_ = nullptr;
  AuthPrimaryButton* check_ = nullptr;
  QPushButton* resend_ = nullptr;
  QPushButton* other_ = nullptr;
};
