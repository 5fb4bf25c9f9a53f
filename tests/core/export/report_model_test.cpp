#include "core/export/report_model.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/locale_controller.h"
#include "core/units/unit_text.h"
#include "fakes/units_fixture.h"
#include "l10n/kill_sheet_reports_texts.h"
#include "l10n/reports_texts.h"

#include <gtest/gtest.h>
#include <cmath>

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
    const ReportSection t = ReportSection::unitTable(
        {reportsTexts(s).exShoeSize(), reportsTexts(s).exHoleCasing(), QStringLiteral("OD"),
         killSheetReportsTexts(s).exType()},
        {{textCell("9.625"), textCell("12.25"), textCell("5"), textCell("9.625")}}, QStringLiteral("T"));
    ASSERT_EQ(t.rows->size(), 1u);
    const ReportRow& row = t.rows->front();
    EXPECT_EQ(row[0].text, "9 5/8\" (244.5 mm)") << code;
    EXPECT_EQ(row[1].text, "12 1/4\" (311.2 mm)") << code;
    EXPECT_EQ(row[2].text, "5\" (127.0 mm)") << code;
    EXPECT_EQ(row[3].text, "9.625") << code;
  }
}

// A computed figure is converted once, from its number: rounding it in the stored unit first
// moved the last digit off what the sheet's screen shows (3279.4 ft is 999.56 m, "1000";
// through "3279" it read "999").
TEST_F(UnitTableTest, AComputedFigureIsConvertedFromItsNumber) {
  useSystem("metric_bar");
  const struct {
    UnitKind kind;
    double value;
    int decimals;
    const char* want;
    const char* unit;
  } cases[] = {
      {UnitKind::length, 3279.4, 0, "1000", "m"},
      {UnitKind::volume, 968.9645, 2, "154053", "L"},
      {UnitKind::pressure, 1234.6, 0, "85.1", "bar"},
      {UnitKind::length, std::nan(""), 0, "", "m"},
  };
  for (const auto& k : cases) {
    const ReportField f = ReportField::quantity(QStringLiteral("F"), k.value, k.kind, k.decimals);
    EXPECT_EQ(f.value, k.want) << k.value;
    EXPECT_EQ(f.unit, k.unit) << k.value;
    if (std::isfinite(k.value)) {
      EXPECT_EQ(f.value, UnitText::value(k.kind, k.decimals, k.value)) << "as the screen shows it";
    }
  }
  // In a unit table the cell's number is converted, its stored-unit text never read back.
  const ReportSection t = ReportSection::unitTable(
      {QStringLiteral("Depth (ft)"), QStringLiteral("Volume (bbl)")},
      {{figureCell(QStringLiteral("3279"), 3279.4, 0), figureCell(QStringLiteral("968.96"), 968.9645, 2)}},
      QStringLiteral("T"));
  EXPECT_EQ(t.rows->front()[0].text, "1000");
  EXPECT_EQ(t.rows->front()[1].text, "154053");
  // In the stored units the figure reads as the sheet wrote it.
  useSystem("api");
  EXPECT_EQ(ReportField::quantity(QStringLiteral("F"), 3279.4, UnitKind::length, 0).value, "3279");
  EXPECT_EQ(ReportField::quantity(QStringLiteral("F"), 12.345, UnitKind::mudWeight, 2).unit, "ppg");
  const ReportSection api = ReportSection::unitTable(
      {QStringLiteral("Depth (ft)")}, {{figureCell(QStringLiteral("3279"), 3279.4, 0)}}, QStringLiteral("T"));
  EXPECT_EQ(api.rows->front()[0].text, "3279");
}

}  // namespace
