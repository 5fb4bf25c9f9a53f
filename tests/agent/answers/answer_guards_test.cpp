// The guards of a finished reply: unproven claims, unsourced figures, arithmetic slips.

#include "agent/answers/arithmetic_check.h"
#include "agent/answers/claims_guard.h"
#include "agent/answers/figure_guard.h"
#include "agent/checks/value_sources.h"
#include "support/processor_time.h"

#include <gtest/gtest.h>

namespace {

TurnProof proving(const char* tool, const char* result) {
  TurnProof p;
  p.add(QString::fromUtf8(tool), QString::fromUtf8(result));
  return p;
}

}  // namespace

TEST(ClaimsGuard, FindsUnprovenClaimsInSentenceOrder) {
  const TurnProof none;
  const TurnProof saved = proving("manage_tally", R"({"saved": true})");
  struct Case {
    const char* reply;
    const TurnProof* proof;
    std::vector<Claim> claims;
  } cases[] = {
      {"I have saved the tally.", &none, {Claim::saved}},
      {"I have saved the tally.", &saved, {}},
      {"Shall I save it to your files?", &none, {}},
      {"Do you want me to export it", &none, {}},
      {"It was saved. Was it exported?", &none, {Claim::saved}},
      {"The sheet was saved and was exported.", &none, {Claim::saved}},
      {"The sheet was saved and was exported.", &saved, {Claim::exported}},
      {"It was exported and saved.", &none, {Claim::exported}},
      {"| Saved as Well A. | yes |\n<next>I have saved it</next>", &none, {}},
      {"تم الحفظ في ملفاتك.", &none, {Claim::saved}},
      {"I have filled the screen. I have filled the screen.", &none, {Claim::filled, Claim::filled}},
  };
  for (const Case& c : cases) {
    std::vector<Claim> got;
    for (const ClaimFinding& f : ClaimsGuard::unproven(QString::fromUtf8(c.reply), *c.proof)) got.push_back(f.claim);
    EXPECT_EQ(got, c.claims) << c.reply;
  }
}

TEST(ClaimsGuard, StripTakesTheSentenceOnlyWhereItWasFound) {
  const QString note = QStringLiteral("NOTE");
  // The same words stand in a table cell and a next-step line before the prose sentence.
  const QString reply = QStringLiteral(
      "| Name | State |\n|---|---|\n| Saved as Well A. | ok |\n\nSaved as Well A. The rest stays.\n\n<next>Saved as "
      "Well A.</next>");
  const auto findings = ClaimsGuard::unproven(reply, TurnProof());
  ASSERT_EQ(findings.size(), 1);
  EXPECT_EQ(findings[0].sentence, "Saved as Well A.");
  EXPECT_EQ(ClaimsGuard::strip(reply, findings, note).toStdString(),
            "| Name | State |\n|---|---|\n| Saved as Well A. | ok |\n\n The rest stays.\n\nNOTE\n\n<next>Saved as Well "
            "A.</next>");

  // Two findings of one sentence take both occurrences; the blank lines left collapse.
  const QString twice = QStringLiteral("Intro.\n\nI have saved it.\n\n\nI have saved it.\n\nEnd.");
  EXPECT_EQ(ClaimsGuard::strip(twice, ClaimsGuard::unproven(twice, TurnProof()), note), "Intro.\n\nEnd.\n\nNOTE");
  EXPECT_EQ(ClaimsGuard::followUp({Claim::saved, Claim::saved, Claim::exported}).left(33),
            "Your answer says saved, exported,");
}

