/*
 * Gives each account action its fixed texts and its danger flag: the identifier sent to the
 * server, the label, the confirmation sentence and whether it is destructive. The functions are
 * pure lookups on the enum and share no state, so they can be called in any order.
 * AdminApi::accountAction sends the identifier, while the other results are wording and a flag for
 * the caller.
 */
#include "features/admin/services/account_action.h"

// These strings are part of the request format, so renaming an enumerator must not change them.
// Note that deleteAccount goes out as "delete", not under its enumerator's name.
QString idOf(AccountAction action) {
  switch (action) {
    case AccountAction::disable: return QStringLiteral("disable");
    case AccountAction::enable: return QStringLiteral("enable");
    case AccountAction::signOut: return QStringLiteral("signOut");
    case AccountAction::verifyEmail: return QStringLiteral("verifyEmail");
    case AccountAction::sendPasswordReset: return QStringLiteral("sendPasswordReset");
    case AccountAction::deleteAccount: return QStringLiteral("delete");
  }
  // Reached only by a value outside the enum, since all six enumerators return above.
  return {};
}

QString labelOf(AccountAction action) {
  switch (action) {
    case AccountAction::disable: return QStringLiteral("Disable sign-in");
    case AccountAction::enable: return QStringLiteral("Enable sign-in");
    case AccountAction::signOut: return QStringLiteral("Sign out everywhere");
    case AccountAction::verifyEmail: return QStringLiteral("Mark email confirmed");
    case AccountAction::sendPasswordReset: return QStringLiteral("Send password reset email");
    case AccountAction::deleteAccount: return QStringLiteral("Delete account");
  }
  return {};
}

// A new action counts as harmless until it is listed here.
bool isDestructive(AccountAction action) {
  return action == AccountAction::disable || action == AccountAction::signOut || action == AccountAction::deleteAccount;
}

QString explanationOf(AccountAction action, const QString& noReplySender) {
  switch (action) {
    case AccountAction::disable:
      return QStringLiteral("They are signed out and cannot sign in until you enable them again.");
    case AccountAction::enable: return QStringLiteral("They can sign in again.");
    case AccountAction::signOut: return QStringLiteral("Every device they are signed in on is signed out.");
    case AccountAction::verifyEmail:
      return QStringLiteral("Their email counts as confirmed, so they skip the confirmation email.");
    case AccountAction::sendPasswordReset:
      // The sender is a setting of the deployment; without one the sentence names none.
      if (noReplySender.trimmed().isEmpty())
        return QStringLiteral("They get an email with a button to choose a new password.");
      // Trimming serves the blank test alone; the sender is inserted as it was given.
      return QStringLiteral("They get an email from ") + noReplySender +
             QStringLiteral(" with a button to choose a new password.");
    case AccountAction::deleteAccount:
      return QStringLiteral(
          "The account and everything stored for it are deleted for good, the same as when a user deletes their "
          "own account: sign-in, saved sheets and tallies, Zephyl files, Vessio chats. This cannot be undone. "
          "Admin accounts are refused.");
  }
  return {};
}
