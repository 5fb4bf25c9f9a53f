/*
 * Erases the signed-in account on the server first and on the device second. run() finds the user,
 * gets an ID token, holds back the cached writes and calls the cloud function; a failure on the
 * way ends as a DeletionFailure and leaves the device's data in place. Only after a 200 answer
 * does clearDevice() go through the local stores one by one, noting each one it could not clear.
 * DeletionResult::text() then turns either outcome into the sentence the user reads.
 */
#include "features/settings/services/account_deletion.h"

#include "core/auth/app_owner.h"
#include "core/auth/auth_service.h"
#include "core/auth/last_owner.h"
#include "core/config/app_http.h"
#include "core/config/firebase_endpoints.h"
#include "core/database/auto_save_mixin.h"
#include "core/database/screen_state_repository.h"
#include "core/platform/account_cache.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "core/cloud/firebase_ready.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"
#include "features/trip_sheet/services/trip_view_pref.h"
#include "l10n/account_deletion_texts.h"

#include <QDebug>
#include <stdexcept>

namespace {

// Makes a server message fit for one line of the page: control characters, line breaks included,
// are dropped and do not count towards the limit of 300. Trimming comes last, so 10 leading spaces
// before 400 letters leave 290 letters.
QString serverText(const QString& text) {
  QString out;
  for (QChar c : text) {
    if (out.size() >= AccountDeletion::kMaxServerText) break;
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) continue;
    out.append(c);
  }
  return out.trimmed();
}

// A failure answer's message: an object's "error" (a text, or an object's "message").
std::optional<DeletionFailure> failureOf(const AppHttpAnswer& answer) {
  // The status is set before the body is looked at, so both kinds carry it. A 500 with an HTML
  // page becomes `unreadable` with status 500; a 403 with {"error":"no"} becomes `refused` with
  // the detail "no". Valid JSON that is not an object is `refused` with an empty detail, for which
  // text() has a general sentence.
  DeletionFailure f;
  f.status = answer.status;
  const auto body = json::parse(std::string_view(answer.body.constData(), answer.body.size()));
  if (!body) {
    f.kind = DeletionFailure::Kind::unreadable;
    return f;
  }
  f.kind = DeletionFailure::Kind::refused;
  if (body->is_object())
    if (auto message = FirebaseEndpoints::errorMessageFrom(QString::fromUtf8(answer.body)))
      f.detail = serverText(*message);
  return f;
}

// A key that is not there counts as removed. Otherwise an account that never had an avatar would
// be reported as having settings left behind.
bool removeKey(Preferences& prefs, const QString& key) {
  if (!prefs.contains(key)) return true;
  return prefs.remove(key);
}

// The drafts kept under this account's key form: a record whose own screen names
// exactly this key, and any damaged record under the account's prefix.
bool removeDrafts(const QString& uid) {
  auto& prefs = Preferences::instance();
  const QString prefix = SharedPrefsScreenStateRepository::kPrefix + AppOwner::keyOf(uid) + u'_';
  bool ok = true;
  for (const QString& key : prefs.keys()) {
    if (!key.startsWith(prefix)) continue;
    const auto text = prefs.getString(key);
    const auto record = text ? json::parse(*text) : std::nullopt;
    const auto state = record && record->is_object() ? AppScreenState::fromJson(*record) : std::nullopt;
    // The prefix alone does not settle whose draft this is. A readable record is removed only when
    // this uid and its own screen identifier build exactly this key; a record that cannot be read
    // has no screen to ask and goes by the prefix.
    if (state && SharedPrefsScreenStateRepository::keyFor(uid, state->screenIdentifier) != key) continue;
    // The removal stands before `&& ok` on purpose: the other way round, one failure would
    // short-circuit the removals after it.
    ok = removeKey(prefs, key) && ok;
    ok = removeKey(prefs, SharedPrefsScreenStateRepository::writingKeyFor(key)) && ok;
  }
  // Second pass for writing marks whose draft no longer exists, which the first pass cannot reach
  // because it starts from the drafts. Cutting off the writing prefix gives the draft's key; a
  // mark whose draft is still stored is kept.
  for (const QString& key : prefs.keys())
    if (key.startsWith(SharedPrefsScreenStateRepository::kWritingPrefix + prefix) &&
        !prefs.contains(key.mid(SharedPrefsScreenStateRepository::kWritingPrefix.size())))
      ok = removeKey(prefs, key) && ok;
  return ok;
}

