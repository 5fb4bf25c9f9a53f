#include "editor_env.h"
#include "features/tallies/assistant/tally_agent_fill.h"
#include "features/tallies/calc/string_build_calc.h"
#include "features/tallies/calc/tally_checks.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

using namespace tallytest;

namespace {

class TallyToolFill : public EditorTest {
 protected:
  Json fill(TallyEditorController& c, const Json& call, const QString& mode, int* steps = nullptr) {
    TallyRead read = TallyAgentFill::readSheet(call, c.kind(), {});
    return settle(TallyAgentFill::applySheet(c, read, mode, [steps]() -> QCoro::Task<void> {
      if (steps) ++*steps;
      co_return;
    }));
  }
  static Json rows(int n, double length = 31) {
    return Json{{"rows", Json::array({Json{{"count", n}, {"length_ft", length}}})}};
  }
};

TEST_F(TallyToolFill, FortyRowsOneByOneFortyOneAtOnce) {
  for (const auto& [n, steps] : {std::pair{40, 40}, std::pair{41, 0}}) {
    TallyEditorController c(TallyKind::drillPipe, true);
    int taken = 0;
    const Json answer = fill(c, rows(n), "new", &taken);
    EXPECT_EQ(taken, steps) << n;
    EXPECT_EQ(answer["rows"], n);
    EXPECT_EQ(answer["joints"], n);
  }
}

TEST_F(TallyToolFill, InsertAfterJoint) {
  struct Case {
    Json afterJoint;
    int at;  // where the new row lands
  } cases[] = {{0, 0}, {2, 2}, {99, 3}, {nullptr, 3}};
  for (const Case& c : cases) {
    TallyEditorController t(TallyKind::drillPipe, true);
    t.load(pipeTally(3), std::nullopt);
    Json call = rows(1, 28.5);
    call["after_joint"] = c.afterJoint;
    fill(t, call, "insert_after_joint");
    ASSERT_EQ(t.sheet().items.size(), 4);
    EXPECT_EQ(t.sheet().items[c.at].length, 28.5) << c.afterJoint.dump();
  }
}

TEST_F(TallyToolFill, AnswersFromTheScreen) {
  TallyEditorController pipe(TallyKind::drillPipe, true);
  const Json answer = fill(pipe, Json{{"rows", Json::array({Json{{"length_ft", 30.125}}})}, {"header", Json{{"title", "Run 2"}}}}, "new");
  EXPECT_EQ(answer["length_ft"], 30.13);  // halves away from zero
  EXPECT_EQ(answer["average_joint_ft"], 30.13);
  EXPECT_EQ(answer["screen"], "BHA & Tallies");
  EXPECT_EQ(TallyAgentFill::sheetTable(pipe),
            "| Tally | Joints | Stands | Average joint (ft) | Length (ft) |\n| --- | --- | --- | --- | --- |\n"
            "| Run 2 | 1 | 0 | 30.13 | 30.13 |");
  EXPECT_EQ(answer["next_steps"].size(), 5);

  TallyEditorController bha(TallyKind::bha, true);
  const Json b = fill(bha, Json{{"rows", Json::array({Json{{"type", "bit"}, {"length_ft", 1}}, Json{{"type", "motor"}, {"length_ft", 30}}})}}, "new");
  for (const char* key : {"joints", "stands", "odd_joints", "average_joint_ft"}) EXPECT_FALSE(b.contains(key)) << key;
  EXPECT_TRUE(TallyAgentFill::sheetTable(bha).startsWith("| BHA | Items | Length (ft) |"));
  EXPECT_TRUE(TallyAgentFill::sheetTable(bha).endsWith("| BHA | 2 | 31.00 |"));

  // No joints: no average, an empty cell.
  TallyEditorController empty(TallyKind::casing, true);
  const Json e = fill(empty, Json{{"rows", Json::array({Json{{"type", "float shoe"}, {"length_ft", 2}}})}}, "new");
  EXPECT_FALSE(e.contains("average_joint_ft"));
  EXPECT_TRUE(TallyAgentFill::sheetTable(empty).endsWith("| 0 | 0 |  | 2.00 |"));

  // More than 10 checks: the first 10.
  TallyEditorController many(TallyKind::drillPipe, true);
  Json noLengths = Json::array();
  for (int i = 0; i < 12; ++i) noLengths.push_back(Json{{"type", "joint"}});
  const Json m = fill(many, Json{{"rows", noLengths}}, "new");
  EXPECT_GT(many.checks().size(), 10);
  EXPECT_EQ(m["checks"].size(), 10);
  EXPECT_EQ(m["checks"][0]["kind"], "missingLength");
  EXPECT_EQ(m["checks"][0]["row"], 1);
}

TEST_F(TallyToolFill, StringTableFromTheTopDown) {
  StringBuild b;
  TallySheet casing = pipeTally(2, TallyKind::casing);
  casing.header.title = "Liner";
  b.segments = {BuildSegment::make(casing), BuildSegment::make(sheet(TallyKind::bha, {row(ItemType::linerHanger, 10)}))};
  const BuildCalc calc = StringBuildCalc::compute(b);
  const QStringList lines = TallyAgentFill::stringTable(calc).split('\n');
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], "| Part | Joints | Stands | Length (ft) | Top (ft) | Bottom (ft) |");
  EXPECT_TRUE(lines[2].startsWith("| bha |  |  | 10.00 | 0.00 | 10.00 |")) << lines[2].toStdString();
  EXPECT_TRUE(lines[3].startsWith("| Liner | 2 | 2 |")) << lines[3].toStdString();
  EXPECT_EQ(lines[4], QStringLiteral("| Total |  |  | %1 |  |  |").arg(TallyAgentFill::f2(calc.totalLength)));
}

TEST_F(TallyToolFill, CheckWordsAndNoteLines) {
  TallySheet s = pipeTally(2);
  s.items[1].name = "Top joint";
  TallyCheck out{CheckKind::lengthOutOfRange, 1, std::nullopt, {}, {}, 30};
  EXPECT_EQ(TallyAgentFill::describeCheck(out, s), "row 2 (Top joint): length 30 ft outside the usual range");
  TallyCheck past{CheckKind::pastTarget, std::nullopt, std::nullopt, {}, {}, 31.25};
  EXPECT_EQ(TallyAgentFill::describeCheck(past, s), "31.25 ft past the target depth");
  TallyCheck serial{CheckKind::repeatedSerial, 0, 1, "DP1", {}, std::nullopt};
  EXPECT_EQ(TallyAgentFill::describeCheck(serial, s), "row 1 (joint): serial DP1 repeated (also row 2 (Top joint))");

  EXPECT_EQ(TallyAgentFill::noteProblems("Liner", Json{{"more_rows", Json{{"count", 12}, {"from_row", 40}, {"to_row", 51}, {"repeats", 0}}}}),
            QStringList{"Liner: 12 more rows at rows 40–51 below empty rows were not added"});
  EXPECT_EQ(TallyAgentFill::noteProblems("Liner", Json{{"more_rows", "{\"count\":\"3\",\"from_row\":1,\"to_row\":3,\"repeats\":2}"}}),
            QStringList{"Liner: 3 more rows at rows 1–3 below empty rows were not added; the first 2 repeat rows already in"});
  EXPECT_TRUE(TallyAgentFill::noteProblems("Liner", Json::object()).isEmpty());
}

}  // namespace
