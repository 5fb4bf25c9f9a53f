/*
 * Checks when listeners hear about the cloud user. Before markReady() the client's events do not
 * reach them, and a listener registered with the null-first flag gets one empty value at once;
 * afterwards the events pass straight through. Readiness is shared by the whole process, so each
 * test resets it at both ends.
 */
#include "core/cloud/cloud_user_streams.h"
#include "core/cloud/firebase_ready.h"

#include <gtest/gtest.h>

#include <QList>
#include <memory>

TEST(CloudUserStreams, NullFirstBeforeReadinessThenTheClientsEvents) {
  FirebaseReady::resetForTesting();
  QObject context;
  QList<std::optional<CloudUser>> early, late, plain;
  CloudUserStreams::authStateChanges(
      &context, [&](const auto& u) { early << u; }, true);
  // Registered without the flag: its single entry at the end is the token event, with no null
  // before it.
  CloudUserStreams::idTokenChanges(&context, [&](const auto& u) { plain << u; });
  ASSERT_EQ(early.size(), 1);
  EXPECT_FALSE(early[0].has_value());
  emit CloudUserEvents::events().authStateChanged(CloudUser{"a", ""});  // before readiness: not heard
  EXPECT_EQ(early.size(), 1);
  FirebaseReady::markReady();
  emit CloudUserEvents::events().authStateChanged(CloudUser{"a", ""});
  emit CloudUserEvents::events().idTokenChanged(CloudUser{"a", ""});
  ASSERT_EQ(early.size(), 2);
  EXPECT_EQ(early[1]->uid, QString("a"));
  EXPECT_EQ(plain.size(), 1);
  // After readiness a nullFirst listener hears only the client's events.
  CloudUserStreams::authStateChanges(
      &context, [&](const auto& u) { late << u; }, true);
  EXPECT_TRUE(late.isEmpty());
  emit CloudUserEvents::events().authStateChanged(std::nullopt);
  EXPECT_EQ(late.size(), 1);
  FirebaseReady::resetForTesting();
}

TEST(CloudUserStreams, AListenerGoneBeforeReadinessHearsNothing) {
  FirebaseReady::resetForTesting();
  int heard = 0;
  auto context = std::make_unique<QObject>();
  CloudUserStreams::userChanges(context.get(), [&](const auto&) { ++heard; });
  // Destroying the context must also drop the listener that still waits for readiness.
  context.reset();
  FirebaseReady::markReady();
  emit CloudUserEvents::events().userChanged(std::nullopt);
  EXPECT_EQ(heard, 0);
  FirebaseReady::resetForTesting();
}
