/*
 * Exercises the app's language handling from catalogue loading, through the choice of language, to
 * the widgets that show it. A loader set for one language lets a test hold its load pending, fail
 * it or abandon it, and check that English stands in meanwhile. AppStrings, LocaleController and
 * the framework strings are shared by the whole process, so the fixture resets them around each
 * test. A test that changes the device languages calls resetInstance() next, so that the
 * controller it then asks for starts from the new list.
 */
#include "core/l10n/app_language.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/framework_strings.h"
#include "core/l10n/language_picker.h"
#include "core/l10n/locale_controller.h"
#include "fakes/memory_preferences.h"
#include "l10n/app_localizations_fwd.h"
#include "core/l10n/localization_scope.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <stdexcept>

namespace {

// Starts each test with an en-US device, in-memory preferences and no catalogue loaded by an
// earlier test.
class LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Preferences and device languages are in place before the old controller is dropped, so the
    // next instance() starts from them.
    prefs.install();
    LocaleController::setDeviceLanguages(QStringList{QStringLiteral("en-US")});
    LocaleController::resetInstance();
    AppStrings::reset();
  }
  void TearDown() override {
    // An empty loader brings back the built-in one. Many of the loaders set here capture locals of
    // the test body by reference, and those are gone by now, so no loader may stay behind for the
    // next test.
    for (const AppLanguage& l : AppLanguage::all()) AppStrings::setLoader(l.code, {});
    AppStrings::reset();
    LocaleController::resetInstance();
    LocaleController::setDeviceLanguages(std::nullopt);
    l10n::FrameworkStrings::apply(AppLanguage::english());
  }

  // The future is already finished with its error when the caller gets it, so no events need to
  // run before the failure can be seen.
  static QFuture<const AppLocalizations*> failing() {
    QPromise<const AppLocalizations*> p;
    p.start();
    p.setException(std::make_exception_ptr(std::runtime_error("unit missing")));
    p.finish();
    return p.future();
  }

  // As a member of the fixture it outlives TearDown(), so it is still there while the controller
  // is being reset.
  MemoryPreferences prefs;
};

}  // namespace

TEST_F(LocaleTest, LookupUsesTheLanguageCodeAlone) {
  // Region and script are ignored: pt_BR counts as pt and zh_Hant_TW as zh.
  EXPECT_TRUE(AppStrings::isSupported(QLocale(QStringLiteral("pt_BR"))));
  EXPECT_TRUE(AppStrings::isSupported(QLocale(QStringLiteral("zh_Hant_TW"))));
  EXPECT_FALSE(AppStrings::isSupported(QLocale(QStringLiteral("de_DE"))));
  EXPECT_FALSE(AppStrings::isSupported(QLocale::c()));
  // "iw" is the older code for Hebrew and is turned into "he".
  EXPECT_EQ(AppStrings::languageCode(QLocale(QStringLiteral("iw"))), QStringLiteral("he"));

  // Not loaded yet: English, without waiting.
  EXPECT_EQ(localeNameOf(AppStrings::of(QLocale(QStringLiteral("ru_RU")))), QStringLiteral("en"));
  // With the built-in loader the load is finished on return, so of() gives Russian right after it,
  // with no events run in between.
  QFuture<const AppLocalizations*> ru = AppStrings::load(QLocale(QStringLiteral("ru_RU")));
  ASSERT_TRUE(ru.isFinished());
  EXPECT_EQ(localeNameOf(*ru.result()), QStringLiteral("ru"));
  EXPECT_EQ(&AppStrings::of(QLocale(QStringLiteral("ru"))), ru.result());
  // One object per language for the whole run.
  EXPECT_EQ(AppStrings::load(QLocale(QStringLiteral("ru"))).result(), ru.result());

  // Loading a language without a catalogue succeeds with the English object instead of failing, so
  // a caller gets something to show for any of these locales.
  const QFuture<const AppLocalizations*> ja = AppStrings::load(QLocale(QStringLiteral("ja_JP")));
  ASSERT_TRUE(ja.isFinished());
  EXPECT_EQ(ja.result(), &AppStrings::english());
  EXPECT_EQ(&AppStrings::of(QLocale(QStringLiteral("ja"))), &AppStrings::english());
  EXPECT_EQ(AppStrings::load(QLocale(QStringLiteral("en_GB"))).result(), &AppStrings::english());
  // of() keeps giving English until load() has run for the language. The load for pt_PT then
  // serves pt_BR too, as both share the key "pt".
  EXPECT_EQ(localeNameOf(AppStrings::of(QLocale(QStringLiteral("pt_PT")))), QStringLiteral("en"));
  EXPECT_EQ(localeNameOf(*AppStrings::load(QLocale(QStringLiteral("pt_PT"))).result()), QStringLiteral("pt"));
  EXPECT_EQ(localeNameOf(AppStrings::of(QLocale(QStringLiteral("pt_BR")))), QStringLiteral("pt"));
}

