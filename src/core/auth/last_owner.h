#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The owner of the previous run, kept under "auth.last_owner", so a signed-in
// user's drafts open under the right owner before the cloud client is up.
class LastOwner {
 public:
  static inline const QString kKey = QStringLiteral("auth.last_owner");

  // Reads the stored owner once per process; never fails ("guest" on any failure).
  static void load();
  static const QString& value();
  // Sets the value at once, then stores it unless it is stored already.
  static void remember(const QString& owner);
  static void forget();
  // Once per process: every owner change is remembered from then on.
  static void follow();

  static void resetForTesting();
};

// Accounts on this device whose e-mail is known to be confirmed, newest first,
// at most five, under "auth.confirmed_uids".
class ConfirmedAccounts {
 public:
  static inline const QString kKey = QStringLiteral("auth.confirmed_uids");
  static constexpr int kMax = 5;

  static void load();  // once per process; never fails
  static void remember(const QString& uid, bool confirmed);
  static bool contains(const QString& uid);
  static std::optional<QString> latest();
  static const QStringList& uids();

  static void resetForTesting();
};
