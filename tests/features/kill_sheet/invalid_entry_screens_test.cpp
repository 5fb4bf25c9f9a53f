// The kill-sheet pages with entries that are no usable value: the entry is marked on its
// field or card, named on the list of missing and invalid inputs, and the figures it would
// enter show "—"; a stored sheet holding such a value opens as it was stored. The report of
// such a sheet names the entry too.
#include "core/export/export_job.h"
#include "core/export/report_pdf.h"
#include "core/utils/json.h"
#include "core/widgets/field_marks.h"
#include "fakes/screen_shots.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_controller.h"
#include "features/kill_sheet/controllers/lite_kill_sheet_controller.h"
#include "features/kill_sheet/export/kill_sheet_reports.h"
#include "features/kill_sheet/screens/lite_surface_sheet_screen.h"
#include "features/kill_sheet/screens/surface_kill_sheet_screen.h"
#include "features/sections/fraction_field.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_screen.h"
#include "core/l10n/app_strings.h"
#include "kill_page_window.h"
#include "kill_sheets_fixture.h"
#include "kill_test_env.h"
#include "support/export_readback.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString kDash = QString::fromUtf8("\u2014");

class InvalidEntryScreens : public KillPageWindow {
 protected:
  void dropControllers() override {
    advanced.reset();
    lite.reset();
  }
  QStringList lines(const char* objectName) const {
    QStringList out;
    for (auto* l : nav->findChildren<QLabel*>(objectName)) out << l->text().remove(QRegularExpression("<[^>]*>"));
    return out;
  }
  bool marked(const QString& card, const QString& box) const {
    QWidget* c = find(card);
    QWidget* b = c ? c->findChild<QFrame*>(box) : nullptr;
    return b && field_marks::isMarkedInvalid(b);
  }
  QString text(const QString& holder, const char* label) const {
    QWidget* h = find(holder);
    QLabel* l = h ? h->findChild<QLabel*>(label) : nullptr;
    return l ? l->text() : QStringLiteral("none");
  }
  std::unique_ptr<AutoSaved<AdvancedSurfaceSheetController>> advanced;
  std::unique_ptr<AutoSaved<LiteKillSheetController>> lite;
};

// The advanced sheet as stored with a drill pipe of -12.5 ft and a shoe TVD of 0: the
// stored texts stay as they are, the sheet stays unchanged and unsaved-free until edited.
Json storedAdvancedSheet() {
  AutoSaved<AdvancedSurfaceSheetController> c;
  killsheets::fillAdvanced(c);
  AdvancedDrillStringSection pipe = c.state().drillStrings[0];
  pipe.length = "-12.5";
  c.updateDrillString(0, pipe);
  c.setShoeTvdInput("0");
  c.calculateAnnularSections();
  return c.toJson();
}