TEST(FigureGuard, UnprovenSkipsEstimatesAndStripCutsWholeFigures) {
  ValueSources sources;
  sources.addUser(QStringLiteral("the shoe is at 9,500 ft"));
  EXPECT_TRUE(FigureGuard::unproven(QStringLiteral("My estimate: the shoe is at about 9,800 ft."), sources).isEmpty());
  EXPECT_EQ(FigureGuard::unproven(QStringLiteral("my estimate: the shoe is at about 9,800 ft."), sources),
            QStringList{"9,800 ft"});

  const QString note = QStringLiteral("NOTE");
  struct Case {
    const char* text;
    QStringList figures;
    const char* expected;
  } cases[] = {
      {"One. The bit is 5 in wide. Three.", {"5 in"}, "One. Three.\n\nNOTE"},
      // The figure "5 in" is not stated by "15 in" or "2.5 in".
      {"Casing is 15 in. Liner is 2.5 in. Pipe is 5 in.", {"5 in"}, "Casing is 15 in. Liner is 2.5 in.\n\nNOTE"},
      {"| Depth | 5 in |\n<next>Use 5 in pipe</next>",
       {"5 in"},
       "| Depth | 5 in |\n\nNOTE\n\n<next>Use 5 in pipe</next>"},
      {"- a\n- It is 5 in.\n\n\n- b", {"5 in"}, "- a\n\n- b\n\nNOTE"},
      {"It is 5 in.", {}, "It is 5 in."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FigureGuard::strip(QString::fromUtf8(c.text), c.figures, c.figures.isEmpty() ? QString() : note),
              QString::fromUtf8(c.expected))
        << c.text;
}

TEST(ArithmeticCheck, RecomputesWrittenWorking) {
  struct Case {
    const char* text;
    std::vector<ArithmeticSlip> slips;
  } cases[] = {
      {"2 + 3 × 4 = 14", {}},
      {"2 + 3 × 4 = 20", {{"2 + 3 × 4", 20, 14}}},
      {"10 / 3 = 3.33", {}},
      {"10 / 3 = 3.3", {}},
      {"10 / 3 = 3.2", {{"10 / 3", 3.2, 10.0 / 3}}},
      {"1,000,000 + 1 = 1,000,500", {}},
      {"100 x 2 = 200, then + 50 = 260", {{"200.0 + 50", 260, 250}}},
      {"100 x 2 = 200, then + 50 = 250", {}},
      {"5 / 0 = 0", {}},
      {"7 = 7", {}},
      {"a2 + 3 = 6", {}},
      {"١٠ / ٣ = ٣٫٢", {{"10 / 3", 3.2, 10.0 / 3}}},
      {"12.5-13 = 0.5", {{"12.5-13", 0.5, -0.5}}},
      {"KMW = 500 ÷ 520 + 10 = 11.5 ppg and 3 * 3 = 10",
       {{"500 ÷ 520 + 10", 11.5, 500.0 / 520 + 10}, {"3 * 3", 10, 9}}},
  };
  for (const Case& c : cases) {
    const auto got = ArithmeticCheck::of(QString::fromUtf8(c.text));
    ASSERT_EQ(got.size(), c.slips.size()) << c.text;
    for (size_t i = 0; i < c.slips.size(); ++i) {
      EXPECT_EQ(got[i].step, c.slips[i].step) << c.text;
      EXPECT_DOUBLE_EQ(got[i].stated, c.slips[i].stated) << c.text;
      EXPECT_DOUBLE_EQ(got[i].computed, c.slips[i].computed) << c.text;
    }
  }
}

TEST(ArithmeticCheck, NonFiniteAndLongRunsAreSafe) {
  // 400 nines times ten is no finite number: nothing to check.
  EXPECT_TRUE(ArithmeticCheck::of(QString(400, u'9') + QStringLiteral(" × 10 = 1")).isEmpty());
  // 200 KB of "1+1+…" without "=" is read once, not again from each number.
  const QString run = QStringLiteral("1+").repeated(100000) + QStringLiteral("1");
  // Processor time, so that a loaded machine does not fail a linear reading.
  const qint64 ms = testsupport::cpuMs([&] {
    EXPECT_TRUE(ArithmeticCheck::of(run).isEmpty());
    EXPECT_TRUE(ArithmeticCheck::of(run + QStringLiteral(" = 100001")).isEmpty());
    EXPECT_EQ(ArithmeticCheck::of(run + QStringLiteral(" = 5")).size(), 1);
  });
  EXPECT_LT(ms, 1000);
}