TEST_F(LocaleTest, AFailingCatalogueGivesEnglishAndIsTriedAgain) {
  int calls = 0;
  AppStrings::setLoader(QStringLiteral("fr"), [&] {
    ++calls;
    return failing();
  });
  QFuture<const AppLocalizations*> f = AppStrings::load(QLocale(QStringLiteral("fr")));
  ASSERT_TRUE(f.isFinished());
  // result() throws the loader's own error again, so a failed load is not hidden behind English
  // here; it is of() on the next line that falls back.
  EXPECT_THROW(f.result(), std::runtime_error);
  EXPECT_EQ(&AppStrings::of(QLocale(QStringLiteral("fr"))), &AppStrings::english());
  // The choice of French is kept although its catalogue failed; only the texts fall back to
  // English.
  LocaleController::instance().select(AppLanguage::find(QStringLiteral("fr")));
  EXPECT_EQ(&AppStrings::current(), &AppStrings::english());

  // The count of 2 below covers just the two load() calls: of(), select() and current() started no
  // load of their own.
  EXPECT_THROW(AppStrings::load(QLocale(QStringLiteral("fr"))).result(), std::runtime_error);
  EXPECT_EQ(calls, 2);  // nothing cached: a new load each time

  // A loader that throws instead of failing its result is treated the same.
  AppStrings::setLoader(QStringLiteral("es"),
                        []() -> QFuture<const AppLocalizations*> { throw std::runtime_error("x"); });
  EXPECT_THROW(AppStrings::load(QLocale(QStringLiteral("es"))).result(), std::runtime_error);
  AppStrings::warmUp(QLocale(QStringLiteral("es")));  // swallows the failure

  // With the built-in loader back, the next load succeeds. The choice made above still stands, so
  // current() turns French without another select().
  AppStrings::setLoader(QStringLiteral("fr"), {});
  EXPECT_EQ(localeNameOf(*AppStrings::load(QLocale(QStringLiteral("fr"))).result()), QStringLiteral("fr"));
  EXPECT_EQ(localeNameOf(AppStrings::current()), QStringLiteral("fr"));
}

TEST_F(LocaleTest, ConcurrentRequestsShareOnePendingLoad) {
  int calls = 0;
  // Held outside the loader so that the test decides when the load completes.
  QPromise<const AppLocalizations*> promise;
  // The catalogue belongs to the test; AppStrings is handed only a raw pointer to it.
  std::unique_ptr<AppLocalizations> russian(l10n::newAppLocalizationsRu());
  AppStrings::setLoader(QStringLiteral("ru"), [&] {
    ++calls;
    promise.start();
    return promise.future();
  });
  QFuture<const AppLocalizations*> a = AppStrings::load(QLocale(QStringLiteral("ru")));
  // "ru" and "ru_RU" have the same key, so this request joins the pending load instead of calling
  // the loader again.
  QFuture<const AppLocalizations*> b = AppStrings::load(QLocale(QStringLiteral("ru_RU")));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(a.isFinished());
  EXPECT_FALSE(b.isFinished());
  EXPECT_EQ(&AppStrings::of(QLocale(QStringLiteral("ru"))), &AppStrings::english());

  promise.addResult(russian.get());
  promise.finish();
  // Lets anything the finished load posted to this thread arrive before the results are checked.
  QCoreApplication::processEvents();
  ASSERT_TRUE(a.isFinished());
  ASSERT_TRUE(b.isFinished());
  EXPECT_EQ(a.result(), russian.get());
  EXPECT_EQ(b.result(), russian.get());
  EXPECT_EQ(&AppStrings::of(QLocale(QStringLiteral("ru"))), russian.get());
  // A later request is answered from the stored catalogue, so the loader count stays at 1.
  EXPECT_TRUE(AppStrings::load(QLocale(QStringLiteral("ru"))).isFinished());
  EXPECT_EQ(calls, 1);
  AppStrings::reset();  // before the catalogue object goes
}