// The avatar, the confirmed-accounts entry and the confirmation e-mail marks of this
// account; marks that name another address stay.
bool removeAccountSettings(const QString& uid, const QString& email) {
  auto& prefs = Preferences::instance();
  bool ok = true;
  // The avatar is looked for under two names, one with the plain uid and one with the key form of
  // it.
  ok = removeKey(prefs, QStringLiteral("profile_avatar_") + uid) && ok;
  ok = removeKey(prefs, QStringLiteral("profile_avatar_") + AppOwner::keyOf(uid)) && ok;
  ConfirmedAccounts::load();
  ConfirmedAccounts::remember(uid, false);
  // Looks at the stored list itself after remember(): if the uid is still in it, the list is
  // written again without it, and the outcome of that write counts towards the result.
  if (auto stored = prefs.getStringList(ConfirmedAccounts::kKey); stored && stored->contains(uid)) {
    stored->removeAll(uid);
    ok = prefs.setStringList(ConfirmedAccounts::kKey, *stored) && ok;
  }
  const QString mine = email.toLower();
  const auto sentTo = prefs.getString(AuthService::kSentToKey);
  // With no recipient stored, the time mark names nobody else and is removed too. Addresses are
  // compared in lower case.
  if (!sentTo || sentTo->toLower() == mine) {
    ok = removeKey(prefs, AuthService::kSentAtKey) && ok;
    ok = removeKey(prefs, AuthService::kSentToKey) && ok;
  }
  const auto address = prefs.getString(AuthService::kAddressKey);
  // Unlike the marks above, this one needs a stored address that matches.
  if (address && address->toLower() == mine) ok = removeKey(prefs, AuthService::kAddressKey) && ok;
  return ok;
}

// Made outside the coroutines (GCC 12 mishandles braced temporaries in them).
DeletionFailure failed(DeletionFailure::Kind kind, QString detail = {}) {
  DeletionFailure f;
  f.kind = kind;
  f.detail = std::move(detail);
  return f;
}

}  // namespace

QString DeletionResult::text(const AppLocalizations& l) const {
  if (!failure) {
    // Reached only when the account is gone. With drafts and keychain left over, the two names are
    // joined by the language's own separator and set into the "partly" sentence.
    if (left.isEmpty()) return accountDeletionTexts(l).deleteAccountDone();
    QStringList names;
    for (DeletionLeftover what : left) {
      switch (what) {
        case DeletionLeftover::signIn: names << accountDeletionTexts(l).deleteAccountLeftSignIn(); break;
        case DeletionLeftover::drafts: names << accountDeletionTexts(l).deleteAccountLeftDrafts(); break;
        case DeletionLeftover::settings: names << accountDeletionTexts(l).deleteAccountLeftSettings(); break;
        case DeletionLeftover::documents: names << accountDeletionTexts(l).deleteAccountLeftDocuments(); break;
        case DeletionLeftover::keychain: names << accountDeletionTexts(l).deleteAccountLeftKeychain(); break;
      }
    }
    return accountDeletionTexts(l).deleteAccountPartly(
        names.join(accountDeletionTexts(l).deleteAccountLeftSeparator()));
  }
  const DeletionFailure& f = *failure;
  switch (f.kind) {
    case DeletionFailure::Kind::noUser: return accountDeletionTexts(l).deleteAccountNoUser();
    case DeletionFailure::Kind::recentLogin: return accountDeletionTexts(l).deleteAccountRecentLogin();
    case DeletionFailure::Kind::authError:
      // A sign-in error's own message is shown as it is, whereas a service's message below is set
      // into the "failed" sentence.
      return f.detail.isEmpty() ? accountDeletionTexts(l).deleteAccountAuthError() : f.detail;
    case DeletionFailure::Kind::sessionExpired:
      return accountDeletionTexts(l).deleteAccountFailed(accountDeletionTexts(l).deleteAccountSessionExpired());
    case DeletionFailure::Kind::refused:
      return accountDeletionTexts(l).deleteAccountFailed(
          f.detail.isEmpty() ? accountDeletionTexts(l).deleteAccountServiceFailed() : f.detail);
    case DeletionFailure::Kind::unreadable:
      return accountDeletionTexts(l).deleteAccountFailed(accountDeletionTexts(l).deleteAccountUnreadable(f.status));
    case DeletionFailure::Kind::timeout:
      return accountDeletionTexts(l).deleteAccountFailed(accountDeletionTexts(l).deleteAccountTimeout());
    case DeletionFailure::Kind::unreachable:
      return accountDeletionTexts(l).deleteAccountFailed(accountDeletionTexts(l).deleteAccountUnreachable());
  }
  return accountDeletionTexts(l).deleteAccountFailed(accountDeletionTexts(l).deleteAccountServiceFailed());
}

