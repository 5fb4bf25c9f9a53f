#include "core/theme/app_colors.h"
#include "core/theme/app_palettes.h"
#include "features/sections/sheet_card_parts.h"

#include "fakes/theme_switch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

QImage iconShown(const QIcon& icon) { return icon.pixmap(18, 18).toImage(); }

// A section card's head built in the light theme shows the dark theme's teal once the theme
// changes while it is open: its tinted band, its title and the icons baked into its buttons.
TEST(SectionKitTheme, ACardHeadFollowsAThemeChangeInPlace) {
  ThemeSwitch theme;
  auto teal = [](bool dark) {
    return AppColorScheme::accent(dark ? AppPalettes::brand().dark : AppPalettes::brand().light, AppAccent::teal);
  };
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* head = new SheetCardHeader(QStringLiteral("Pump"), teal(false), {}, {}, nullptr, 0, &page);
  column->addWidget(head);
  page.resize(320, 60);
  page.show();
  auto* title = head->findChild<QLabel*>("card_title");
  auto* edit = head->findChild<QToolButton*>("card_edit");
  ASSERT_TRUE(title && edit);
  for (const bool dark : {false, true}) {
    ThemeSwitch::apply(dark);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    SCOPED_TRACE(dark ? "dark" : "light");
    EXPECT_EQ(title->palette().color(title->foregroundRole()).rgb(), teal(dark).rgb());
    EXPECT_EQ(iconShown(edit->icon()), iconShown(cardIcon(CardIcon::edit, teal(dark), 18)));
    const QImage shot = page.grab().toImage();
    const QColor band = shot.pixelColor(head->geometry().left() + 2, head->geometry().center().y());
    const QColor expected = composite(withOpacity(teal(dark), 10), shot.pixelColor(1, 1));
    EXPECT_LE(std::abs(band.red() - expected.red()) + std::abs(band.green() - expected.green()) +
                  std::abs(band.blue() - expected.blue()),
              6)
        << band.name().toStdString() << " " << expected.name().toStdString();
  }
}

}  // namespace
