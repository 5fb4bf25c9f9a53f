#pragma once

#include "core/platform/cloud_session.h"
#include "core/routing/navigator.h"
#include "core/runtime/clock.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;
class AuthPrimaryButton;

// The first route. Before the cloud client is ready, and for a user who is not signed
// in, the dashboard at once; for a signed-in user the signed-in gate of that account
// (a new gate for another account, the same one after a token refresh).
class AuthGate : public QWidget {
  Q_OBJECT
 public:
  explicit AuthGate(QWidget* parent = nullptr);
  QWidget* content() const { return content_; }

 private:
  void onUser(const std::optional<CloudUser>& user);
  void showDashboard();
  void show(QWidget* w);
  QWidget* content_ = nullptr;
};

// The page a guest left for the log-in or sign-up page, kept once the account is in (the
// account pages then give the whole stack to the gate): the gate opens it again when it lets
// the account in, so the user comes back to the sheet that was open, its kept work put back,
// rather than to the dashboard.
namespace AccountReturn {
// The topmost page of `nav` under the account pages, when it is one a user returns to.
void rememberFrom(const Navigator& nav);
std::optional<QString> take();
void forget();
}  // namespace AccountReturn

// Makes sure a signed-in account's e-mail is confirmed, asks about guest work waiting on
// the device, makes the account the data owner and resumes the guest's interrupted action.
// Token reads that fail are retried without end: twice after 3 seconds, then every 10.
class SignedInGate : public QWidget {
  Q_OBJECT
 public:
  enum class Question { open, yes, no };
  static constexpr std::chrono::seconds kShortRetry{3};
  static constexpr std::chrono::seconds kLongRetry{10};

  explicit SignedInGate(CloudUser user, QWidget* parent = nullptr);
  ~SignedInGate() override;

  const CloudUser& user() const { return user_; }
  std::optional<bool> confirmed() const { return confirmed_; }
  bool isOffline() const { return offline_; }
  int failures() const { return failures_; }
  int attempt() const { return attempt_; }
  Question question() const { return question_; }
  bool isSettling() const { return settling_; }
  // What shows: "dashboard", "keep", "confirm", "offline" or "splash".
  QString showing() const { return showing_; }

  // A new user object of the same account (a new ID token): read the token again.
  void setUser(CloudUser user);
  QCoro::Task<void> readToken(bool refresh = false);
  QCoro::Task<void> settleGuestWork(bool keep);

 private:
  void onFailure(int number);
  QCoro::Task<void> takeOwnership();
  void resumeSoon();
  void rebuild();

  CloudUser user_;
  Timers& timers_;
  std::optional<bool> confirmed_;
  bool offline_ = false;
  int failures_ = 0;
  int attempt_ = 0;
  TimerId retry_ = 0;
  Question question_ = Question::open;
  bool settling_ = false;
  bool taking_ = false;
  QString showing_;
  QWidget* content_ = nullptr;
};

// "Keep the work you did before signing in?" with keep ("guest-keep") and discard
// ("guest-discard"); both disabled while busy, keep turning a ring.
class KeepGuestWorkView : public QWidget {
  Q_OBJECT
 public:
  explicit KeepGuestWorkView(bool busy, QWidget* parent = nullptr);
 signals:
  void keep();
  void discard();
};

// No connection: the text, "trying again by itself" and a retry button ("gate-retry").
class OfflineRetryView : public QWidget {
  Q_OBJECT
 public:
  explicit OfflineRetryView(QWidget* parent = nullptr);
 signals:
  void retry();
};

// Tells the app whether the log-in or sign-up page is on top of the main navigator.
class AuthScreenObserver : public NavigatorObserver {
 public:
  void didPush(Route* route, Route* previous) override;
  void didPop(Route* route, Route* previous) override;

 private:
  void look(Route* top);
  // The write waits for the end of the navigator's update; the observer may be gone by
  // then (its shell closed), so the posted write holds the state weakly.
  struct State {
    bool target = false;
    bool pending = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