TEST_F(InvalidEntryScreens, AStoredAdvancedSheetOpensAsItIsAndShowsTheEntriesInvalid) {
  const Json stored = storedAdvancedSheet();
  advanced = std::make_unique<AutoSaved<AdvancedSurfaceSheetController>>();
  ASSERT_TRUE(advanced->loadFromJson(stored, QStringLiteral("Well A-7")));
  auto* screen = push(new AdvancedSurfaceSheetScreen(advanced.get()), "/kill_sheet/advanced");
  screen->calculate();
  settle();
  // Opened, shown and calculated, the sheet is what was stored.
  EXPECT_FALSE(advanced->isDirty());
  EXPECT_EQ(advanced->toJson().dump(), stored.dump());
  EXPECT_EQ(advanced->state().drillStrings[0].length, "-12.5");
  // The drill pipe's length is marked on its card and named, the shoe TVD on its field.
  EXPECT_TRUE(marked("ks_str_0", "box_length"));
  EXPECT_FALSE(marked("ks_str_1", "box_length"));
  const QStringList invalid = lines("invalid_item");
  EXPECT_TRUE(invalid.filter(QString::fromUtf8("Drill Pipe #1 \u2014 Length: must be above 0")).size() == 1)
      << invalid.join(" | ").toStdString();
  auto* shoe = screen->field("shoe_tvd");
  ASSERT_TRUE(shoe);
  EXPECT_TRUE(field_marks::isMarkedInvalid(shoe->edit()));
  // The typed shoe gives way to the casing shoe, and the sheet says so.
  EXPECT_TRUE(shoe->edit()->toolTip().contains("6000 ft from the well geometry"))
      << shoe->edit()->toolTip().toStdString();
  EXPECT_FALSE(nav->findChildren<QLabel*>("advanced_stand_in_note").isEmpty());
  EXPECT_NE(text("advanced_live_maasp", "value"), kDash);
  // What needs the string is not computed; what does not is.
  EXPECT_EQ(text("adv_stage_string", "stage_volume"), kDash);
  EXPECT_EQ(text("adv_stage_string", "stage_strokes"), kDash);
  EXPECT_EQ(text("adv_stage_annulus", "stage_volume"), kDash);
  EXPECT_EQ(text("advanced_res_drop100", "value"), kDash);
  EXPECT_TRUE(text("advanced_res_kmw", "value").endsWith("ppg")) << text("advanced_res_kmw", "value").toStdString();
  EXPECT_TRUE(text("advanced_res_icp", "value").endsWith("psi"));
  // Typing a length mends it: the mark goes and the figures come back.
  AdvancedDrillStringSection pipe = advanced->state().drillStrings[0];
  pipe.length = "9400";
  advanced->updateDrillString(0, pipe);
  advanced->calculateAnnularSections();
  settle();
  settle();
  EXPECT_TRUE(advanced->isDirty());
  EXPECT_FALSE(marked("ks_str_0", "box_length"));
  EXPECT_NE(text("adv_stage_string", "stage_volume"), kDash);
}

TEST_F(InvalidEntryScreens, TheLiteSheetMarksTheCasingShoeAndTheDeadPump) {
  lite = std::make_unique<AutoSaved<LiteKillSheetController>>();
  killsheets::fillLite(*lite);
  lite->values().casings[0].shoeTvd = "-12.5";
  lite->values().mudPumps[0].output = "0";
  auto* screen = push(new LiteSurfaceSheetScreen(lite.get()), "/kill_sheet/general");
  screen->calculate();
  settle();
  auto* shoe = find<FractionalAwareTextField>("lite_casing_0_shoeTvd");
  ASSERT_TRUE(shoe);
  EXPECT_TRUE(field_marks::isMarkedInvalid(shoe->edit()));
  EXPECT_EQ(shoe->edit()->toolTip(), "must be above 0");
  auto* output = find<FractionalAwareTextField>("lite_pump_0_output");
  ASSERT_TRUE(output);
  EXPECT_TRUE(field_marks::isMarkedInvalid(output->edit()));
  const QStringList invalid = lines("invalid_item");
  EXPECT_EQ(invalid.size(), 2) << invalid.join(" | ").toStdString();
  EXPECT_TRUE(invalid.filter("Shoe TVD: must be above 0").size() == 1);
  EXPECT_TRUE(invalid.filter("Pump output: must be above 0").size() == 1);
  EXPECT_EQ(text("lite_res_maasp", "value"), kDash);
  EXPECT_EQ(text("lite_res_surfaceToBit", "strokes"), kDash);  // not "0 stks"
  EXPECT_EQ(text("lite_res_surfaceToBit", "time"), kDash);
  EXPECT_TRUE(text("lite_res_surfaceToBit", "volume").endsWith("bbl"));
  EXPECT_TRUE(text("lite_res_kmw", "value").endsWith("ppg"));
}

KillSheetData classicWithBadShoe() {
  KillSheetData d = killsheets::classic();
  d.shoeTvd = "-12.5";
  if (!d.mudPumps.isEmpty()) d.mudPumps[0].output = "0";
  return d;
}

