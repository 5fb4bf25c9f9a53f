#pragma once

#include "core/auth/guest_texts.h"

#include <QWidget>
#include <optional>

enum class GuestChoice { SignUp, SignIn };

// The full page a guest sees on a route that needs an account. Its buttons ask
// for "/signup" and "/login" on the page's own navigator (routeRequested).
class GuestWall : public QWidget {
  Q_OBJECT
 public:
  explicit GuestWall(GuestReason reason, QWidget* parent = nullptr);
  GuestReason reason() const { return reason_; }

 signals:
  void routeRequested(const QString& route);
  void backRequested();

 private:
  GuestReason reason_;
};

// The content of the sign-up sheet shown before an account-only action.
class GuestSignUpSheet : public QWidget {
  Q_OBJECT
 public:
  explicit GuestSignUpSheet(GuestReason reason, QWidget* parent = nullptr);

 signals:
  // None means "not now".
  void chosen(std::optional<GuestChoice> choice);
};