// The strings are taken by value because the coroutine still needs them after it has been
// suspended; references could outlive the caller's strings.
QCoro::Task<QList<DeletionLeftover>> AccountDeletion::clearDevice(QString uid, QString email) {
  QList<DeletionLeftover> left;
  // Read before the switch to the guest below, which replaces the current owner. It may differ
  // from the uid, so the trip view is forgotten for both.
  const QString owner = AppOwner::current();
  TripViewPref::forget(owner);
  if (owner != uid) TripViewPref::forget(uid);
  LastOwner::forget();

  bool signedOut = true;
  try {
    // A plugin that is not registered leaves nothing to do, so the step counts as done. The cache
    // and the secure storage below follow the same rule.
    if (auto* auth = PluginRegistry::instance().get<CloudAuth>()) {
      auto out = auth->signOut();
      co_await out;
    }
  } catch (...) {
    signedOut = false;
    qWarning().noquote() << "Deleted account not signed out:" << currentErrorText();
  }
  if (!signedOut) left << DeletionLeftover::signIn;

  // Worksheets write what they hold under the old owner as the owner changes; those
  // writes land before the account's drafts are removed.
  bool draftsGone = true;
  try {
    AppOwner::set(AppOwner::kGuest);
    auto flushed = AutoSaveMixin::flushAll();
    co_await flushed;
    // Reached only if the flush did not throw. After a failed flush the drafts stay and are
    // reported as left over.
    draftsGone = removeDrafts(uid);
  } catch (...) {
    draftsGone = false;
  }
  if (!draftsGone) left << DeletionLeftover::drafts;

  // A false return and an exception end the same way, with one entry in `left`, and the next step
  // still runs.
  bool settingsGone = true;
  try {
    settingsGone = removeAccountSettings(uid, email);
  } catch (...) {
    settingsGone = false;
  }
  if (!settingsGone) left << DeletionLeftover::settings;

  bool documentsGone = true;
  try {
    if (auto* cache = PluginRegistry::instance().get<AccountCache>()) {
      auto forget = cache->forget(uid);
      co_await forget;
    }
  } catch (...) {
    documentsGone = false;
    qWarning().noquote() << "Deleted account's documents not cleared:" << currentErrorText();
  }
  if (!documentsGone) left << DeletionLeftover::documents;

  bool keychainGone = true;
  try {
    if (auto* secure = PluginRegistry::instance().get<SecureStorage>()) {
      auto clear = secure->clear();  // the app's own keys only
      co_await clear;
    }
  } catch (...) {
    keychainGone = false;
    qWarning().noquote() << "Deleted account's keychain entries not cleared:" << currentErrorText();
  }
  if (!keychainGone) left << DeletionLeftover::keychain;
  // The entries stand in the order of the steps, which is also the order in which text() names
  // them.
  co_return left;
}

QCoro::Task<DeletionResult> AccountDeletion::run(Timers& timers) {
  DeletionResult result;
  co_await FirebaseReady::future();
  CloudSession* session = FirebaseReady::session();
  // A copy of the user, so that the uid and e-mail are still at hand for clearDevice() while it
  // signs the session out. No session and no user are treated alike.
  const std::optional<CloudUser> user = session ? session->currentUser() : std::nullopt;
  if (!user) {
    result.failure = failed(DeletionFailure::Kind::noUser);
    co_return result;
  }

  QString token;
  try {
    auto fresh = session->idToken(true);
    token = (co_await fresh).token;
  } catch (const CloudAuthError& e) {
    // This code gets its own kind, since signing in again is the cure; other codes pass on their
    // message.
    if (e.code() == QStringLiteral("requires-recent-login"))
      result.failure = failed(DeletionFailure::Kind::recentLogin);
    else result.failure = failed(DeletionFailure::Kind::authError, QString::fromUtf8(e.what()));
  } catch (...) {
    result.failure = failed(DeletionFailure::Kind::sessionExpired);
  }
  if (result.failure) co_return result;
  // An empty token ends the run here, before any write is held and before the server is called.
  if (token.isEmpty()) {
    result.failure = failed(DeletionFailure::Kind::sessionExpired);
    co_return result;
  }

  // Nothing queued earlier may reach the server once it has erased the account.
  AccountCache* cache = PluginRegistry::instance().get<AccountCache>();
  // The exits above come before the hold and need no release; from here on, a failure has to give
  // the writes free again.
  if (cache) {
    auto hold = cache->holdWrites(user->uid);
    co_await hold;
  }
  std::optional<AppHttpAnswer> answer;
  try {
    // The body is empty, so the request names the account only through the token in its headers.
    auto call =
        AppHttp::postFunction(QStringLiteral("rightToBeForgotten"), FirebaseEndpoints::authenticatedHeaders(token),
                              QByteArray(), kTimeout, 64 * 1024, timers);
    answer = co_await call;
  } catch (const AppHttpError& e) {
    DeletionFailure f;
    switch (e.kind()) {
      case AppHttpError::Kind::timeout: f.kind = DeletionFailure::Kind::timeout; break;
      // An oversized answer has no detail to show, so text() falls back to the general service
      // sentence.
      case AppHttpError::Kind::tooLarge: f.kind = DeletionFailure::Kind::refused; break;
      default: f.kind = DeletionFailure::Kind::unreachable; break;
    }
    result.failure = f;
  } catch (...) {
    result.failure = failed(DeletionFailure::Kind::unreachable);
  }
  // Only 200 counts as success; even a 204 is turned into a failure. `answer` is empty when the
  // call threw, and the failure set there stays.
  if (answer && answer->status != 200) result.failure = failureOf(*answer);
  if (result.failure) {
    // The account still exists, so its queued writes may go on. After a success the hold is not
    // released here, as those writes belong to an erased account.
    if (cache) cache->releaseWrites(user->uid);
    co_return result;
  }

  auto clear = clearDevice(user->uid, user->email);
  result.left = co_await clear;
  co_return result;
}
