#pragma once

#include <QString>
#include <array>

// What staff can do to an account, in the order the buttons stand.
enum class AccountAction { disable, enable, signOut, verifyEmail, sendPasswordReset, deleteAccount };

inline constexpr std::array<AccountAction, 6> kAccountActions = {
    AccountAction::disable,           AccountAction::enable,       AccountAction::signOut, AccountAction::verifyEmail,
    AccountAction::sendPasswordReset, AccountAction::deleteAccount};

// The identifier the server takes ("disable", …, "delete").
QString idOf(AccountAction action);
// Button text, dialog title and the start of the result messages.
QString labelOf(AccountAction action);
bool isDestructive(AccountAction action);
// What the confirmation says the action does; `noReplySender` is the address the reset
// e-mail comes from.
QString explanationOf(AccountAction action, const QString& noReplySender);