TEST_F(LocaleTest, AnAbandonedOrEmptyLoadIsAFailureAndIsTriedAgain) {
  // A loader that drops its promise while pending: the load ends cancelled.
  int calls = 0;
  // Optional, so that reset() can destroy the promise in mid-load. QPromise then cancels and
  // finishes its future by itself, and without that the waiting side would stay pending for good.
  std::optional<QPromise<const AppLocalizations*>> promise;
  AppStrings::setLoader(QStringLiteral("ru"), [&] {
    ++calls;
    promise.emplace();
    promise->start();
    return promise->future();
  });
  QFuture<const AppLocalizations*> first = AppStrings::load(QLocale(QStringLiteral("ru")));
  EXPECT_FALSE(first.isFinished());
  promise.reset();
  QCoreApplication::processEvents();
  EXPECT_TRUE(first.isCanceled());
  EXPECT_EQ(&AppStrings::of(QLocale(QStringLiteral("ru"))), &AppStrings::english());
  QFuture<const AppLocalizations*> second = AppStrings::load(QLocale(QStringLiteral("ru")));
  EXPECT_EQ(calls, 2);  // a new load, not the dead one
  EXPECT_FALSE(second.isCanceled());
  // The second load is abandoned as well, so no Russian load is left pending.
  promise.reset();

  // A loader that finishes without a result fails instead of reading a result it lacks.
  AppStrings::setLoader(QStringLiteral("fr"), [] {
    QPromise<const AppLocalizations*> p;
    p.start();
    p.finish();
    return p.future();
  });
  QFuture<const AppLocalizations*> empty = AppStrings::load(QLocale(QStringLiteral("fr")));
  ASSERT_TRUE(empty.isFinished());
  // waitForFinished() also throws a stored error, so the failure is seen without asking for a
  // result that does not exist.
  EXPECT_THROW(empty.waitForFinished(), std::runtime_error);
  EXPECT_EQ(&AppStrings::of(QLocale(QStringLiteral("fr"))), &AppStrings::english());

  // A loader that gives an empty (cancelled) future: a finished load with an error.
  AppStrings::setLoader(QStringLiteral("es"), [] { return QFuture<const AppLocalizations*>(); });
  // A default-constructed QFuture counts as both cancelled and finished, so this load ends at
  // once, with no events run.
  QFuture<const AppLocalizations*> none = AppStrings::load(QLocale(QStringLiteral("es")));
  ASSERT_TRUE(none.isFinished());
  EXPECT_THROW(none.result(), std::runtime_error);

  AppStrings::setLoader(QStringLiteral("fr"), {});
  EXPECT_EQ(localeNameOf(*AppStrings::load(QLocale(QStringLiteral("fr"))).result()), QStringLiteral("fr"));
}

