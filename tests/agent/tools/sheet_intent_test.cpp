// Which sheet a tool writes to, and the preparation that saves what the screen holds first.

#include "agent/bridge/sheet_intent.h"
#include "core/auth/app_owner.h"
#include "core/sheets/sheet_workspace.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "map_sheet.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

namespace {

Json turn(const char* request, const char* chat = "c1", int users = 1) {
  Json texts = Json::array();
  for (int i = 0; i < users; ++i) texts.push_back(request);
  return Json{{"chat", chat}, {"request", request}, {"user_texts", texts}};
}

struct Intent : ::testing::Test {
  DataLayerEnv env;
  void SetUp() override { SheetIntent::forgetAll(); }
};

}  // namespace

TEST_F(Intent, ResolveTakesTheArgumentThenTheWordsThenTheTask) {
  const QStringList saved{"Well B-12 trip", "Well B-13 trip", "Alpha 7"};
  const struct {
    const char* request;
    const char* sheet;  // nullptr: no argument
    bool sameTask, hasSheet;
    SheetPick pick;
    const char* name;
  } cases[] = {
      {"fill it", " Current ", false, true, SheetPick::continueCurrent, nullptr},
      {"fill it", "new", true, true, SheetPick::newSheet, nullptr},
      {"", "b-12", false, true, SheetPick::openSaved, "Well B-12 trip"},  // the one name that holds it
      {"", "well b-13 TRIP", false, true, SheetPick::openSaved, "Well B-13 trip"},
      {"start the same trip", nullptr, false, true, SheetPick::continueCurrent, nullptr},  // continue beats "start"
      {"make a trip sheet for alpha 7", nullptr, false, true, SheetPick::newSheet,
       nullptr},  // named, but "make" and no "open"
      {"open alpha 7 and make it deeper", nullptr, false, true, SheetPick::openSaved, "Alpha 7"},
      {"add two stands", nullptr, false, true, SheetPick::continueCurrent, nullptr},
      {"pulling out 5in dp", nullptr, true, true, SheetPick::continueCurrent, nullptr},  // same task
      {"pulling out 5in dp", nullptr, false, true, SheetPick::newSheet, nullptr},
      {"أكمل الورقة", nullptr, false, true, SheetPick::continueCurrent, nullptr},
      {"crée une nouvelle feuille", nullptr, false, true, SheetPick::newSheet, nullptr},
      {"сделай новый лист", nullptr, false, true, SheetPick::newSheet, nullptr},
  };
  for (const auto& c : cases) {
    std::optional<Json> sheet;
    if (c.sheet) sheet = Json(c.sheet);
    const SheetChoice choice = SheetIntent::resolve(c.sameTask, c.hasSheet, QString::fromUtf8(c.request), saved, sheet);
    EXPECT_EQ(int(choice.pick), int(c.pick)) << c.request << " / " << (c.sheet ? c.sheet : "-");
    if (c.name) {
      EXPECT_EQ(choice.name.value_or(""), QString::fromUtf8(c.name)) << c.request;
    }
  }
}

TEST_F(Intent, ImpossibleChoicesAreRefusedWithTheSavedNames) {
  const QStringList saved{"Well B-12 trip", "B-12 old"};
  auto refusal = [&](bool hasSheet, Json sheet) -> Json {
    try {
      SheetIntent::resolve(false, hasSheet, "fill", saved, sheet);
    } catch (const SheetIntentError& e) {
      return e.toJson();
    }
    return Json();
  };
  const Json current = refusal(false, " Current ");
  EXPECT_EQ(current["error"],
            "sheet \"current\" was asked for, but the screen holds no sheet. Use sheet \"new\", or the name of a saved "
            "sheet; nothing changed.");
  EXPECT_EQ(current["saved_sheets"], (Json{"Well B-12 trip", "B-12 old"}));
  EXPECT_EQ(current["nothing_was_filled"], true);
  EXPECT_TRUE(refusal(true, "b-12").contains("error"));  // two names hold it
  EXPECT_TRUE(refusal(true, "b1").contains("error"));    // too short to search by
  EXPECT_EQ(refusal(true, 12)["field"], "sheet");
  // Names shorter than three characters are never found in a request.
  EXPECT_EQ(int(SheetIntent::resolve(false, true, "make it like ab", {"ab"}, std::nullopt).pick),
            int(SheetPick::newSheet));
}

