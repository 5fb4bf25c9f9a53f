// The last pass over a reply, the screen's table placed in it, and the readers of its
// severity and basis.

#include <limits>

#include "agent/answers/answer_basis.h"
#include "agent/answers/answer_gate.h"
#include "agent/bridge/app_screens.h"
#include "agent/checks/turn_proof.h"
#include "core/l10n/app_strings.h"
#include "l10n/app_localizations_fwd.h"

#include <gtest/gtest.h>
#include "support/processor_time.h"

namespace {

std::pair<QStringList, QString> finish(const QString& reply, const QString& basis = QStringLiteral("app"),
                                       const QStringList& differences = {}, const QStringList& figures = {},
                                       const QStringList& lines = {},
                                       const std::optional<QString>& table = std::nullopt, bool engine = false,
                                       const AppLocalizations& strings = AppStrings::english()) {
  return AnswerGate::finish(reply, basis, differences, engine, figures, lines, TurnProof(), strings, table);
}

const QString kTable = QStringLiteral("| Result | Value |\n| --- | --- |\n| Kill mud weight (ppg) | 10.96 |");

}  // namespace

TEST(AnswerGate, FixedDecimalsBySize) {
  const std::pair<double, const char*> cases[] = {{-12.5, "-12.5000"},
                                                  {0.05, "0.0500"},
                                                  {0, "0.0000"},
                                                  {12.346, "12.35"},
                                                  {99.999, "100.00"},
                                                  {1234.56, "1235"},
                                                  {std::numeric_limits<double>::quiet_NaN(), "–"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(AnswerGate::fixed(value), QString::fromUtf8(text)) << value;
  EXPECT_EQ(AnswerGate::fixed(std::numeric_limits<double>::infinity()), "–");
}

TEST(AnswerGate, NotesGoBeforeTheNextStepsButTheDifferencesAfter) {
  const auto [guards, text] = finish(QStringLiteral("I have saved it. Here: 2 + 3 × 4 = 20.\n\n<next>Export it</next>"),
                                     QStringLiteral("app"), {"depth 9,000 ft", "no HWDP"});
  EXPECT_EQ(guards, (QStringList{"claims_removed", "differs_told", "arithmetic_slip"}));
  EXPECT_EQ(text,
            "Here: 2 + 3 × 4 = 20.\n\n"
            "I took out a line that said something was done: the app did not confirm it. Tell me if you want me to try "
            "again.\n\n"
            "<warn>A step does not add up: 2 + 3 × 4 gives 14.00, not 20.00.</warn>\n\n"
            "<next>Export it</next>\n\nNot as you asked: depth 9,000 ft; no HWDP.");

  // Without next steps each note follows a blank line at the end; two slips make one block.
  const auto [g2, t2] = finish(QStringLiteral("1 + 1 = 3 and 2 x 2 = 5"));
  EXPECT_EQ(g2, QStringList{"arithmetic_slip"});
  EXPECT_TRUE(
      t2.endsWith(QStringLiteral("\n\n<warn>A step does not add up: 1 + 1 gives 2.00, not 3.00.</warn>\n<warn>A step "
                                 "does not add up: 2 x 2 gives 4.00, not 5.00.</warn>")));
  // A reply nothing acts on comes back as it was.
  EXPECT_EQ(finish(QStringLiteral("  All good.  ")), std::make_pair(QStringList(), QStringLiteral("  All good.  ")));
}

TEST(AnswerGate, FiguresAndGeneralKnowledge) {
  const auto [guards, text] =
      finish(QStringLiteral("The shoe is at 9,800 ft. Pump slowly."), QStringLiteral("general"), {}, {"9,800 ft"});
  EXPECT_EQ(guards, QStringList{"figures_removed"});
  EXPECT_EQ(text, "Pump slowly.\n\nA figure was left out because it could not be checked against a source.");

  EXPECT_EQ(finish(QStringLiteral("Casing is usually set at 3,000 ft."), QStringLiteral("general")).first,
            QStringList{"figure_no_source"});
  EXPECT_TRUE(
      finish(QStringLiteral("Casing is usually set at 3,000 ft."), QStringLiteral("general"))
          .second.endsWith(QStringLiteral("\n\n_From general drilling knowledge, not checked against a source._")));
  for (const char* basis : {"reference", "app", "your_data", "estimate"})
    EXPECT_TRUE(finish(QStringLiteral("Casing is usually set at 3,000 ft."), QString::fromUtf8(basis)).first.isEmpty());
}

TEST(AnswerGate, TheScreenTableTakesThePlaceOfTheModelsTables) {
  const QString reply = QStringLiteral(
      "Done.\n\n| KMW | 11.5 |\n|---|---|\n| ICP | 900 |\n\nMore.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n<next>Save "
      "it</next>");
  const auto [guards, text] = finish(reply, QStringLiteral("app"), {}, {}, {}, kTable);
  EXPECT_EQ(guards, QStringList{"screen_table"});
  EXPECT_EQ(text, "Done.\n\n" + kTable + "\n\nMore.\n\n<next>Save it</next>");

  // No table in the reply: after the first paragraph, before the next steps.
  EXPECT_EQ(finish(QStringLiteral("Filled.\n\nCheck the pumps.\n<next>Save</next>"), "app", {}, {},
                   {"Assumed: 5 in DP."}, kTable)
                .second,
            "Filled.\n\n" + kTable + "\n\nAssumed: 5 in DP.\n\nCheck the pumps.\n<next>Save</next>");
  EXPECT_EQ(finish(QStringLiteral("Filled. <next>Save</next>"), "app", {}, {}, {}, kTable).second,
            "Filled.\n\n" + kTable + "\n\n<next>Save</next>");

  // On the engine route a table already shown verbatim is not placed again.
  const QString shown = "Here.\n\n" + kTable + "\n\n<next>Save</next>";
  EXPECT_TRUE(finish(shown, "app", {}, {}, {}, kTable, true).first.isEmpty());
  const auto [g2, t2] = finish(shown, "app", {}, {}, {"Assumed: 5 in DP."}, kTable, true);
  EXPECT_EQ(g2, QStringList{"screen_table"});
  EXPECT_EQ(t2, "Here.\n\n" + kTable + "\n\nAssumed: 5 in DP.\n\n<next>Save</next>");
  // Placing that gives the same text records nothing.
  EXPECT_TRUE(finish("Here.\n\n" + kTable, "app", {}, {}, {}, kTable).first.isEmpty());
}

TEST(AnswerGate, ArabicNotesComeFromTheCatalogue) {
  const QFuture<const AppLocalizations*> loading = AppStrings::load(QLocale(QStringLiteral("ar")));
  const AppLocalizations* arabic = loading.result();
  ASSERT_TRUE(arabic);
  const auto [guards, text] = finish(QString::fromUtf16(u"٢ + ٢ = ٥"), "app", {}, {}, {}, std::nullopt, false, *arabic);
  EXPECT_EQ(guards, QStringList{"arithmetic_slip"});
  EXPECT_TRUE(text.contains(QString::fromUtf16(u"<warn>خطوة غير صحيحة حسابيًا: 2 + 2 يعطي 4.00 وليس 5.00.</warn>")))
      << text.toStdString();
}

TEST(AnswerGate, LongRepliesStayFast) {
  QString reply;
  while (reply.size() < 200000)
    reply += QString::fromUtf16(
        u"| Pit | 1 | ٥٫٥ |\n|---|---|\nI have saved it 😀 [Vessio used x with {\"a\": 1 + 1 = 3 <warn> <next>open ");
  testsupport::CpuTimer t;
  t.start();
  finish(reply, "general", {"x"}, {"5 in"}, {"line"}, kTable);
  stripToolEcho(reply);
  AnswerSeverity::of(reply, reply);
  EXPECT_LT(t.elapsed(), 2000);
}

TEST(ScreenTables, CellsCannotShiftTheColumns) {
  const QString table =
      ScreenTable::markdown({"Tank", "Volume (bbl)"}, {{"Pit | 1", "120"}, {"Trip\ntank\r\n2", "40"}});
  EXPECT_EQ(table, "| Tank | Volume (bbl) |\n| --- | --- |\n| Pit \\| 1 | 120 |\n| Trip tank 2 | 40 |");
  EXPECT_EQ(ScreenTable::place(QStringLiteral("Done."), QStringLiteral("  \n")), "Done.");
}

TEST(AnswerSeverity, RatesTheReplyWithItsQuestion) {
  struct Case {
    const char* reply;
    const char* question;
    AnswerSeverity::Level level;
  } cases[] = {
      {"Close the BOP and shut the well in.", "we have a pit gain of 10 bbl", AnswerSeverity::critical},
      {"Close the BOP and shut the well in.", "what is a kick?", AnswerSeverity::caution},
      {"Fine. <warn>x</warn>", "hello", AnswerSeverity::critical},
      {"Here is the answer.", "the well is flowing", AnswerSeverity::critical},
      {"The blowout preventer stack has rams.", "what is a bop", AnswerSeverity::normal},
      {"Mind the kick tolerance.", "hello", AnswerSeverity::caution},
      {"   ", "the well is flowing", AnswerSeverity::normal},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AnswerSeverity::of(QString::fromUtf8(c.reply), QString::fromUtf8(c.question)), c.level) << c.reply;
}

TEST(AnswerBasis, LabelsWhatTheAnswerRestsOn) {
  EXPECT_EQ(AnswerBasis::of("My Estimate is 3", true, false, {}), "estimate");
  EXPECT_EQ(AnswerBasis::of("x", true, false, {}), "your_data");
  EXPECT_EQ(AnswerBasis::of("x", false, false, {"web_search"}), "reference");
  EXPECT_EQ(AnswerBasis::of("x", false, false, {"convert_units", "web_search"}), "app");
  EXPECT_EQ(AnswerBasis::of("x", false, false, {"read_file", "convert_units"}), "your_data");
  EXPECT_EQ(AnswerBasis::of("x", false, true, {}), "reference");
  EXPECT_EQ(AnswerBasis::of("x", false, false, {}), "general");
}

TEST(AnswerBasis, ToolEchoesAreTakenOut) {
  EXPECT_EQ(stripToolEcho(QStringLiteral(R"(Done. [Vessio used manage_tally with {"rows":[{"a":"]"}]}] Saved.)")),
            "Done.  Saved.");
  EXPECT_EQ(stripToolEcho(QStringLiteral(R"(Fine. [Result: {"ok":true)")), "Fine.");
  EXPECT_EQ(stripToolEcho(QStringLiteral("No echo [here]")), "No echo [here]");
}
