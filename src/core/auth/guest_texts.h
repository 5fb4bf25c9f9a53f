#pragma once

#include <QString>
#include <functional>

// Why an account is needed; chooses the explanation shown to a guest.
enum class GuestReason { Save, Export, Vessio, Files, Account };

// The texts of the guest wall and the sign-up sheet. English by default; the
// message catalogue installs a provider that gives the user's language.
struct GuestTexts {
  QString sheetTitle = QStringLiteral("Create a free account to continue");
  QString createAnAccount = QStringLiteral("Create an account");
  QString logIn = QStringLiteral("Log in");
  QString notNow = QStringLiteral("Not now");
  QString reasonSave = QStringLiteral(
      "Saving needs a free account. What you filled in stays on this device and is here again after you sign up.");
  QString reasonExport = QStringLiteral(
      "Exporting and sharing files needs a free account. What you filled in stays on this device and is here again "
      "after you sign up.");
  QString reasonVessio =
      QStringLiteral("Vessio needs a free account. Your message is kept and put back in the box after you sign up.");
  QString reasonFiles = QStringLiteral("Keeping files in Zephyl needs a free account.");
  QString reasonAccount = QStringLiteral("This part of Kestrove needs a free account.");
  QString clearData = QStringLiteral("Clear guest data");
  QString clearDataBody = QStringLiteral(
      "Everything you filled in without an account on this device will be removed. This can't be undone.");
  QString cancel = QStringLiteral("Cancel");

  QString reasonText(GuestReason reason) const {
    switch (reason) {
      case GuestReason::Save: return reasonSave;
      case GuestReason::Export: return reasonExport;
      case GuestReason::Vessio: return reasonVessio;
      case GuestReason::Files: return reasonFiles;
      case GuestReason::Account: break;
    }
    return reasonAccount;
  }

  // The provider's texts, or the English defaults when none is set.
  static GuestTexts current() {
    const auto& p = provider();
    return p ? p() : GuestTexts{};
  }
  static void setProvider(std::function<GuestTexts()> p) { provider() = std::move(p); }

 private:
  static std::function<GuestTexts()>& provider() {
    static std::function<GuestTexts()> p;
    return p;
  }
};
