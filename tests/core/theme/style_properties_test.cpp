#include "core/theme/app_colors.h"
#include "core/theme/app_palettes.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "fakes/theme_switch.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>

namespace {

using Pick = std::function<QColor(const ColorScheme&)>;

// One widget styled by a property: what it is, the property, and the colours the rule gives
// it (its text, its background), as the scheme in force has them.
struct Case {
  const char* what;
  const char* property;
  const char* value;
  Pick text;
  Pick fill;
};

QColor shownFill(QWidget* w) { return w->grab().toImage().pixelColor(2, 2); }

// A view built once shows the colours its properties name, and the other theme's colours,
// in place, when the theme changes while it is open; the colours that stay the same in either
// theme (the tank board's paper, the brand's) stay.
TEST(StyleProperties, ViewsTakeTheirColoursByPropertyAndFollowAThemeChangeInPlace) {
  ThemeSwitch theme;
  using C = ColorScheme;
  const Case cases[] = {
      {"label", "tone", "accent-orange", [](const C& s) { return AppColorScheme::accent(s, AppAccent::orange); }, {}},
      {"label", "tone", "onError", [](const C& s) { return C::or_(s.onError, QColor(Qt::white)); }, {}},
      {"label", "paperTone", "muted", [](const C&) { return QColor(0x75, 0x75, 0x75); }, {}},
      {"label",
       "surface",
       "board",
       {},
       [](const C& s) { return s.dark ? C::or_(s.surface, QColor(0x12, 0x12, 0x12)) : QColor(0xF5, 0xF5, 0xF5); }},
      {"label", "surface", "error", {}, [](const C& s) { return C::or_(s.error, QColor(0xB3, 0x26, 0x1E)); }},
      {"label", "paper", "warningChip", [](const C&) { return QColor(0x5D, 0x3A, 0x00); },
       [](const C&) { return QColor(0xFF, 0xE0, 0xB2); }},
      {"label", "paper", "rule", {}, [](const C&) { return QColor(0xE0, 0xE0, 0xE0); }},
      {"button", "secondary", "true", [](const C& s) { return C::or_(s.onSecondary, QColor(Qt::white)); },
       [](const C& s) { return C::or_(s.secondary, QColor(0x45, 0x5A, 0x64)); }},
      {"button", "paper", "blue", [](const C&) { return QColor(Qt::white); },
       [](const C&) { return QColor(0x15, 0x65, 0xC0); }},
      // A label inside a primary box reads on primary.
      {"inside", "surface", "primary", [](const C& s) { return C::or_(s.onPrimary, QColor(Qt::white)); },
       [](const C& s) { return s.primary; }},
  };
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  // Per case, the widget whose text colour is read and the one whose fill is.
  std::vector<std::pair<QWidget*, QWidget*>> shown;
  for (const Case& c : cases) {
    QWidget* w = nullptr;
    if (std::string(c.what) == "button") {
      w = new QPushButton("Go", &page);
    } else {
      auto* l = new QLabel("Text", &page);
      l->setMinimumSize(60, 24);
      w = l;
    }
    w->setProperty(c.property, QString::fromLatin1(c.value) == "true" ? QVariant(true) : QVariant(c.value));
    column->addWidget(w);
    if (std::string(c.what) == "inside") {
      auto* inner = new QLabel("Inside", w);
      inner->move(20, 4);
      shown.push_back({inner, w});
    } else {
      shown.push_back({w, w});
    }
  }
  page.show();
  for (const bool dark : {false, true}) {
    ThemeSwitch::apply(dark);
    const ColorScheme& s = dark ? AppPalettes::brand().dark : AppPalettes::brand().light;
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(std::string(c.property) + "=" + c.value + (dark ? " dark" : " light"));
      const auto [ink, fill] = shown[i];
      if (c.text) {
        EXPECT_EQ(ink->palette().color(ink->foregroundRole()).rgb(), c.text(s).rgb());
      }
      if (c.fill) {
        EXPECT_EQ(shownFill(fill).rgb(), c.fill(s).rgb());
      }
    }
  }
}

}  // namespace

namespace {

// A lifted tank card wears the blue outline while it is carried and loses it when it is put
// down: the property is set and taken away on a card that is shown.
TEST(StyleProperties, APropertyTakenAwayFromAShownWidgetTakesItsRuleAway) {
  ThemeSwitch theme;
  QWidget page;
  auto* card = new QFrame(&page);
  card->setProperty("tankCard", true);
  card->setFixedSize(80, 60);
  page.show();
  auto edge = [card] { return card->grab().toImage().pixelColor(40, 0).rgb(); };
  const QRgb resting = edge();
  EXPECT_NE(resting, QColor(0x15, 0x65, 0xC0).rgb());
  setStyleProperty(card, "lifted", true);
  EXPECT_EQ(edge(), QColor(0x15, 0x65, 0xC0).rgb());
  setStyleProperty(card, "lifted", QVariant());
  EXPECT_EQ(edge(), resting);
}

}  // namespace