TEST_F(LocaleTest, TheShellShowsEnglishWhenItsFirstLoadIsAbandoned) {
  // With Chinese as the device language and no stored choice, the binding below asks for Chinese
  // as its first catalogue.
  LocaleController::setDeviceLanguages(QStringList{QStringLiteral("zh-CN")});
  LocaleController::resetInstance();
  std::optional<QPromise<const AppLocalizations*>> promise;
  AppStrings::setLoader(QStringLiteral("zh"), [&] {
    promise.emplace();
    promise->start();
    return promise->future();
  });
  QWidget root;
  l10n::LanguageBinding binding(&root);
  // Null means that nothing has been installed yet. On a first load there is no earlier language
  // to keep showing, unlike a switch made later.
  EXPECT_EQ(binding.shown(), nullptr);  // waiting for Chinese
  promise.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(binding.shown(), &AppStrings::english());
  EXPECT_EQ(&l10n::catalogueOf(&root), &AppStrings::english());

  // A pending load that fails ends the same way.
  QWidget other;
  // The abandoned load was not kept, so this binding makes the loader run again and refill the
  // promise, which the lines below rely on. Within this test the variable hides the fixture's
  // failing().
  l10n::LanguageBinding failing(&other);
  EXPECT_EQ(failing.shown(), nullptr);
  promise->setException(std::make_exception_ptr(std::runtime_error("unit missing")));
  promise->finish();
  QCoreApplication::processEvents();
  EXPECT_EQ(failing.shown(), &AppStrings::english());
}

TEST_F(LocaleTest, TheChoiceSurvivesARestart) {
  // Selecting a language stores its code at once; nothing else has to be called to save it.
  LocaleController::instance().select(AppLanguage::find(QStringLiteral("ar")));
  EXPECT_EQ(prefs.getString(QStringLiteral("app_language")), QStringLiteral("ar"));

  LocaleController::resetInstance();  // as at the next start
  LocaleController& lc = LocaleController::instance();
  ASSERT_TRUE(lc.chosen().has_value());
  EXPECT_EQ(lc.current().code, QStringLiteral("ar"));
  EXPECT_EQ(lc.current().shortLabel, QStringLiteral("ع"));

  // Null removes the stored key rather than storing the device's language, so later changes of the
  // device language are followed. Here that is en-US again, hence "en".
  lc.select(nullptr);  // follow the device again
  EXPECT_FALSE(prefs.contains(QStringLiteral("app_language")));
  EXPECT_EQ(lc.current().code, QStringLiteral("en"));
}

TEST_F(LocaleTest, DeviceLanguageDecidesWithoutAChoice) {
  struct Case {
    QStringList device;
    const char* current;
    const char* display;
  };
  // For ja-JP then fr-CA, the first entry has no catalogue, so current() falls to English, while
  // displayLanguage() goes on down the list to French. An empty list gives English for both.
  const Case cases[] = {
      {{"pt-BR"}, "pt", "pt"},          {{"de-DE"}, "en", "en"},
      {{"ja-JP", "fr-CA"}, "en", "fr"},  // current is the primary locale only; the shell tries the list
      {{"zh-Hant-TW"}, "zh", "zh"},     {{}, "en", "en"},
  };
  for (const Case& c : cases) {
    LocaleController::setDeviceLanguages(c.device);
    // Each case needs a new controller to take up its device list, and none of them selects a
    // language that could override it.
    LocaleController::resetInstance();
    EXPECT_EQ(LocaleController::instance().current().code, QLatin1String(c.current))
        << c.device.join(',').toStdString();
    EXPECT_EQ(LocaleController::instance().displayLanguage().code, QLatin1String(c.display));
  }
}

TEST_F(LocaleTest, AStoredCodeOutsideTheSevenIsIgnoredAndKept) {
  // "de" has no catalogue, so it counts as no choice and the device's es-MX decides. Reading it
  // must not erase or replace the stored value.
  prefs.setString(QStringLiteral("app_language"), QStringLiteral("de"));
  LocaleController::setDeviceLanguages(QStringList{QStringLiteral("es-MX")});
  LocaleController::resetInstance();
  EXPECT_FALSE(LocaleController::instance().chosen().has_value());
  EXPECT_EQ(LocaleController::instance().current().code, QStringLiteral("es"));
  EXPECT_EQ(prefs.getString(QStringLiteral("app_language")), QStringLiteral("de"));
}

