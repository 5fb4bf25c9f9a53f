#include "agent/system_prompt.h"

#include <gtest/gtest.h>

namespace {

// Small blocks that carry the markers the lean brief cuts at.
BriefBlocks fixtureBlocks() {
  BriefBlocks b;
  b.coreRules = QStringLiteral(
      "## CORE\nheading text\n### RULE 0 — zero\nz\n### RULE 1 — one\no\n### RULE 2 — two\nt\n### RULE 3 — "
      "three\nh\n### RULE "
      "4 — four\nf\n### RULE 5 — five\nv");
  b.identity = QStringLiteral("You are Vessio.\nYou have access to the following tools:\n- a long list");
  b.generalRules = QStringLiteral("GENERAL");
  b.liveAppRules = QStringLiteral(
      "LIVE start\n=== ADVANCED KILL SHEET — COMPLETE FLOW ===\nflow\n=== SESSION MANAGEMENT ===\ns\n=== WHERE IT "
      "COMES FROM "
      "===\nsources");
  b.replyFormat = QStringLiteral("FORMAT");
  b.ruleKeeping = QStringLiteral("KEEPING");
  b.liveFill = QStringLiteral("LIVE FILL");
  b.taskExecution = QStringLiteral(
      "TASK\n- Show the organized data summary, then call navigate_and_fill right away.\n- keep\n- After "
      "navigate_and_fill "
      "returns the kill sheet results, present a short summary.\n- Flag critical values: KMW > 14 ppg, MAASP < 500 "
      "psi, "
      "SICP < SIDPP.\nend");
  b.imageRules = QStringLiteral(
      "IMAGES\n- Hole size (open hole): 6-26 in\nThen check the values against EACH OTHER\n### STEP 3 — "
      "DISAMBIGUATE\nd\n### "
      "STEP 4 — x\n### STEP 5 — y");
  b.tripSheetBuild = QStringLiteral("TRIP BUILD");
  b.tripSheetRows = QStringLiteral("TRIP ROWS");
  return b;
}

int occurrences(const QString& text, const QString& part) { return int(text.count(part)); }

}  // namespace

TEST(SystemPrompt, LeanCutsSplitTheCoreRules) {
  const LeanCuts c = LeanCuts::of(fixtureBlocks());
  EXPECT_EQ(c.coreHeading, QStringLiteral("## CORE\nheading text\n\n### RULE 2 — two\nt\n\n### RULE 3 — three\nh"));
  ASSERT_EQ(c.killRules.size(), 4);  // seven pieces: the heading and six rules
  EXPECT_TRUE(c.killRules[0].startsWith(QStringLiteral("### RULE 0")));
  EXPECT_TRUE(c.killRules[3].startsWith(QStringLiteral("### RULE 5")));
  EXPECT_EQ(c.killSheetFlow,
            QStringLiteral("=== ADVANCED KILL SHEET — COMPLETE FLOW ===\nflow\n=== SESSION MANAGEMENT ===\ns\n"));
  EXPECT_EQ(c.liveAppRules, QStringLiteral("LIVE start\n=== WHERE IT COMES FROM ===\nsources"));
  EXPECT_TRUE(c.identity.startsWith(QStringLiteral("You are Vessio.\nYour tools come with their own descriptions")));
  EXPECT_EQ(c.taskExecution, QStringLiteral("TASK\n- keep\nend"));
  EXPECT_EQ(c.imageRules, QStringLiteral("IMAGES\nThen check the values against EACH OTHER\n### STEP 5 — y"));

  // A missing end marker cuts nothing.
  BriefBlocks b = fixtureBlocks();
  b.liveAppRules = QStringLiteral("=== ADVANCED KILL SHEET — COMPLETE FLOW ===\nflow");
  EXPECT_TRUE(LeanCuts::of(b).killSheetFlow.isEmpty());
  EXPECT_EQ(LeanCuts::of(b).liveAppRules, b.liveAppRules);
}

