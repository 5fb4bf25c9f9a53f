// The answer's kill mud weight, hydrostatic pressure and capacity held against the
// catalogue's formulas; the catalogue is a stand-in lookup here that works the three rows
// out by hand (the app's own catalogue is tested through its registration in the root).

#include "agent/answers/answer_number_check.h"
#include "agent/bridge/agent_lookups.h"
#include "core/l10n/app_strings.h"
#include "l10n/app_localizations_fwd.h"

#include <gtest/gtest.h>

#include <QHash>
#include <cmath>
#include "support/processor_time.h"

namespace {

// The three rows, with the gradient the test sets; every call is counted by title.
struct HandCatalogue {
  double gradient = 0.052;
  QHash<QString, int> calls;

  void install() {
    AgentLookups::setFormula(
        [this](const QString& title, const std::vector<std::pair<QString, double>>& inputs) -> std::optional<double> {
          ++calls[title];
          QHash<QString, double> v;
          for (const auto& [name, value] : inputs) v.insert(name, value);
          if (title == u"Kill Mud Density (ppg)")
            return v["SIDPP (psi)"] / (v["TVD (ft)"] * gradient) + v["Original Mud Density (ppg)"];
          if (title == u"Hydrostatic Pressure (psi)") return v["Mud Density (ppg)"] * gradient * v["TVD (ft)"];
          if (title == u"Tubular Capacity (bbls/ft)") return v["ID"] * v["ID"] / 1029.4;
          return std::nullopt;
        });
  }
};

class NumberCheck : public ::testing::Test {
 protected:
  void SetUp() override { catalogue.install(); }
  void TearDown() override { AgentLookups::setFormula(nullptr); }
  HandCatalogue catalogue;
};

const QString kQuestion = QStringLiteral("SIDPP 500 psi, TVD 10,000 ft, mud weight 10 ppg");

}  // namespace

TEST_F(NumberCheck, KillMudWeightAgainstTheFormula) {
  const NumberCheckResult wrong = checkAnswerNumbers(QStringLiteral("The kill mud weight 11.5 ppg."), kQuestion);
  EXPECT_EQ(wrong.checked, 1);
  ASSERT_EQ(wrong.mismatches.size(), 1);
  const NumberMismatch& m = wrong.mismatches[0];
  EXPECT_EQ(m.what, "KMW");
  EXPECT_EQ(m.formulaTitle, "Kill Mud Density (ppg)");
  EXPECT_NEAR(m.computed, 500 / (0.052 * 10000) + 10, 1e-12);
  EXPECT_EQ(m.stated, 11.5);
  EXPECT_EQ(
      EstimateCheck::notes(wrong.mismatches, AppStrings::english()),
      QStringList{
          "<warn>App check: KMW from these numbers is 10.96 ppg (Kill Mud Density (ppg), Formulas screen), not 11.50 "
          "ppg.</warn>"});

  const NumberCheckResult close = checkAnswerNumbers(QStringLiteral("kill mud weight 11.0 ppg"), kQuestion);
  EXPECT_EQ(close.checked, 1);
  EXPECT_TRUE(close.mismatches.isEmpty());

  // The app's gradient is the catalogue's: a user on 0.0519 gets that figure.
  catalogue.gradient = 0.0519;
  const NumberCheckResult own = checkAnswerNumbers(QStringLiteral("KMW 10.0 ppg"), kQuestion);
  ASSERT_EQ(own.mismatches.size(), 1);
  EXPECT_NEAR(own.mismatches[0].computed, 500 / (0.0519 * 10000) + 10, 1e-12);
}

TEST_F(NumberCheck, InputsThatDisagreeOrAreMissingSkipTheCheck) {
  const std::pair<const char*, const char*> skipped[] = {
      // two mud weights: no original mud weight, so neither the KMW nor the hydrostatic check
      {"SIDPP 500 psi, TVD 10,000 ft, mud weight 10 ppg or mud weight 10.5 ppg", "KMW 12 ppg, hydrostatic 6000 psi"},
      // the kill and the new mud weight never count as the original one
      {"SIDPP 500 psi, TVD 10000 ft, new mud weight 10 ppg", "kill mud weight 12 ppg"},
      {"SIDPP 500 psi, TVD 10000 ft", "kill mud weight 12 ppg"},
      // any shoe turns the hydrostatic check off
      {"mud weight 10 ppg at TVD 10000 ft", "The hydrostatic pressure at the shoe is 9000 psi"},
      {"annular capacity 0.05 bbl/ft with a 4.276 in ID", "annular capacity 0.05 bbl/ft"},
      {"TVD 0 ft, SIDPP 500 psi, MW 10 ppg", "KMW 12 ppg"},
      // 400 nines are no figure, and never «inf» in a note
      {"SIDPP 500 psi, TVD 10000 ft, MW 10 ppg", nullptr},
  };
  for (const auto& [question, answer] : skipped) {
    const QString reply =
        answer ? QString::fromUtf8(answer) : QStringLiteral("KMW ") + QString(400, u'9') + QStringLiteral(" ppg");
    const NumberCheckResult r = checkAnswerNumbers(reply, QString::fromUtf8(question));
    EXPECT_EQ(r.checked, 0) << question;
    EXPECT_TRUE(r.mismatches.isEmpty()) << question;
  }
  // 'current mud weight' is the original one; Arabic-Indic digits read as ASCII ones.
  EXPECT_EQ(
      checkAnswerNumbers(QString::fromUtf16(u"KMW ١٢٫٥ ppg"), "SIDPP 500 psi, TVD 10000 ft, current mud weight 10 ppg")
          .mismatches.size(),
      1);
}

