// The task progress and the result card.
#include "features/assistant/task_result_card.h"
#include "core/utils/json.h"
#include "fakes/language_switch.h"
#include "fakes/screen_shots.h"
#include "l10n/kill_sheet_reports_texts.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
QString s(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TEST(TaskProgress, TheBarIsNeverFullAndFieldsFindTheirLabels) {
  using P = std::pair<int, int>;
  EXPECT_EQ(TaskProgressIndicator::counts(0, 3), P(0, 3));
  EXPECT_EQ(TaskProgressIndicator::counts(3, 3), P(3, 4));
  EXPECT_EQ(TaskProgressIndicator::counts(2, 0), P(2, 3));
  EXPECT_EQ(TaskProgressIndicator::counts(-4, 3), P(0, 3));
  EXPECT_EQ(TaskProgressIndicator::label(QStringLiteral("SIDPP")), s("SIDPP (psi)"));
  EXPECT_EQ(TaskProgressIndicator::label(QStringLiteral("count")), s("Number of joints"));
  EXPECT_EQ(TaskProgressIndicator::label(QStringLiteral("no_such_field")), s("Task"));
  EXPECT_EQ(TaskProgressIndicator::label(QString()), s("Task"));

  TaskProgressIndicator three(QStringLiteral("sidpp"), 3, 3, TaskProgressState::collectingInputs);
  EXPECT_EQ(three.findChild<QLabel*>(QStringLiteral("taskProgress.count"))->text(), s("3 / 4 inputs"));
  EXPECT_EQ(three.findChild<QLabel*>(QStringLiteral("taskProgress.calculating")), nullptr);
  TaskProgressIndicator running(QString(), 1, 2, TaskProgressState::executing);
  EXPECT_NE(running.findChild<QLabel*>(QStringLiteral("taskProgress.calculating")), nullptr);
}

TEST(TaskCard, RowsTitlesAndButtons) {
  // Rows keep the result's own order; lists, maps and flags are no rows.
  Json result = Json::parse(
      R"({"kill_mud_weight": 11.2, "icp": 980, "note": "check pump", "table": [1, 2], "formulas": {}, "ok": true})");
  using R = std::pair<QString, QString>;
  EXPECT_EQ(TaskResultCard::rows(result),
            (QList<R>{{s("Kill Mud Weight"), s("11.20")}, {s("Icp"), s("980")}, {s("Note"), s("check pump")}}));
  // Each known task's title is led by its emoji (the gear with its emoji selector); any other
  // tool is its own title.
  for (const auto& [tool, title] :
       std::vector<std::pair<const char*, const char*>>{{"calculate_kill_sheet", "\U0001F6E2 Kill Sheet"},
                                                        {"manage_trip_sheet", "\U0001F4CB Trip Sheet"},
                                                        {"calculate_hole_volumes", "\U0001F4D0 Hole Volumes"},
                                                        {"calculate_mud_pump", "\u2699\uFE0F Mud Pump"},
                                                        {"display_mud_tanks", "\U0001FAA3 Mud Tanks"},
                                                        {"convert_units", "\U0001F504 Unit Conversion"},
                                                        {"calculate_formula", "\U0001F9EE Formula Result"},
                                                        {"manage_tally", "manage_tally"}})
    EXPECT_EQ(TaskResultCard::title(QString::fromLatin1(tool)), s(title)) << tool;

  int saves = 0;
  result["inputs_used"] = Json{{"tvd", 10000.0}};
  TaskResultCard card(QStringLiteral("calculate_kill_sheet"), result, [&] { ++saves; }, {});
  EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("taskResultCard.formulas")), nullptr);  // an empty map: no section
  card.findChild<QPushButton*>(QStringLiteral("taskResultCard.save"))->click();
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(card.findChild<QPushButton*>(QStringLiteral("taskResultCard.export"))->isEnabled());
  QStringList values;
  for (QLabel* l : card.findChildren<QLabel*>(QStringLiteral("taskResultRow.value"))) values << l->text();
  EXPECT_TRUE(values.contains(s("10000.0")));  // an input as it reads back
  // The header: the emoji apart (in the colour emoji font), then the name.
  EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("taskResultCard.emoji"))->text(), s("\U0001F6E2"));
  EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("taskResultCard.title"))->text(), s("Kill Sheet"));
  TaskResultCard other(QStringLiteral("manage_tally"), result, {}, {});
  EXPECT_EQ(other.findChild<QLabel*>(QStringLiteral("taskResultCard.emoji")), nullptr);
  EXPECT_EQ(other.findChild<QLabel*>(QStringLiteral("taskResultCard.title"))->text(), s("manage_tally"));
}