TEST_F(LocaleTest, AFailedWriteKeepsTheChoiceForThisRun) {
  prefs.failWrites = true;
  int notified = 0;
  QObject::connect(&LocaleController::instance(), &ChangeNotifier::changed, [&] { ++notified; });
  LocaleController::instance().select(AppLanguage::find(QStringLiteral("ru")));
  // The change is announced once and holds in memory even though nothing could be saved.
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(LocaleController::instance().current().code, QStringLiteral("ru"));
  EXPECT_EQ(localeNameOf(AppStrings::current()), QStringLiteral("en"));  // Russian not loaded yet
}

TEST_F(LocaleTest, MenuSubtitleNamesDeviceOrChoice) {
  LocaleController::setDeviceLanguages(QStringList{QStringLiteral("pt-BR")});
  LocaleController::resetInstance();
  LocaleController& lc = LocaleController::instance();
  // Without a choice the subtitle joins the device label to the language's own name; after a
  // choice it is the name alone. The label comes from the catalogue passed in, not from the
  // language in use.
  EXPECT_EQ(lc.menuSubtitle(AppStrings::english()), QStringLiteral("Device language · Português"));
  lc.select(AppLanguage::find(QStringLiteral("ru")));
  EXPECT_EQ(lc.menuSubtitle(AppStrings::english()), QStringLiteral("Русский"));
}

namespace {
// Stands in for a view that reads its texts again on LanguageChange, and counts how often it is
// told to. The event is still passed on to QWidget, which keeps its normal handling.
class RebuildCounter : public QWidget {
 public:
  using QWidget::QWidget;
  int rebuilds = 0;

 protected:
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::LanguageChange) ++rebuilds;
    QWidget::changeEvent(e);
  }
};
}  // namespace