TEST_F(NumberCheck, HydrostaticAndCapacityAreRelative) {
  const QString q = QStringLiteral("mud weight 10 ppg, 10000 ft TVD, pipe with a 4.276\" ID");
  // 5200 psi computed: 2 % is 104 psi.
  EXPECT_TRUE(checkAnswerNumbers("hydrostatic pressure 5300 psi", q).mismatches.isEmpty());
  EXPECT_EQ(checkAnswerNumbers("hydrostatic pressure 5310 psi", q).mismatches.size(), 1);
  // 0.017762 bbl/ft computed: 3 % is about 0.00053.
  EXPECT_TRUE(checkAnswerNumbers("the capacity is 0.0180 bbl/ft", q).mismatches.isEmpty());
  const NumberCheckResult wrong = checkAnswerNumbers("the capacity is 0.0190 bbls / ft", q);
  ASSERT_EQ(wrong.mismatches.size(), 1);
  EXPECT_EQ(wrong.mismatches[0].unit, "bbl/ft");
  EXPECT_EQ(wrong.checked, 1);
}

TEST_F(NumberCheck, NoCatalogueOrNoFiniteResultChecksNothing) {
  AgentLookups::setFormula(
      [](const QString&, const std::vector<std::pair<QString, double>>&) { return std::optional<double>(INFINITY); });
  EXPECT_EQ(checkAnswerNumbers("KMW 12 ppg", kQuestion).checked, 0);
  AgentLookups::setFormula(nullptr);
  EXPECT_EQ(checkAnswerNumbers("KMW 12 ppg", kQuestion).checked, 0);
}

TEST_F(NumberCheck, EstimateNotesGoUnderTheAnswerButNotOnTheServerRoute) {
  const QString answer = QStringLiteral("My estimate: kill mud weight 11.5 ppg.");
  const auto [own, found] = EstimateCheck::of(false, answer, kQuestion, AppStrings::english());
  EXPECT_TRUE(found);
  EXPECT_EQ(
      own,
      answer +
          "\n\n<warn>App check: KMW from these numbers is 10.96 ppg (Kill Mud Density (ppg), Formulas screen), not "
          "11.50 ppg.</warn>");
  const auto [server, serverFound] = EstimateCheck::of(true, answer, kQuestion, AppStrings::english());
  EXPECT_TRUE(serverFound);
  EXPECT_EQ(server, answer);
  const auto [fine, fineFound] = EstimateCheck::of(false, "kill mud weight 11.0 ppg", kQuestion, AppStrings::english());
  EXPECT_FALSE(fineFound);
  EXPECT_EQ(fine, "kill mud weight 11.0 ppg");
}

TEST_F(NumberCheck, ArabicNoteComesFromTheCatalogue) {
  const AppLocalizations* arabic = AppStrings::load(QLocale(QStringLiteral("ar"))).result();
  ASSERT_TRUE(arabic);
  const QStringList lines =
      EstimateCheck::notes(checkAnswerNumbers("kill mud weight 11.5 ppg", kQuestion).mismatches, *arabic);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("<warn>") && lines[0].endsWith("</warn>"));
  EXPECT_TRUE(lines[0].contains("10.96 ppg") && lines[0].contains("11.50 ppg")) << lines[0].toStdString();
  EXPECT_FALSE(lines[0].contains("App check")) << lines[0].toStdString();
}

TEST_F(NumberCheck, LongRepliesStayFast) {
  QString reply;
  while (reply.size() < 200000)
    reply += QString::fromUtf16(
        u"| kill mud weight | 11.5 ppg | ٥٫٥ |\nhydrostatic 😀 5200 psi capacity 0.02 bbl/ft 9 5/8\" hole <warn> ");
  testsupport::CpuTimer t;
  t.start();
  checkAnswerNumbers(reply, kQuestion);
  EXPECT_LT(t.elapsed(), 5000);  // a hang guard: a loaded machine runs tests many times slower
}