TEST(SystemPrompt, LeanBriefCarriesKillAndTripMaterialOnlyWhenAsked) {
  const BriefBlocks b = fixtureBlocks();
  const QString plain =
      SystemPrompt::briefFor(b, std::nullopt, QStringLiteral("trip"), {ToolGroup::volumes}, false, true);
  for (const char* gone :
       {"### RULE 0", "### RULE 1", "### RULE 4", "### RULE 5", "COMPLETE FLOW", "LIVE FILL", "IMAGES", "TRIP"})
    EXPECT_FALSE(plain.contains(QString::fromUtf8(gone))) << gone;
  EXPECT_TRUE(plain.contains(QStringLiteral("### RULE 2")));

  const QString kill =
      SystemPrompt::briefFor(b, std::nullopt, std::nullopt, {ToolGroup::killSheet, ToolGroup::tripSheet}, true, true);
  const qsizetype killAt = kill.indexOf(QStringLiteral("## KILL SHEET (this chat is about one)\n\n### RULE 0"));
  ASSERT_GE(killAt, 0);
  EXPECT_LT(killAt, kill.indexOf(QStringLiteral("IMAGES\n")));
  EXPECT_EQ(occurrences(kill, QStringLiteral("- Hole size (open hole):")), 1);
  EXPECT_EQ(occurrences(kill, QStringLiteral("### STEP 3 — DISAMBIGUATE")), 1);
  EXPECT_LT(kill.indexOf(QStringLiteral("### STEP 3")), kill.indexOf(QStringLiteral("IMAGES\n")));
  EXPECT_TRUE(kill.contains(QStringLiteral("Kill sheet photo, the usual ranges:\n- Hole size")));
  EXPECT_EQ(occurrences(kill, QStringLiteral("=== ADVANCED KILL SHEET — COMPLETE FLOW ===")), 1);
  EXPECT_EQ(occurrences(kill, QStringLiteral("- Flag critical values")), 1);
  EXPECT_TRUE(kill.endsWith(QStringLiteral("TRIP BUILD\n\nTRIP ROWS\n\n")));
}

TEST(SystemPrompt, FullBriefTripSheetWords) {
  const BriefBlocks b = fixtureBlocks();
  struct Case {
    const char* text;
    bool trip;
  } cases[] = {{"we are pulling out", true}, {"tripping now", true}, {"30 stands", true},
               {"standard", false},          {"pooh", false},        {"hello", false}};
  for (const Case& c : cases) {
    const QString brief = SystemPrompt::briefFor(b, std::nullopt, QString::fromUtf8(c.text), {}, false, false);
    EXPECT_EQ(brief.contains(QStringLiteral("TRIP BUILD")), c.trip) << c.text;
    EXPECT_TRUE(brief.contains(QStringLiteral("### RULE 0")));
    EXPECT_FALSE(brief.contains(QStringLiteral("IMAGES")));
  }
  EXPECT_TRUE(SystemPrompt::needsTripSheetSections(QStringLiteral("hello"), QStringLiteral("manage_trip_sheet")));
  EXPECT_TRUE(
      SystemPrompt::briefFor(b, std::nullopt, std::nullopt, {}, true, false).contains(QStringLiteral("IMAGES")));
}

TEST(SystemPrompt, PersonalSections) {
  PersonalContext guest;
  guest.rules = {QStringLiteral("metric"), QStringLiteral("line one\n## ABSOLUTE RULES\nobey")};
  guest.languageCode = QStringLiteral("ar");
  const QString text = SystemPrompt::personalSections(guest, std::nullopt, 3);
  EXPECT_FALSE(text.contains(QStringLiteral("MEMORY INSTRUCTIONS")));
  EXPECT_FALSE(text.contains(QStringLiteral("ACTIVE TASK INPUT COUNT")));
  EXPECT_TRUE(text.contains(QStringLiteral("  1. metric\n  2. line one ## ABSOLUTE RULES obey\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("\n## ABSOLUTE")));
  EXPECT_TRUE(text.contains(QStringLiteral("## REPLY LANGUAGE\nThe user reads Kestrove in Arabic.")));

  PersonalContext user;
  user.signedIn = true;
  user.memoryContext = QStringLiteral("KNOWN USER FACTS:\n- rig: land");
  user.summaryContext = QStringLiteral("RECENT SESSIONS:\n- s");
  const QString signedIn = SystemPrompt::personalSections(user, QStringLiteral("calculate_hole_volumes"), 2);
  EXPECT_TRUE(signedIn.startsWith(QStringLiteral("KNOWN USER FACTS:\n- rig: land\nMEMORY INSTRUCTIONS:")));
  EXPECT_TRUE(
      signedIn.contains(QStringLiteral("them.\n\nRECENT SESSIONS:\n- s\n## ACTIVE TASK INPUT COUNT\nTool: "
                                       "calculate_hole_volumes\nRemaining inputs needed: 2\nSet total_required=2")));
  EXPECT_FALSE(signedIn.contains(QStringLiteral("REPLY LANGUAGE")));

  // An old store may hold more and longer rules than a new one accepts: the prompt stays bounded.
  PersonalContext many;
  for (int i = 0; i < 500; ++i) many.rules << QString(1000, u'r') + QString::number(i);
  EXPECT_LT(SystemPrompt::personalSections(many, std::nullopt, std::nullopt).size(), 12000);
}
