/*
 * Checks who owns the data at the moment and how that is remembered: AppOwner holds the current
 * owner, LastOwner mirrors it into the preferences once follow() is called, and ConfirmedAccounts
 * keeps a short stored list. All three are reached through static calls, so the tests that set an
 * owner put "guest" back before they end. The last test covers the gate that lets a guest through
 * at once and holds an account until the cloud client is ready.
 */
#include "core/auth/app_owner.h"
#include "core/auth/last_owner.h"
#include "fakes/data_layer_env.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {
class Owner : public ::testing::Test {
 protected:
  DataLayerEnv env;
};
}  // namespace

TEST_F(Owner, KeyFormReplacesEverythingButLettersDigitsUnderscoreAndDash) {
  EXPECT_EQ(AppOwner::keyOf("guest"), "guest");
  EXPECT_EQ(AppOwner::keyOf("aB3_-z"), "aB3_-z");
  EXPECT_EQ(AppOwner::keyOf("a.b@c d"), "a_b_c_d");
  // One QString character but two UTF-8 bytes: a single underscore shows that characters are
  // replaced, not bytes.
  EXPECT_EQ(AppOwner::keyOf(QString::fromUtf8("é")), "_");
}

TEST_F(Owner, SetNotifiesOnlyOnChangeAndRefreshAlways) {
  QSignalSpy spy(&AppOwner::notifier(), &OwnerNotifier::changed);
  const auto revision = AppOwner::notifier().revision();
  AppOwner::set("guest");
  EXPECT_EQ(spy.count(), 0);
  AppOwner::set("u1");
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(AppOwner::isGuest());
  AppOwner::refresh();
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(AppOwner::current(), "u1");
  // Two signals but one revision step, so the revision does not count signals.
  EXPECT_EQ(AppOwner::notifier().revision(), revision + 1);
  AppOwner::set("guest");
}

TEST_F(Owner, LastOwnerLoadsOnceAndWritesOnlyChanges) {
  // An empty stored value counts as no owner and reads as guest.
  env.prefs.setString(LastOwner::kKey, "");
  LastOwner::load();
  EXPECT_EQ(LastOwner::value(), "guest");
  env.prefs.setString(LastOwner::kKey, "u1");
  LastOwner::load();  // already loaded: the store is not read again
  EXPECT_EQ(LastOwner::value(), "guest");

  LastOwner::remember("u1");
  const int writes = env.prefs.writes;
  LastOwner::remember("u1");
  EXPECT_EQ(env.prefs.writes, writes);
  EXPECT_EQ(LastOwner::value(), "u1");

  LastOwner::follow();
  LastOwner::follow();
  AppOwner::set("u2");
  EXPECT_EQ(env.prefs.getString(LastOwner::kKey), "u2");
  // Forgetting stores "guest" under the key; it does not remove the key.
  LastOwner::forget();
  EXPECT_EQ(env.prefs.getString(LastOwner::kKey), "guest");
  AppOwner::set("guest");
}

TEST_F(Owner, LastOwnerFailedWritesKeepTheValue) {
  env.prefs.failWrites = true;
  LastOwner::remember("u9");
  EXPECT_EQ(LastOwner::value(), "u9");
}

TEST_F(Owner, ConfirmedAccountsKeepFiveNewestFirst) {
  ConfirmedAccounts::load();
  EXPECT_FALSE(ConfirmedAccounts::latest());
  // Six go into a list of five, so "a", the oldest, drops out.
  for (const char* u : {"a", "b", "c", "d", "e", "f"}) ConfirmedAccounts::remember(u, true);
  EXPECT_EQ(ConfirmedAccounts::uids(), (QStringList{"f", "e", "d", "c", "b"}));
  EXPECT_EQ(env.prefs.getStringList(ConfirmedAccounts::kKey), ConfirmedAccounts::uids());
  // A known uid moves to the front without a second entry, so nothing drops out.
  ConfirmedAccounts::remember("c", true);
  EXPECT_EQ(ConfirmedAccounts::uids(), (QStringList{"c", "f", "e", "d", "b"}));
  ConfirmedAccounts::remember("e", false);
  EXPECT_EQ(ConfirmedAccounts::uids(), (QStringList{"c", "f", "d", "b"}));
  EXPECT_FALSE(ConfirmedAccounts::contains("e"));
  EXPECT_EQ(ConfirmedAccounts::latest(), "c");
  const int writes = env.prefs.writes;
  ConfirmedAccounts::remember("zz", false);
  EXPECT_EQ(env.prefs.writes, writes);
}

TEST_F(Owner, ConfirmedAccountsLoadOnce) {
  env.prefs.setStringList(ConfirmedAccounts::kKey, {"x", "y"});
  ConfirmedAccounts::load();
  env.prefs.setStringList(ConfirmedAccounts::kKey, {"z"});
  ConfirmedAccounts::load();
  EXPECT_EQ(ConfirmedAccounts::uids(), (QStringList{"x", "y"}));
}

TEST_F(Owner, FirebaseReadyGate) {
  auto cloud = env.signIn("u1", /*ready=*/false);
  EXPECT_FALSE(AppOwner::firebaseUser());  // known to the client, but not ready
  bool guestPassed = false;
  // The flag is a parameter, not a capture: parameters live in the coroutine frame, while captures
  // would die with the temporary lambda.
  auto g = [](bool& done) -> QCoro::Task<void> {
    co_await FirebaseReady::unlessGuest();
    done = true;
  }(guestPassed);
  EXPECT_TRUE(guestPassed);
  AppOwner::set("u1");
  bool accountPassed = false;
  auto a = [](bool& done) -> QCoro::Task<void> {
    co_await FirebaseReady::unlessGuest();
    done = true;
  }(accountPassed);
  EXPECT_FALSE(accountPassed);
  FirebaseReady::markReady();
  FirebaseReady::markReady();
  EXPECT_TRUE(accountPassed);
  EXPECT_EQ(AppOwner::firebaseUser()->uid, "u1");
  AppOwner::set("guest");
}
