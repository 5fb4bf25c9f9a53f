#include "features/formulas/screens/formula_screens.h"

#include "core/routing/navigator.h"
#include "core/runtime/fake_clock.h"
#include "core/widgets/number_field.h"
#include "fakes/language_switch.h"
#include "fakes/screen_shots.h"
#include "fakes/theme_switch.h"
#include "features/formulas/models/formula_texts.h"
#include "features/formulas/models/formula_units.h"
#include "l10n/app_localizations_fwd.h"
#include "core/l10n/app_strings.h"
#include "fakes/units_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QRegularExpression>
#include <QTextLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <algorithm>

namespace {

// A text without the marks that set the direction of its runs.
QString withoutMarks(QString text) {
  static const QRegularExpression marks(QStringLiteral("[\u200E\u200F\u2066-\u2069]"));
  return text.remove(marks);
}

const DrillingFormula& titled(const char* title) {
  const DrillingFormula* f = drillingFormulaByTitle(QString::fromUtf8(title));
  EXPECT_NE(f, nullptr) << title;
  return *f;
}

class FormulaScreensTest : public UnitsFixture {
 protected:
  void SetUp() override {
    UnitsFixture::SetUp();
    clock.install();
  }
  QString result(FormulaDetailScreen& s) { return s.findChild<QLabel*>("formulaResult")->text(); }
  void type(FormulaDetailScreen& s, const QString& variable, const QString& text) {
    NumberField* f = s.field(variable);
    ASSERT_NE(f, nullptr) << variable.toStdString();
    f->selectAll();
    QTest::keyClicks(f, text);
  }
  FakeClock clock;
};

TEST_F(FormulaScreensTest, CatalogueSearchKeepsTheQueryAsTyped) {
  FormulaDashboardScreen screen;
  EXPECT_EQ(screen.listed().size(), 111);
  auto* search = screen.findChild<QLineEdit*>("formulaSearch");
  ASSERT_NE(search, nullptr);
  QTest::keyClicks(search, "press");
  const auto pressed = screen.listed();
  EXPECT_GT(pressed.size(), 20);
  for (const DrillingFormula* f : pressed)
    EXPECT_TRUE(f->title.toLower().contains("press") || f->description.toLower().contains("press"));
  // One space is not trimmed away: every title holds one.
  screen.setQuery(" ");
  EXPECT_EQ(screen.listed().size(), 111);
  screen.setQuery("zzz no such formula");
  EXPECT_TRUE(screen.listed().isEmpty());
  screen.setQuery("LEAK-OFF");  // descriptions count too, in any case
  ASSERT_EQ(screen.listed().size(), 1);
  EXPECT_EQ(screen.listed().front()->title, "Maximum Allowable Mud Density (ppg)");
}

// Every row has its title and description in the catalogue, in table order: English shows
// them exactly as stored (custom tabs and the assistant match those), Arabic in Arabic.
TEST(FormulaTexts, EveryRowIsInTheCatalogueAndEnglishStaysAsStored) {
  const AppLocalizations& en = AppStrings::english();
  LanguageSwitch ar("ar");
  const AppLocalizations& arabic = AppStrings::current();
  ASSERT_TRUE(localeNameOf(arabic).startsWith("ar"));
  auto hasArabic = [](const QString& t) {
    return std::any_of(t.begin(), t.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
  };
  for (const DrillingFormula& f : drillingFormulaTable()) {
    EXPECT_EQ(shownFormulaTitle(en, f), f.title);
    EXPECT_EQ(shownFormulaDescription(en, f), f.description);
    EXPECT_TRUE(hasArabic(shownFormulaDescription(arabic, f))) << f.title.toStdString();
    if (f.title != "MAASP (psi)") {
      EXPECT_TRUE(hasArabic(shownFormulaTitle(arabic, f))) << f.title.toStdString();
    }
  }
  // A row the table does not hold is shown as it is.
  DrillingFormula own{"", "My own rule (psi)", "A x 2", "Mine.", DrillingFormula::kNoExample};
  EXPECT_EQ(shownFormulaTitle(arabic, own), own.title);
  EXPECT_EQ(shownFormulaDescription(arabic, own), own.description);
}

// The expressions, input names and examples: English as stored; in every other language
// each name the catalogue holds is replaced whole (a short name never cuts into a longer one)
// and keeps the unit written at its end, which is what the calculator converts by.
TEST(FormulaTexts, ExpressionsNamesAndExamplesFollowTheLanguageAndKeepTheirUnits) {
  const AppLocalizations& en = AppStrings::english();
  for (const DrillingFormula& f : drillingFormulaTable()) {
    EXPECT_EQ(shownFormulaExpression(en, f), f.expression);
    EXPECT_EQ(shownFormulaExample(en, f), f.example);
    for (const QString& v : f.variables()) EXPECT_EQ(shownFormulaVariable(en, v), v);
  }
  // The unit the calculator converts a name by, or none.
  auto unitOf = [](const QString& name) {
    const auto unit = FormulaUnits::formulaUnit(name);
    return unit ? unit->id : QString();
  };
  for (const char* code : {"ar", "es", "fr", "pt", "ru", "zh"}) {
    LanguageSwitch language(code);
    const AppLocalizations& l = AppStrings::current();
    for (const DrillingFormula& f : drillingFormulaTable()) {
      const QString shown = shownFormulaExpression(l, f);
      for (const QString& v : f.variables()) {
        const QString name = shownFormulaVariable(l, v);
        EXPECT_EQ(unitOf(name), unitOf(v)) << code << " " << v.toStdString();
        EXPECT_TRUE(shown.contains(name)) << code << " " << f.title.toStdString() << ": " << shown.toStdString();
      }
      if (f.hasExample()) {
        EXPECT_NE(shownFormulaExample(l, f), f.example) << code << " " << f.title.toStdString();
      }
    }
  }
  LanguageSwitch ar("ar");
  const AppLocalizations& arabic = AppStrings::current();
  const struct {
    const char* title;
    const char* shown;  // without the direction marks
  } cases[] = {
      {"Hydrostatic Pressure (psi)", "كثافة الطين (ppg) × 0.052 × TVD (ft)"},
      // "Pipe OD" and "Hole Diameter" go before the letters inside them; "YP" and "MW" stay.
      {"ECD using Yield Point (MW <= 13 ppg)", "MW + [(0.1 × YP) ÷ (قطر البئر - القطر الخارجي للأنبوب (OD))]"},
      // "d" is a name only where it stands alone, not inside "where".
      {"Estimating Formula for Differential Sticking (Fdiff)", "K × ΔP × المساحة (حيث المساحة = L × 12 × (π × d / 3))"},
      // Nothing to translate: as stored, left to right.
      {"Gas Laws (Boyle's Law)", "P1 x V1 = P2 x V2"},
  };
  for (const auto& c : cases) {
    const DrillingFormula* f = drillingFormulaByTitle(QString::fromUtf8(c.title));
    ASSERT_NE(f, nullptr) << c.title;
    EXPECT_EQ(withoutMarks(shownFormulaExpression(arabic, *f)), QString::fromUtf8(c.shown)) << c.title;
  }
  EXPECT_EQ(shownFormulaExpression(arabic, titled("Gas Laws (Boyle's Law)")), "P1 x V1 = P2 x V2");
  // Laid out right to left, the terms read from the right: the Arabic name first, the
  // factor in the middle, "TVD (ft)" last on the left, each term whole.
  const QString hydro = shownFormulaExpression(arabic, titled("Hydrostatic Pressure (psi)"));
  QTextLayout layout(hydro, QFont());
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(2000);
  layout.endLayout();
  const auto xOf = [&](const QString& part) { return line.cursorToX(hydro.indexOf(part) + 1); };
  EXPECT_GT(xOf(QString::fromUtf8("كثافة")), xOf("0.052"));
  EXPECT_GT(xOf("0.052"), xOf("TVD"));
  EXPECT_GT(xOf("ppg"), xOf("0.052"));
  EXPECT_LT(xOf("TVD"), xOf("ft"));
  // A name no row uses is shown as written.
  EXPECT_EQ(shownFormulaVariable(arabic, "Not a name (ft)"), "Not a name (ft)");
}

// The Arabic calculator captions its inputs in Arabic, each in the user's unit, and keeps
// finding them by their English names.
TEST_F(FormulaScreensTest, ArabicCalculatorCaptionsInputsInTheUsersUnits) {
  useSystem("metric_bar");
  LanguageSwitch ar("ar");
  FormulaDetailScreen hydro(titled("Hydrostatic Pressure (psi)"));
  QStringList captions;
  for (auto* l : hydro.findChildren<QLabel*>()) captions << withoutMarks(l->text());
  EXPECT_TRUE(captions.contains(QString::fromUtf8("كثافة الطين (kg/l)"))) << captions.join(" | ").toStdString();
  EXPECT_TRUE(captions.contains("TVD (m)")) << captions.join(" | ").toStdString();
  EXPECT_TRUE(captions.contains(QString::fromUtf8("كثافة الطين (ppg) × 0.052 × TVD (ft)")));
  type(hydro, "Mud Density (ppg)", "1.2");
  type(hydro, "TVD (ft)", "3000");
  EXPECT_EQ(withoutMarks(result(hydro)), QString::number(0.0981 * 1.2 * 3000, 'f', 4) + " bar");
  shots::capture(
      "formula-detail-translated",
      [] { return new FormulaDetailScreen(titled("Estimating Formula for Differential Sticking (Fdiff)")); },
      QSize(600, 900));
}

// In Arabic the list shows the rows in Arabic and finds them by Arabic or English words.
TEST_F(FormulaScreensTest, ArabicListShowsAndFindsTheRowsInArabic) {
  LanguageSwitch ar("ar");
  FormulaDashboardScreen screen;
  const QString arabicTitle = shownFormulaTitle(AppStrings::current(), titled("Hydrostatic Pressure (psi)"));
  bool shown = false;
  for (auto* l : screen.findChild<QWidget*>("formulaCard:1")->findChildren<QLabel*>())
    shown = shown || l->text() == arabicTitle;
  EXPECT_TRUE(shown);
  screen.setQuery(QString::fromUtf8(
      "\u0627\u0644\u0647\u064A\u062F\u0631\u0648\u0633\u062A\u0627\u062A\u064A\u0643\u064A"));  // hydrostatic
  EXPECT_TRUE(screen.listed().contains(&titled("Hydrostatic Pressure (psi)")));
  screen.setQuery("LEAK-OFF");
  ASSERT_EQ(screen.listed().size(), 1);
  EXPECT_EQ(screen.listed().front()->title, "Maximum Allowable Mud Density (ppg)");
}

// The result card stays the page's strong box in both themes: on the primary colour in the
// light one, on the primary container in the dark one (primary is a pale blue there), and an
// open screen follows a switch.
TEST_F(FormulaScreensTest, TheResultCardReadsInBothThemes) {
  ThemeSwitch theme;
  FormulaDetailScreen screen(titled("Hydrostatic Pressure (psi)"));
  auto* card = screen.findChild<QFrame*>("formulaResultCard");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->property("surface").toString(), "primary");
  ThemeSwitch::apply(true);
  QEvent change(QEvent::PaletteChange);
  QCoreApplication::sendEvent(&screen, &change);
  EXPECT_EQ(card->property("surface").toString(), "primaryContainer");
}

TEST_F(FormulaScreensTest, ApiUserCalculatesInWrittenUnits) {
  FormulaDetailScreen hydro(titled("Hydrostatic Pressure (psi)"));
  EXPECT_EQ(result(hydro), QString::fromUtf8("—"));  // nothing before the first change
  EXPECT_EQ(hydro.findChild<QLabel*>("formulaUnitsNote"), nullptr);
  type(hydro, "Mud Density (ppg)", "10");
  type(hydro, "TVD (ft)", "10000");
  EXPECT_EQ(result(hydro), "5200.0000 psi");

  FormulaDetailScreen velocity(titled("Annular Velocity (ft/min) - Alternative Formula"));
  type(velocity, "Pump Rate (gpm)", "500");
  type(velocity, "Hole OD", "8.5");
  type(velocity, "Pipe OD", "5");
  EXPECT_EQ(result(velocity), "259.3651");  // no stored-unit symbol: the bare number

  FormulaDetailScreen boyle(titled("Gas Laws (Boyle's Law)"));
  type(boyle, "P1", "100");
  EXPECT_EQ(result(boyle), QString::fromUtf8("—"));

  // "1,714" is an input: left empty it divides by zero, shown as no result.
  FormulaDetailScreen hhp(titled("Hydraulic Horsepower (HHP)"));
  type(hhp, "Q (gpm)", "500");
  EXPECT_EQ(result(hhp), QString::fromUtf8("—"));
  type(hhp, "1,714", "1714");
  type(hhp, "Pump Pressure (psi)", "3000");
  EXPECT_EQ(result(hhp), "875.1459");

  shots::capture("formula-detail-api",
                 [] {
                   auto* s = new FormulaDetailScreen(titled("Kill Mud Density (ppg)"));
                   return s;
                 },
                 QSize(600, 900), {"en"});
  shots::capture(
      "formula-list", [] { return new FormulaDashboardScreen; }, QSize(600, 900));
}

TEST_F(FormulaScreensTest, BarUserTypesAndReadsInOwnUnits) {
  useSystem("metric_bar");
  FormulaDetailScreen hydro(titled("Hydrostatic Pressure (psi)"));
  EXPECT_NE(hydro.findChild<QLabel*>("formulaUnitsNote"), nullptr);
  auto* printed = hydro.findChild<QLabel*>("formulaPrintedOn");
  ASSERT_NE(printed, nullptr);
  EXPECT_TRUE(printed->text().endsWith(
      QString::fromUtf8("Hydrostatic pressure (bar) = fluid density (kg/l) × 0.0981 × TVD (m)")));
  EXPECT_NE(hydro.findChild<NumberField*>("formulaInput:TVD (ft)"), nullptr);
  type(hydro, "Mud Density (ppg)", "1.2");
  type(hydro, "TVD (ft)", "3000");
  EXPECT_EQ(result(hydro), QString::number(0.0981 * 1.2 * 3000, 'f', 4) + " bar");
  // A title that is not a hydrostatic pressure has no printed line.
  FormulaDetailScreen gradient(titled("Pressure Gradient (psi/ft)"));
  EXPECT_EQ(gradient.findChild<QLabel*>("formulaPrintedOn"), nullptr);
  shots::capture(
      "formula-detail-bar", [] { return new FormulaDetailScreen(titled("Hydrostatic Pressure (psi)")); },
      QSize(600, 900));
}

TEST_F(FormulaScreensTest, InitialValuesFillOneAfterAnother) {
  EXPECT_EQ(FormulaDetailScreen::initialText(10000, false), "10000");
  EXPECT_EQ(FormulaDetailScreen::initialText(8.5, false), "8.5");
  auto* screen = new FormulaDetailScreen(
      titled("Kill Mud Density (ppg)"),
      {{"SIDPP (psi)", 500}, {"TVD (ft)", 10000}, {"Not a variable", 3}, {"Original Mud Density (ppg)", 10}});
  QPointer<FormulaDetailScreen> guard(screen);
  screen->show();
  clock.advance(std::chrono::milliseconds(249));
  EXPECT_TRUE(screen->field("SIDPP (psi)")->text().isEmpty());
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(screen->field("SIDPP (psi)")->text(), "500");
  // TVD is still 0: SIDPP / 0 has no finite result.
  EXPECT_EQ(screen->resultText(), QString::fromUtf8("—"));
  clock.advance(std::chrono::milliseconds(250));
  EXPECT_EQ(screen->field("TVD (ft)")->text(), "10000");
  EXPECT_EQ(screen->resultText(), "0.9615 ppg");
  // Closing before the last value stops the filling.
  delete screen;
  clock.advance(std::chrono::milliseconds(2000));
  EXPECT_TRUE(guard.isNull());

  auto* full = new FormulaDetailScreen(titled("Kill Mud Density (ppg)"),
                                       {{"SIDPP (psi)", 500}, {"TVD (ft)", 10000}, {"Original Mud Density (ppg)", 10}});
  full->show();
  clock.advance(std::chrono::milliseconds(750));
  EXPECT_EQ(full->resultText(), "10.9615 ppg");
  delete full;
}

TEST_F(FormulaScreensTest, InitialValuesAreConvertedForAMetricUser) {
  useSystem("metric_bar");
  FormulaDetailScreen screen(titled("Hydrostatic Pressure (psi)"), {{"TVD (ft)", 10000}});
  screen.show();
  clock.advance(std::chrono::milliseconds(250));
  EXPECT_EQ(screen.field("TVD (ft)")->text(), "3048");
}

}  // namespace