TEST_F(Intent, ANewSheetSavesAnUnnamedSheetFirstUnderAFreeDatedName) {
  MapSheet ws;
  ws.edit("depth", 9000);
  const QString base = SheetIntent::beforeName(SheetKind::trip, env.clock.now());
  EXPECT_EQ(base, "Trip sheet " + env.clock.now().toLocalTime().toString("yyyy-MM-dd HH.mm") + " (before Vessio)");
  ws.saved.push_back({base, Json::object()});  // taken
  auto shared = std::shared_ptr<MapSheet>(&ws, [](MapSheet*) {});
  const SheetPrep prep = settle(SheetIntent::prepare(shared, turn("a new trip sheet"), std::nullopt));
  ASSERT_FALSE(prep.error);
  ASSERT_TRUE(prep.savedFirst);
  EXPECT_EQ(prep.savedFirst->name, base + " (2)");
  EXPECT_EQ(ws.calls, (QStringList{"save " + base + " (2)", "new"}));
  const Json note = prep.note();
  EXPECT_EQ(note["sheet_intent"], "new");
  EXPECT_EQ(note["saved_first"], (Json{{"name", json::toStd(base + " (2)")}, {"new_name", true}}));
  EXPECT_EQ(note["say_in_one_line"],
            json::toStd("Saved \"" + base + " (2)\" first; Undo on the screen brings it back."));
  // Undo opens the sheet saved first.
  EXPECT_TRUE(settle(SheetIntent::undo(shared, *prep.savedFirst)));
  EXPECT_EQ(ws.values["depth"], 9000);
}

// The assistant's own unsaved sheet of the task may go without a copy, but only while the
// user has not edited it since the fill.
TEST_F(Intent, TheAssistantsSheetIsDroppedOnlyWhileUntouchedSinceTheFill) {
  auto ws = std::make_shared<MapSheet>();
  const Json t = turn("fill a trip sheet");
  settle(SheetIntent::prepare(ws, t, std::nullopt));  // the task builds it
  ws->edit("depth", 9000);                            // the fill
  SheetIntent::markFilled(ws);
  SheetPrep again = settle(SheetIntent::prepare(ws, t, Json("new")));
  EXPECT_FALSE(again.savedFirst);
  EXPECT_EQ(ws->calls, (QStringList{"new"}));

  ws->calls.clear();
  ws->edit("depth", 9000);
  SheetIntent::markFilled(ws);
  ws->edit("remarks", "checked by the driller");  // the user's own change
  again = settle(SheetIntent::prepare(ws, t, Json("new")));
  ASSERT_TRUE(again.savedFirst);
  EXPECT_EQ(ws->calls.first().left(16), "save Trip sheet ");
}

TEST_F(Intent, AChangeOfAccountForgetsTheTasksAndSavedNames) {
  auto ws = std::make_shared<MapSheet>();
  ws->saved.push_back({"Owner A well", Json{{"depth", 1}}});
  settle(SheetIntent::prepare(ws, turn("fill a trip sheet"), std::nullopt));
  EXPECT_TRUE(SheetIntent::builtByVessio(SheetKind::trip));
  AppOwner::set("someone-else");
  EXPECT_FALSE(SheetIntent::builtByVessio(SheetKind::trip));
  // The prompt line of the next account lists none of the first account's names.
  EXPECT_FALSE(SheetIntent::screenLine().value_or("").contains("Owner A well"));
}

TEST_F(Intent, TheTaskStartsWhereAnAnswerNoLongerFollowsAQuestion) {
  const QList<TaskMessage> chat{
      {false, "fill the trip sheet for well A", true},
      {false, "How many stands per row?", false},
      {false, "yes, 10 stands", true},
  };
  EXPECT_EQ(SheetIntent::taskStart(chat), 1);  // the short answer keeps the earlier task
  QList<TaskMessage> longer = chat;
  longer[2].text = "no, this time I want you to plan a completely different run";
  EXPECT_EQ(SheetIntent::taskStart(longer), 2);
  QList<TaskMessage> fresh = chat;
  fresh[2].text = "make a new one";
  EXPECT_EQ(SheetIntent::taskStart(fresh), 2);
  EXPECT_EQ(SheetIntent::taskStart({}), 0);

  Json t{{"chat", "c9"}, {"user_texts", Json{"a", "b", "c"}}};
  EXPECT_EQ(SheetIntent::taskOf(t), "c9#3");
  t["task_from"] = 2;
  EXPECT_EQ(SheetIntent::taskOf(t), "c9#2");
  for (int from : {0, 4}) {
    t["task_from"] = from;
    EXPECT_EQ(SheetIntent::taskOf(t), "c9#3") << from;
  }
  EXPECT_FALSE(SheetIntent::taskOf(Json::object()));
}