namespace {

bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

// A view hands over a scheme colour and a strength; the style sheet names the colour, so the
// box, outline and text show the other theme's colour at the same strength after a change.
TEST(StyleProperties, SchemeColoursAtAStrengthFollowAThemeChangeInPlace) {
  ThemeSwitch theme;
  using C = ColorScheme;
  const ColorScheme& light = AppPalettes::brand().light;
  auto teal = [](const C& s) { return AppColorScheme::accent(s, AppAccent::teal); };
  auto orange = [](const C& s) { return AppColorScheme::accent(s, AppAccent::orange); };
  auto outline = [](const C& s) { return C::or_(s.outlineVariant, s.outline); };
  QWidget page;
  page.resize(200, 200);
  auto* box = new QLabel(&page);
  box->setGeometry(10, 10, 60, 30);
  auto* framed = new QFrame(&page);
  framed->setObjectName("framed");
  framed->setGeometry(10, 60, 60, 30);
  auto* text = new QLabel("Text", &page);
  text->setGeometry(10, 110, 60, 30);
  auto* muted = new QLabel("Muted", &page);
  muted->setGeometry(10, 150, 60, 30);
  ASSERT_TRUE(setStyleColour(box, "tint", teal(light), 15));
  ASSERT_TRUE(setStyleColour(framed, "rim", outline(light), 100));
  ASSERT_TRUE(setStyleColour(text, "tone", orange(light), 80));
  ASSERT_TRUE(setStyleColour(muted, "tone", light.onSurfaceVariant, 100));
  EXPECT_EQ(muted->property("tone").toString(), "muted");  // the full-strength tones keep their names
  page.show();
  for (const bool dark : {false, true}) {
    ThemeSwitch::apply(dark);
    SCOPED_TRACE(dark ? "dark" : "light");
    const ColorScheme& s = dark ? AppPalettes::brand().dark : AppPalettes::brand().light;
    const QImage shot = page.grab().toImage();
    const QColor window = shot.pixelColor(150, 150);
    EXPECT_TRUE(near(shot.pixelColor(40, 25), composite(withOpacity(teal(s), 15), window)))
        << shot.pixelColor(40, 25).name().toStdString();
    EXPECT_TRUE(near(shot.pixelColor(40, 60), outline(s))) << shot.pixelColor(40, 60).name().toStdString();
    EXPECT_EQ(text->palette().color(text->foregroundRole()).rgba(), withOpacity(orange(s), 80).rgba());
    EXPECT_EQ(muted->palette().color(muted->foregroundRole()).rgb(), s.onSurfaceVariant.rgb());
  }
}

// Only the scheme's colours at the strengths the sheet has rules for are taken: a colour of
// the view's own, or a strength without a rule, sets nothing (the caller keeps its own look).
TEST(StyleProperties, AColourTheSchemeDoesNotNameSetsNothing) {
  ThemeSwitch theme;
  QLabel l;
  EXPECT_FALSE(setStyleColour(&l, "tint", QColor(0x12, 0x34, 0x56), 15));
  EXPECT_FALSE(setStyleColour(&l, "tint", schemeInForce().primary, 13));
  EXPECT_FALSE(setStyleColour(&l, "glow", schemeInForce().primary, 15));
  EXPECT_FALSE(l.property("tint").isValid());
  EXPECT_EQ(styleColourNamed(styleColourName(schemeInForce().primary)).rgba(), schemeInForce().primary.rgba());
}

// A colour rule names the classes its property is set on: a widget of such a class shows it,
// and one whose class (or strength on that class) no rule names is refused, not left unstyled.
TEST(StyleProperties, AColourRuleReachesTheClassesItNamesAndIsRefusedElsewhere) {
  ThemeSwitch theme;
  const ColorScheme& s = schemeInForce();
  const QColor outline = ColorScheme::or_(s.outline, s.onSurface);
  struct Reach {
    const char* what;
    QWidget* widget;
    const char* property;
    QColor colour;
    int percent;
    bool taken;
  };
  QWidget page;
  page.resize(300, 300);
  auto* tool = new QToolButton(&page);
  auto* button = new QPushButton("Go", &page);
  auto* field = new QLineEdit(&page);
  auto* plain = new QWidget(&page);
  const Reach cases[] = {
      {"tool button tinted at 100", tool, "tint", s.primary, 100, true},
      {"tool button tinted at 10", new QToolButton(&page), "tint", s.primary, 10, false},
      {"button outlined at 40", button, "rim", outline, 40, true},
      {"button toned", button, "tone", s.primary, 100, true},
      {"field outlined at 100", field, "rim", outline, 100, true},
      {"field outlined at 40", new QLineEdit(&page), "rim", outline, 40, false},
      {"plain widget tinted", plain, "tint", s.primary, 10, false},
      {"plain widget toned", plain, "tone", s.primary, 100, false},
  };
  for (const Reach& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(setStyleColour(c.widget, c.property, c.colour, c.percent), c.taken);
    EXPECT_EQ(c.widget->property(c.property).isValid(), c.taken);
  }
  tool->setGeometry(10, 10, 40, 40);
  button->setGeometry(10, 60, 120, 40);
  field->setGeometry(10, 110, 120, 30);
  page.show();
  EXPECT_EQ(tool->palette().color(QPalette::Button).rgb(), s.primary.rgb());
  EXPECT_EQ(button->palette().color(button->foregroundRole()).rgb(), s.primary.rgb());
  EXPECT_EQ(field->grab().toImage().pixelColor(60, 0).rgb(), outline.rgb());
}

}  // namespace
