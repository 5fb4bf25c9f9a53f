// A translation is often longer than its English. On the screens that are built, a label
// or button that fits its room in English must fit it in the six other languages too:
// a clipped "Hoja de control de pozo" on a tile is a fault a crew sees at once.
// With KESTROVE_SHOTS set, the same screens are also saved as pictures in those languages.
#include "core/auth/app_owner.h"
#include "core/l10n/app_language.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/language_picker.h"
#include "core/l10n/locale_controller.h"
#include "core/routing/navigator.h"
#include "core/cloud/firebase_ready.h"
#include "root/kestrove_app.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/guest_wall.h"
#include "fakes/english_guest.h"
#include "fakes/memory_preferences.h"
#include "screen_language.h"
#include "fakes/screen_shots.h"
#include "features/home/screens/dashboard_screen.h"
#include "features/placeholders/placeholder_screens.h"
#include "l10n/account_help_texts.h"
#include "l10n/report_export_texts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <functional>
#include <map>

namespace {

// How a screen is reached from a fresh shell, as a guest.
struct Screen {
  const char* name;
  std::function<void(KestroveApp&)> open;
};

void push(KestroveApp& app, const char* route) { auto pushed = app.mainNavigator()->pushNamed(route); }

const std::vector<Screen>& screens() {
  static const std::vector<Screen> s = {
      {"dashboard", [](KestroveApp&) {}},
      {"guest-wall", [](KestroveApp& app) { push(app, "/my_files"); }},
      {"kill-sheet-placeholder",
       [](KestroveApp& app) {
         const AppLocalizations& l = AppStrings::current();
         auto pushed = app.mainNavigator()->push(std::make_unique<Route>(
             RouteSettings{QStringLiteral("/kill_sheet"), {}},
             new PlaceholderScreen(reportExportTexts(l).exKsLite(), accountHelpTexts(l).comingSoon())));
       }},
      {"language-picker", [](KestroveApp& app) { showLanguagePicker(app.mainNavigator()->top()->widget()); }},
      {"guest-sheet",
       [](KestroveApp& app) {
         auto shown = showDialog<GuestSignUpSheet>(app.mainNavigator()->top()->widget(), GuestReason::Save);
       }},
  };
  return s;
}

using screenlang::settle;
using screenlang::useLanguage;

// A widget's place in the tree, the same in every language since the screens are built alike.
QString pathOf(const QWidget* w, const QWidget* root) {
  QString path;
  for (; w && w != root; w = w->parentWidget()) {
    const QWidget* parent = w->parentWidget();
    const int index = parent ? parent->children().indexOf(const_cast<QWidget*>(w)) : 0;
    path.prepend(QStringLiteral("/%1#%2").arg(QLatin1String(w->metaObject()->className())).arg(index));
  }
  return path;
}

// Controls whose text wants more room than they have, by path, with the text: a one-line
// label or button narrower than its text, a wrapped label shorter than its lines, a
// dashboard tile whose painted title is cut.
std::map<QString, QString> clipped(QWidget* root) {
  std::map<QString, QString> out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root) || w->width() <= 0) continue;
    bool fits = true;
    QString text;
    if (auto* tile = qobject_cast<FeatureCard*>(w)) {
      text = tile->title();
      fits = tile->titleFits();
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
      text = label->text();
      fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height() + 1
                               : label->sizeHint().width() <= label->width() + 1;
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (button->text().isEmpty()) continue;
      text = button->text();
      fits = button->sizeHint().width() <= button->width() + 1;
    } else {
      continue;
    }
    if (!fits) out[pathOf(w, root)] = text;
  }
  return out;
}

std::map<QString, QString> clippedOn(const Screen& screen, const char* code, QSize size) {
  useLanguage(code);
  KestroveApp app;
  app.resize(size);
  app.show();
  settle();
  screen.open(app);
  settle();
  return clipped(&app);
}

class TranslatedScreens : public EnglishGuestOf<::testing::TestWithParam<const char*>> {};

TEST_P(TranslatedScreens, TextsFitWhereEnglishFits) {
  const char* code = GetParam();
  // A wide window, and the narrowest one at which the dashboard shows three columns.
  for (const QSize size : {QSize(1280, 800), QSize(425, 800)}) {
    for (const Screen& screen : screens()) {
      const auto english = clippedOn(screen, "en", size);
      const auto translated = clippedOn(screen, code, size);
      for (const auto& [path, text] : translated)
        EXPECT_TRUE(english.count(path)) << screen.name << " at " << size.width() << " px: \"" << text.toStdString()
                                         << "\" does not fit at " << path.toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ArabicSpanishFrench, TranslatedScreens, ::testing::Values("ar", "es", "fr"),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(PortugueseRussianChinese, TranslatedScreens, ::testing::Values("pt", "ru", "zh"),
                         [](const auto& info) { return std::string(info.param); });

// Pictures for a person to look at (inert unless KESTROVE_SHOTS names a folder).
TEST(TranslatedScreenShots, SavedWhenAsked) {
  if (!shots::enabled()) GTEST_SKIP() << "KESTROVE_SHOTS is not set";
  MemoryPreferences prefs;
  prefs.install();
  AppOwner::set(AppOwner::kGuest);
  const QStringList languages = {QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("es"), QStringLiteral("fr"),
                                 QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("zh")};
  for (const QSize size : {QSize(1280, 800), QSize(425, 800)}) {
    for (const Screen& screen : screens()) {
      const QString name = QLatin1String(screen.name) + (size.width() < 600 ? QStringLiteral("-narrow") : QString());
      shots::capture(
          name,
          [&screen, size]() -> QWidget* {
            auto* app = new KestroveApp;
            app->resize(size);
            app->show();
            settle();
            screen.open(*app);
            settle();
            return app;
          },
          size, languages);
    }
  }
}

}  // namespace