TEST_F(InvalidEntryScreens, TheClassicSheetGivesNoMaximumMudWeightFromANegativeShoe) {
  auto* surface = push(new SurfaceKillSheetScreen(classicWithBadShoe(), nullptr), "/kill_sheet/surface");
  settle();
  settle();
  // Not -2,528.06 ppg and a MAASP of 0: neither is computed, and the shoe is named.
  EXPECT_EQ(find<QLabel>("surface_max_mw")->text(), kDash);
  EXPECT_EQ(find<QLabel>("surface_maasp")->text(), kDash);
  EXPECT_TRUE(field_marks::isMarkedInvalid(surface->field("shoe_tvd")->edit()));
  const QStringList invalid = lines("invalid_item");
  EXPECT_TRUE(invalid.filter("Shoe TVD: must be above 0").size() == 1) << invalid.join(" | ").toStdString();
  EXPECT_TRUE(invalid.filter("Pump output: must be above 0").size() == 1) << invalid.join(" | ").toStdString();
  EXPECT_TRUE(marked("surface_pump_0", "output"));
  EXPECT_EQ(text("tile_strokes_to_bit", "value"), kDash);
  EXPECT_EQ(text("tile_maasp", "value"), kDash);
  EXPECT_NE(text("tile_string_volume", "value"), kDash);
  EXPECT_FALSE(surface->controller()->hasUnsavedChanges());
}

TEST_F(InvalidEntryScreens, ShotsOfTheMarkedSheets) {
  if (!shots::enabled()) GTEST_SKIP() << "screenshots are taken only with KESTROVE_SHOTS set";
  const Json stored = storedAdvancedSheet();
  advanced = std::make_unique<AutoSaved<AdvancedSurfaceSheetController>>();
  advanced->loadFromJson(stored, QStringLiteral("Well A-7"));
  shots::capture(
      "kill-advanced-invalid",
      [this] {
        auto* s = new AdvancedSurfaceSheetScreen(advanced.get());
        s->calculate();
        return s;
      },
      QSize(900, 6400));
  lite = std::make_unique<AutoSaved<LiteKillSheetController>>();
  killsheets::fillLite(*lite);
  lite->values().casings[0].shoeTvd = "-12.5";
  lite->values().mudPumps[0].output = "0";
  shots::capture(
      "kill-lite-invalid",
      [this] {
        auto* s = new LiteSurfaceSheetScreen(lite.get());
        s->calculate();
        return s;
      },
      QSize(900, 7000));
  shots::capture(
      "kill-surface-invalid", [] { return new SurfaceKillSheetScreen(classicWithBadShoe(), nullptr); },
      QSize(900, 5200));
}

// The PDF of a sheet with an entry that is no usable value names it, read back by pdftotext.
TEST(InvalidEntryReports, ThePdfNamesTheEntry) {
  if (!readback::hasTool(QStringLiteral("pdftotext"))) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  AutoSaved<AdvancedSurfaceSheetController> c;
  killsheets::fillAdvanced(c);
  AdvancedDrillStringSection pipe = c.state().drillStrings[0];
  pipe.length = "abc";
  c.updateDrillString(0, pipe);
  const SheetReport r = KillSheetReports::advancedOf(c.state(), AppStrings::english());
  const QByteArray pdf = ReportPdf::build(cleanReport(r), ReportBranding{}, ReportColors::color, ReportLayout::onePage);
  const QString text = readback::pdfText(pdf).value_or(QString()).replace(QRegularExpression("\\s+"), " ");
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(text.contains("Not a usable value: Drill Pipe #1")) << text.toStdString();
  EXPECT_TRUE(text.contains("Length: not a number")) << text.toStdString();
  // The classic sheet's negative shoe is named on its report as well.
  const SheetReport s = KillSheetReports::surfaceOf(classicWithBadShoe(), 0, AppStrings::english());
  const QString surfaceText =
      readback::pdfText(ReportPdf::build(cleanReport(s), ReportBranding{}, ReportColors::color, ReportLayout::onePage))
          .value_or(QString())
          .replace(QRegularExpression("\\s+"), " ");
  EXPECT_TRUE(surfaceText.contains("Not a usable value: Shoe TVD: must be above 0")) << surfaceText.toStdString();
}

}  // namespace