TEST_F(LocaleTest, ChoosingArabicSwitchesTheShellToRightToLeft) {
  QWidget root;
  // Owned by root. It is not bound itself, so whatever it learns of the language has to come from
  // its ancestor.
  auto* view = new RebuildCounter(&root);
  l10n::LanguageBinding binding(&root);
  EXPECT_EQ(localeNameOf(l10n::catalogueOf(&root)), QStringLiteral("en"));
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);

  // The built-in loader finishes at once, so the catalogue and direction can be checked without
  // running events.
  LocaleController::instance().select(AppLanguage::find(QStringLiteral("ar")));
  EXPECT_EQ(localeNameOf(l10n::catalogueOf(&root)), QStringLiteral("ar"));
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(root.layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(localeNameOf(l10n::catalogueOf(view)), QStringLiteral("ar"));
  EXPECT_GE(view->rebuilds, 1);  // views below the root read their texts again

  // Leaving Arabic must also turn the layout direction back, as it is set for the whole
  // application.
  LocaleController::instance().select(AppLanguage::find(QStringLiteral("fr")));
  EXPECT_EQ(localeNameOf(l10n::catalogueOf(&root)), QStringLiteral("fr"));
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

TEST_F(LocaleTest, QtOwnDialogTextsFollowTheLanguage) {
  // "QPlatformTheme" is the context in which Qt looks up the texts of its standard dialog buttons.
  const QString english = QCoreApplication::translate("QPlatformTheme", "Cancel");
  EXPECT_EQ(english, QStringLiteral("Cancel"));
  ASSERT_TRUE(l10n::FrameworkStrings::apply(*AppLanguage::find(QStringLiteral("fr"))));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
  // English is Qt's source language, so going back means that the French translation no longer
  // answers, not that another one has to.
  ASSERT_TRUE(l10n::FrameworkStrings::apply(AppLanguage::english()));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST_F(LocaleTest, TheShellKeepsItsLanguageUntilAPendingLoadCompletes) {
  QPromise<const AppLocalizations*> promise;
  std::unique_ptr<AppLocalizations> chinese(l10n::newAppLocalizationsZh());
  AppStrings::setLoader(QStringLiteral("zh"), [&] {
    promise.start();
    return promise.future();
  });
  QWidget root;
  l10n::LanguageBinding binding(&root);
  // Chinese is chosen while its load is pending: the root keeps English until the promise
  // finishes, instead of going blank or half switched.
  LocaleController::instance().select(AppLanguage::find(QStringLiteral("zh")));
  EXPECT_EQ(localeNameOf(l10n::catalogueOf(&root)), QStringLiteral("en"));
  promise.addResult(chinese.get());
  promise.finish();
  QCoreApplication::processEvents();
  EXPECT_EQ(&l10n::catalogueOf(&root), chinese.get());
  // The test owns the Chinese catalogue, so the root is pointed back to English and the stored
  // pointers are dropped before it is destroyed.
  l10n::LocalizationScope::install(&root, &AppStrings::english());
  AppStrings::reset();
}

TEST_F(LocaleTest, PickerMarksTheChoiceAndSelectsOnClick) {
  LocaleController::setDeviceLanguages(QStringList{QStringLiteral("pt-BR")});
  LocaleController::resetInstance();
  QWidget window;
  window.show();
  LanguageSheet* sheet = showLanguagePicker(&window);
  auto* device = sheet->findChild<QPushButton*>(QStringLiteral("languageOption_device"));
  auto* pt = sheet->findChild<QPushButton*>(QStringLiteral("languageOption_pt"));
  ASSERT_TRUE(device && pt);
  // With no stored choice the device option is marked, not Portuguese, although Portuguese is the
  // language in use.
  EXPECT_TRUE(device->isChecked());
  EXPECT_FALSE(pt->isChecked());
  // An option shows the language's own name above its English name; for English the two are the
  // same, so there is one line.
  EXPECT_EQ(pt->text(), QStringLiteral("Português\nPortuguese"));
  EXPECT_EQ(sheet->findChild<QPushButton*>(QStringLiteral("languageOption_en"))->text(), QStringLiteral("English"));

  // Becomes null when the sheet is deleted; the plain pointer must not be used after the click has
  // closed it.
  QPointer<LanguageSheet> alive(sheet);
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("languageOption_ar")), Qt::LeftButton);
  EXPECT_EQ(LocaleController::instance().current().code, QStringLiteral("ar"));
  EXPECT_EQ(prefs.getString(QStringLiteral("app_language")), QStringLiteral("ar"));
  // Runs deletions queued with deleteLater(), which processEvents() would not do here, outside a
  // running event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());  // closed at once

  // A new sheet takes its mark from the controller, so it has moved from the device option to
  // Arabic.
  LanguageSheet* again = showLanguagePicker(&window);
  EXPECT_TRUE(again->findChild<QPushButton*>(QStringLiteral("languageOption_ar"))->isChecked());
  EXPECT_FALSE(again->findChild<QPushButton*>(QStringLiteral("languageOption_device"))->isChecked());
  // Choosing the device option has the effect of select(nullptr): the choice and its stored key
  // both go.
  QTest::mouseClick(again->findChild<QPushButton*>(QStringLiteral("languageOption_device")), Qt::LeftButton);
  EXPECT_FALSE(LocaleController::instance().chosen().has_value());
  EXPECT_FALSE(prefs.contains(QStringLiteral("app_language")));
}

TEST_F(LocaleTest, LanguageButtonShowsTheShortLabel) {
  LocaleController::setDeviceLanguages(QStringList{QStringLiteral("de-DE")});
  LocaleController::resetInstance();
  LanguageButton button(Qt::white);
  // German has no catalogue, so the button shows the label of the English fallback, not the
  // device's code.
  EXPECT_EQ(button.text(), QStringLiteral("EN"));
  EXPECT_EQ(button.toolTip(), QStringLiteral("Language"));
  // The button follows the controller by itself: no events are run and no new button is made
  // between the choice and the check.
  LocaleController::instance().select(AppLanguage::find(QStringLiteral("ar")));
  EXPECT_EQ(button.text(), QStringLiteral("ع"));
}
