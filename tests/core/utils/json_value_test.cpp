#include "core/platform/cloud_session.h"
#include "core/utils/json.h"
#include "core/utils/json_value.h"

#include <gtest/gtest.h>

#include <utility>

TEST(JsonValue, NoneStoredReadsAndComparesAsTheEmptyObject) {
  const JsonValue none;
  EXPECT_EQ(none.get(), Json::object());
  EXPECT_EQ(none, JsonValue(Json::object()));
  EXPECT_EQ(JsonValue(Json::object()), none);
  EXPECT_NE(none, JsonValue(Json{{"admin", true}}));
  EXPECT_NE(JsonValue(Json{{"admin", true}}), none);
  // An empty array or null is not the empty object.
  EXPECT_NE(none, JsonValue(Json::array()));
  EXPECT_NE(none, JsonValue(Json()));
}

TEST(JsonValue, CopiesAreDeepAndMovesLeaveAnEmptyObject) {
  JsonValue a(Json{{"email_verified", false}, {"firebase", {{"sign_in_provider", "password"}}}});
  JsonValue b = a;
  b.get()["firebase"]["sign_in_provider"] = "google.com";
  EXPECT_EQ(a.get()["firebase"]["sign_in_provider"], "password");
  EXPECT_NE(a, b);

  JsonValue c;
  c = a;
  EXPECT_EQ(c, a);
  a = Json{{"admin", true}};
  EXPECT_EQ(c.get()["email_verified"], false);

  JsonValue d = std::move(c);
  EXPECT_EQ(d.get()["email_verified"], false);
  EXPECT_EQ(c.get(), Json::object());  // NOLINT(bugprone-use-after-move): the moved-from state is part of the type

  // Writing through a holder that had nothing stores a value of its own.
  JsonValue e;
  e.get()["user_id"] = "u1";
  EXPECT_EQ(e.get(), (Json{{"user_id", "u1"}}));
  EXPECT_EQ(JsonValue().get(), Json::object());
}

TEST(JsonValue, TokenResultsCompareTheirClaims) {
  IdTokenResult a;
  a.token = QStringLiteral("t");
  IdTokenResult b = a;
  EXPECT_EQ(a, b);
  b.claims = Json{{"admin", true}};
  EXPECT_NE(a, b);
  a.claims = Json::parse(R"({"admin":true})");
  EXPECT_EQ(a, b);
}
