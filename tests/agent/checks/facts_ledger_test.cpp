#include "agent/checks/facts_ledger.h"

#include <gtest/gtest.h>
#include "support/processor_time.h"

TEST(FactsLedger, FactsWithAndWithoutASign) {
  struct Case {
    const char* text;
    QList<Fact> facts;
  } cases[] = {
      {"TVD: 10,000 ft, MW = 12.5 ppg", {{"TVD", "10,000", "ft"}, {"MW", "12.5", "ppg"}}},
      {"mw is 12.5 ppg and sidpp 450 psi", {{"MW", "12.5", "ppg"}, {"SIDPP", "450", "psi"}}},
      {"hole 8 1/2 in", {}},
      {"hole size 8 1/2 in", {{"HOLE SIZE", "8 1/2", "in"}}},
      {"Shoe TVD: 9000 ft (MW 11)", {{"Shoe TVD", "9000", "ft"}, {"MW", "11", ""}}},
      {"depth 100 mud", {{"DEPTH", "100", ""}}},
      {"no numbers here", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(extractFacts(c.text), c.facts) << c.text;
  // A keyword right where a signed fact began is that fact, not a second one.
  EXPECT_EQ(extractFacts("tvd: 5000").size(), 1);
}

TEST(FactsLedger, KeysAliasesAndTheLatestValue) {
  EXPECT_EQ(Fact::keyOf("Mud weight"), "mud_weight");
  EXPECT_EQ(Fact::keyOf("Shoe TVD"), "shoe_tvd");
  EXPECT_EQ(Fact::keyOf("--SIDPP--"), "sidpp");

  const FactsLedger ledger = FactsLedger::fromUserTexts({"MW 10", "tvd 8000 ft", "MW = 10.5 ppg"});
  ASSERT_EQ(ledger.facts().size(), 2);
  EXPECT_EQ(ledger.facts().last(), (Fact{"MW", "10.5", "ppg"}));
  EXPECT_EQ(ledger.answerFor(QString("Mud Weight"))->answer(), "10.5 ppg");
  EXPECT_FALSE(ledger.answerFor(std::nullopt));
  EXPECT_FALSE(ledger.answerFor(QString("--")));

  // Long names map to short keys only.
  EXPECT_FALSE(FactsLedger::fromUserTexts({"Mud weight: 12 ppg"}).answerFor(QString("mw")));
}

TEST(FactsLedger, TheNoteListsTheLast80) {
  EXPECT_FALSE(FactsLedger().note());
  QStringList texts;
  for (int i = 1; i <= 95; ++i) texts << QString("f%1 = %1").arg(i);
  const QString note = *FactsLedger::fromUserTexts(texts).note();
  const QStringList lines = note.split('\n');
  ASSERT_EQ(lines.size(), 81);
  EXPECT_EQ(lines[0], FactsLedger::kNoteHead);
  EXPECT_EQ(lines[1], "- f16 = 16");
  EXPECT_EQ(lines[80], "- f95 = 95");
}

TEST(FactsLedger, HugeTextsStayFast) {
  for (const QString& text : {QString("1 1 ").repeated(250000), QString::fromUtf16(u"عمق: ٥٫٥ 😀 ").repeated(90000),
                              QString("tvd ").repeated(250000), QString("a: 1,").repeated(200000)}) {
    testsupport::CpuTimer t;
    t.start();
    extractFacts(text);
    EXPECT_LT(t.elapsed(), 2000);
  }
}
