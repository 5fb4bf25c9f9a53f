// The textbook well on the three kill sheets: its figures on the screens, the cards and the
// reports, and pictures of them for a person to look at.
#include "core/export/export_job.h"
#include "core/export/report_pdf.h"
#include "core/l10n/app_strings.h"
#include "fakes/screen_shots.h"
#include "fakes/theme_switch.h"
#include "features/kill_sheet/advanced/advanced_annular_section.h"
#include "features/kill_sheet/advanced/advanced_drill_string_section.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_screen.h"
#include "features/kill_sheet/export/kill_sheet_reports.h"
#include "features/kill_sheet/screens/lite_surface_sheet_screen.h"
#include "features/kill_sheet/screens/surface_kill_sheet_screen.h"
#include "kill_page_window.h"
#include "kill_test_env.h"
#include "support/export_readback.h"
#include "textbook_well.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class TextbookWell : public KillPageWindow {
 protected:
  void dropControllers() override {
    lite.reset();
    advanced.reset();
  }
  std::unique_ptr<AutoSaved<LiteKillSheetController>> lite;
  std::unique_ptr<AutoSaved<AdvancedSurfaceSheetController>> advanced;
};

// Grabs the named parts of a sheet after Calculate, in a window of a laptop's height.
void grabParts(const QString& sheet, QWidget* screen, const char* calculate, const QStringList& parts,
               const QString& code, bool dark) {
  screen->resize(900, 1400);
  screen->show();
  for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
  if (calculate)
    if (auto* b = screen->findChild<QAbstractButton*>(QString::fromLatin1(calculate))) b->click();
  for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
  for (const QString& part : parts)
    if (QWidget* w = screen->findChild<QWidget*>(part))
      w->grab().save(shots::fileFor(sheet + QLatin1Char('-') + part, code, dark));
}

}  // namespace

// Pictures of the three sheets' results and their reports, in English and Arabic, light and
// dark (inert unless KESTROVE_SHOTS names a folder).
TEST_F(TextbookWell, ShotsOfTheResultsAndReports) {
  if (!shots::enabled()) GTEST_SKIP() << "screenshots are taken only with KESTROVE_SHOTS set";
  lite = std::make_unique<AutoSaved<LiteKillSheetController>>();
  textbook::fillLite(*lite);
  advanced = std::make_unique<AutoSaved<AdvancedSurfaceSheetController>>();
  textbook::fillAdvanced(*advanced);
  const QString folder = qEnvironmentVariable("KESTROVE_SHOTS");
  for (const QString& code : {QStringLiteral("en"), QStringLiteral("ar")}) {
    shots::useLanguage(code);
    for (bool dark : {false, true}) {
      ThemeSwitch::apply(dark);
      {
        LiteSurfaceSheetScreen s(lite.get());
        grabParts("tb-lite", &s, "lite_calculate",
                  {"lite_results", "lite_step_down", "lite_drill_string", "lite_annulus", "lite_formation"}, code,
                  dark);
      }
      {
        AdvancedSurfaceSheetScreen s(advanced.get());
        grabParts("tb-advanced", &s, "advanced_calculate",
                  {"advanced_results", "advanced_step_down", "advanced_well_formation"}, code, dark);
        if (auto* w = s.findChild<AdvancedAnnularSectionWidget*>())
          w->grab().save(shots::fileFor("tb-advanced-annulus", code, dark));
        if (auto* w = s.findChild<AdvancedDrillStringSectionWidget*>())
          w->grab().save(shots::fileFor("tb-advanced-string", code, dark));
      }
      {
        SurfaceKillSheetScreen s(textbook::classic(), nullptr);
        grabParts("tb-classic", &s, nullptr,
                  {"surface_results", "surface_geometry", "surface_string", "surface_formation"}, code, dark);
      }
    }
    const AppLocalizations& words = AppStrings::current();
    const struct {
      const char* name;
      SheetReport report;
    } reports[] = {{"tb-report-advanced", KillSheetReports::advancedOf(advanced->state(), words)},
                   {"tb-report-lite", KillSheetReports::liteOf(lite->state(), words)},
                   {"tb-report-classic", KillSheetReports::surfaceOf(textbook::classic(), 0, words)}};
    for (const auto& r : reports)
      for (ReportLayout layout : {ReportLayout::onePage, ReportLayout::multiPage}) {
        const QByteArray pdf = ReportPdf::build(cleanReport(r.report), ReportBranding{}, ReportColors::color, layout);
        const QString name = QString::fromLatin1(r.name) + QLatin1Char('-') + code +
                             (layout == ReportLayout::onePage ? QStringLiteral("-one") : QStringLiteral("-pages"));
        readback::pdfPageImages(pdf, folder, name, 70);
      }
  }
  ThemeSwitch::apply(false);
  shots::useLanguage(QStringLiteral("en"));
}
