#pragma once

#include "core/auth/auth_service.h"
#include "core/widgets/dialogs.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class AuthDivider;
class AuthPrimaryButton;
class AuthScaffold;
class AuthTextField;
class GoogleAuthButton;
class QLabel;
class QPushButton;

// The "/login" page: e-mail and password, the password reset, Google, the way to sign up
// and the way back without an account. A sign-in replaces the whole stack with the gate.
class LoginScreen : public QWidget {
  Q_OBJECT
 public:
  explicit LoginScreen(QWidget* parent = nullptr);
  bool isBusy() const { return busy_; }

  QCoro::Task<void> login();
  QCoro::Task<void> loginWithGoogle();
  QCoro::Task<void> resetPassword();
  void continueAsGuest();

 private:
  void retranslate();
  void setBusy(bool busy);
  bool busy_ = false;
  bool showPassword_ = false;
  AuthScaffold* frame_ = nullptr;
  AuthTextField* email_ = nullptr;
  AuthTextField* password_ = nullptr;
  QAction* eye_ = nullptr;
  QPushButton* forgot_ = nullptr;
  AuthPrimaryButton* logIn_ = nullptr;
  AuthDivider* divider_ = nullptr;
  GoogleAuthButton* google_ = nullptr;
  QLabel* newTo_ = nullptr;
  QPushButton* create_ = nullptr;
  QPushButton* guest_ = nullptr;
};

// The "/signup" page: Google first, then e-mail, password and its confirmation, checked
// here before anything is sent.
class SignupScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SignupScreen(QWidget* parent = nullptr);
  bool isBusy() const { return busy_; }

  QCoro::Task<void> signup();
  QCoro::Task<void> signupWithGoogle();

 private:
  void retranslate();
  void setBusy(bool busy);
  bool busy_ = false;
  AuthScaffold* frame_ = nullptr;
  GoogleAuthButton* google_ = nullptr;
  AuthDivider* divider_ = nullptr;
  AuthTextField* email_ = nullptr;
  AuthTextField* password_ = nullptr;
  AuthTextField* confirm_ = nullptr;
  AuthPrimaryButton* create_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* already_ = nullptr;
  QPushButton* logIn_ = nullptr;
};

// Asks for the address a reset link goes to; ends with a valid address or nothing.
class ResetPasswordDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = QString;
  explicit ResetPasswordDialog(QString initialEmail, QWidget* parent = nullptr);
  void submit();

 private:
  AuthTextField* field_ = nullptr;
};

void registerAuthScreens();