// A kill sheet's limit that could not be worked out comes as what it needs, for each state of
// the formation data (no shoe, a shoe without a test or gradient, half a test, no mud weight):
// the card shows "—" and those words in the user's language, never "0.00"; a figure shows as
// a figure, and other words as they come.
TEST(TaskCard, ALimitNotKnownShowsWhatItNeedsInTheUsersLanguage) {
  using Words = QString (KillSheetReportsTexts::*)() const;
  const struct {
    const char* value;
    Words words;  // the words shown after "—", or null for the value as it comes
    const char* shown;
  } cases[] = {
      {"not known: needs the shoe TVD", &KillSheetReportsTexts::exNeedsShoeTvd, nullptr},
      {"not known: needs a leak-off test or fracture gradient", &KillSheetReportsTexts::exNeedsStrength, nullptr},
      {"not known: needs the LOT pressure", &KillSheetReportsTexts::exNeedsLotPressure, nullptr},
      {"not known: needs the shoe test MW", &KillSheetReportsTexts::exNeedsShoeTestMw, nullptr},
      {"not known: needs the current mud weight", &KillSheetReportsTexts::exNeedsMudWeight, nullptr},
      {"not known: needs the kill mud weight", &KillSheetReportsTexts::exNeedsKillMw, nullptr},
      {"check pump", nullptr, "check pump"},
  };
  for (const char* code : {"en", "ar"}) {
    LanguageSwitch language(QString::fromLatin1(code));
    const KillSheetReportsTexts& words = killSheetReportsTexts(AppStrings::current());
    for (const auto& k : cases) {
      const Json result{{"kill_mud_weight_ppg", 11.0}, {"maasp_psi", k.value}};
      const QString want = k.words ? QString::fromUtf8("\u2014 ") + (words.*k.words)() : QString::fromUtf8(k.shown);
      TaskResultCard card(QStringLiteral("calculate_kill_sheet"), result, {}, {});
      QStringList values;
      for (QLabel* l : card.findChildren<QLabel*>(QStringLiteral("taskResultRow.value"))) values << l->text();
      EXPECT_EQ(values, (QStringList{s("11.00"), want})) << code << " " << k.value;
    }
  }
}

TEST(TaskCardShots, KillSheetResult) {
  if (!shots::enabled()) GTEST_SKIP() << "KESTROVE_SHOTS names no folder";
  shots::capture(
      QStringLiteral("task-card"),
      [] {
        auto* w = new QWidget;
        w->setAutoFillBackground(true);
        const Json r = Json::parse(R"j({"kill_mud_weight_ppg": 11.38, "icp_psi": 1450, "fcp_psi": 1020.5,
            "maasp_psi": "not known: needs a leak-off test or fracture gradient",
            "strokes_to_bit": 1834, "formulas": {"kmw": "KMW = OMW + SIDPP / (0.052 × TVD)"},
            "inputs_used": {"tvd": 9800.0, "sidpp": 450}})j");
        auto* card = new TaskResultCard(
            QStringLiteral("calculate_kill_sheet"), r, [] {}, [] {}, w);
        auto* progress = new TaskProgressIndicator(QStringLiteral("sicp"), 2, 5, TaskProgressState::executing, w);
        card->setGeometry(8, 8, 424, card->sizeHint().height());
        progress->setGeometry(8, card->height() + 16, 424, progress->sizeHint().height());
        return w;
      },
      QSize(440, 620));
}
