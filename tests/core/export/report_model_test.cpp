#include "core/export/report_model.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/locale_controller.h"
#include "fakes/units_fixture.h"
#include "l10n/kill_sheet_reports_texts.h"
#include "l10n/reports_texts.h"

#include <gtest/gtest.h>

namespace {

class UnitTableTest : public UnitsFixture {
 protected:
  void TearDown() override {
    LocaleController::setDeviceLanguages(std::nullopt);
    LocaleController::resetInstance();
    UnitsFixture::TearDown();
  }
  static void speak(const char* device, const char* code) {
    LocaleController::setDeviceLanguages(QStringList{QString::fromLatin1(device)});
    LocaleController::resetInstance();
    AppStrings::load(QLocale(QString::fromLatin1(code))).waitForFinished();
  }
};

// Size columns are converted whatever language the report is written in; columns of no unit
// are left as typed.
TEST_F(UnitTableTest, SizeColumnsAreConvertedInTheUsersLanguage) {
  pick("mm");
  for (const auto& [device, code] : {std::pair{"en-US", "en"}, std::pair{"fr-FR", "fr"}, std::pair{"ar-EG", "ar"}}) {
    speak(device, code);
    const AppLocalizations& s = AppStrings::current();
    ASSERT_EQ(localeNameOf(s).left(2), QString::fromLatin1(code));
    const ReportSection t = ReportSection::unitTable({reportsTexts(s).exShoeSize(), reportsTexts(s).exHoleCasing(), QStringLiteral("OD"), killSheetReportsTexts(s).exType()},
                                                     {{textCell("9.625"), textCell("12.25"), textCell("5"), textCell("9.625")}},
                                                     QStringLiteral("T"));
    ASSERT_EQ(t.rows->size(), 1u);
    const ReportRow& row = t.rows->front();
    EXPECT_EQ(row[0].text, "9 5/8\" (244.5 mm)") << code;
    EXPECT_EQ(row[1].text, "12 1/4\" (311.2 mm)") << code;
    EXPECT_EQ(row[2].text, "5\" (127.0 mm)") << code;
    EXPECT_EQ(row[3].text, "9.625") << code;
  }
}

}  // namespace
