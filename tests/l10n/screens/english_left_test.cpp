// In Arabic every text a screen shows comes from the catalogue. A visible text made only of
// English words is a text written in code: a crew reading right to left meets "SELECTED
// PUMP" or "Trip sheet 2026-12-27" among its own words. This walks every page of the route
// table in Arabic and fails on such a text, unless each of its words is a unit, an
// abbreviation the Arabic glossary keeps as written, or listed in english_allowed.txt
// (names, and texts mended elsewhere).
// With KESTROVE_SHOTS set, every page is also saved as a picture (English and Arabic).
#include "core/auth/app_owner.h"
#include "core/l10n/app_language.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/locale_controller.h"
#include "core/routing/app_routes.h"
#include "core/routing/deferred_screens.h"
#include "core/routing/navigator.h"
#include "core/cloud/firebase_ready.h"
#include "root/kestrove_app.h"
#include "core/platform/preferences.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_controller.h"
#include "core/units/unit_table.h"
#include "fakes/english_guest.h"
#include "fakes/memory_preferences.h"
#include "screen_language.h"
#include "fakes/screen_shots.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextStream>
#include <map>

namespace {

using screenlang::settle;
using screenlang::useLanguage;

const QRegularExpression& latinWord() {
  static const QRegularExpression re(QStringLiteral("[A-Za-z]+(?:['\u2019][A-Za-z]+)*"));
  return re;
}

QStringList latinWords(const QString& text) {
  QStringList out;
  for (auto it = latinWord().globalMatch(text); it.hasNext();) out << it.next().captured();
  return out;
}

bool hasArabic(const QString& text) {
  for (const QChar c : text)
    if (c.script() == QChar::Script_Arabic) return true;
  return false;
}

// What may stand in Arabic as written: the Latin words of the glossary's Arabic terms
// (KMW, SIDPP, psi, BHA, ...), every unit's symbol, and the allow-list's words;
// the allow-list's longer lines are whole texts.
struct Allowed {
  QSet<QString> words;
  QSet<QString> texts;

  bool allows(const QString& text) const {
    if (texts.contains(text.trimmed())) return true;
    for (const QString& w : latinWords(text))
      if (!words.contains(w)) return false;
    return true;
  }
};

Allowed loadAllowed() {
  Allowed a;
  QFile glossary(QStringLiteral(KESTROVE_SOURCE_DIR "/tools/l10n/glossary/ar.tsv"));
  EXPECT_TRUE(glossary.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream g(&glossary);
  g.readLine();  // the column names
  while (!g.atEnd()) {
    const QStringList cols = g.readLine().split(u'\t');
    if (cols.size() > 1)
      for (const QString& w : latinWords(cols[1])) a.words << w;
  }
  for (const AppUnit& u : UnitTable::all())
    for (const QString& w : latinWords(u.symbol)) a.words << w;
  QFile list(QStringLiteral(KESTROVE_SOURCE_DIR "/tests/l10n/screens/english_allowed.txt"));
  EXPECT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream l(&list);
  l.setEncoding(QStringConverter::Utf8);
  while (!l.atEnd()) {
    const QString line = l.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (latinWords(line) == QStringList{line}) a.words << line;
    else a.texts << line;
  }
  return a;
}

QString plain(QString text, bool rich) {
  if (rich) text = QTextDocumentFragment::fromHtml(text).toPlainText();
  text.remove(QRegularExpression(QStringLiteral("&(?=\\S)")));  // mnemonics
  return text;
}

// Every text a person sees on the page: labels, buttons, fields and their hints, the shown
// choice of a drop-down, tab and group titles, and the cells and headers of lists and tables.
QStringList visibleTexts(QWidget* page) {
  QStringList out;
  auto add = [&out](const QString& t) {
    if (!t.trimmed().isEmpty()) out << t;
  };
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(page)) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      add(plain(label->text(), label->textFormat() == Qt::RichText ||
                                   (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      add(plain(button->text(), false));
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      add(edit->text().isEmpty() ? edit->placeholderText() : edit->text());
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      add(combo->currentText());
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
      add(plain(box->title(), false));
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) add(plain(tabs->tabText(i), false));
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
      const QAbstractItemModel* m = view->model();
      if (!m) continue;
      for (int c = 0; c < std::min(m->columnCount(), 40); ++c) {
        add(m->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < std::min(m->rowCount(), 40); ++r) add(m->index(r, c).data().toString());
      }
    }
  }
  return out;
}

// Opens the route on a fresh shell and waits (bounded) until a separately loaded page is in.
QWidget* open(KestroveApp& app, const QString& route) {
  auto pushed = app.mainNavigator()->pushNamed(route);
  QElapsedTimer waited;
  waited.start();
  auto loading = [&app] {
    const Route* top = app.mainNavigator()->top();
    if (!top || !top->widget()) return true;
    for (const DeferredScreen* d : top->widget()->findChildren<DeferredScreen*>())
      if (d->state() == DeferredScreen::State::loading) return true;
    if (auto* d = qobject_cast<const DeferredScreen*>(top->widget()))
      if (d->state() == DeferredScreen::State::loading) return true;
    return false;
  };
  while (loading() && waited.elapsed() < 5000) QCoreApplication::processEvents();
  settle();
  const Route* top = app.mainNavigator()->top();
  return top ? top->widget() : nullptr;
}

// The route table's pages, and the pump page that is pushed with a pump only.
QStringList routes() {
  QStringList out;
  for (const QString& r : AppRoutes::names())
    if (!r.isEmpty() && r != QLatin1String("/")) out << r;
  out << QStringLiteral("/mud_pumps/detail");
  return out;
}

class ArabicScreens : public EnglishGuest {};

TEST_F(ArabicScreens, NoEnglishTextWrittenInCode) {
  const Allowed allowed = loadAllowed();
  ASSERT_TRUE(allowed.words.contains(QStringLiteral("SIDPP")));  // the glossary was read
  useLanguage("ar");
  int pages = 0;
  std::map<QString, QStringList> found;  // route -> texts
  for (const QString& route : routes()) {
    KestroveApp app;
    app.resize(1280, 800);
    app.show();
    settle();
    ASSERT_TRUE(QApplication::isRightToLeft());
    QWidget* page = open(app, route);
    if (!page) continue;
    ++pages;
    for (const QString& text : visibleTexts(page)) {
      if (hasArabic(text) || latinWords(text).isEmpty() || allowed.allows(text)) continue;
      if (!found[route].contains(text)) found[route] << text;
    }
  }
  EXPECT_GE(pages, 20);  // the walk reached the pages
  for (const auto& [route, texts] : found)
    for (const QString& text : texts)
      ADD_FAILURE() << route.toStdString() << ": \"" << text.toStdString() << "\" is English written in code";
}

// Pictures of every page for a person to look at (inert unless KESTROVE_SHOTS names a folder).
TEST_F(ArabicScreens, PagesSavedWhenAsked) {
  if (!shots::enabled()) GTEST_SKIP() << "KESTROVE_SHOTS is not set";
  const QStringList only = qEnvironmentVariable("KESTROVE_SHOT_ROUTES").split(u',', Qt::SkipEmptyParts);
  for (const QString& route : routes()) {
    if (!only.isEmpty() && !only.contains(route)) continue;
    QString name = route.mid(1);
    name.replace(u'/', u'-');
    shots::capture(QStringLiteral("page-") + name, [&route]() -> QWidget* {
      // The shell applies the stored appearance itself: store the one the picture is of.
      Preferences::instance().setString(
          QLatin1String(AppThemeController::kPreferenceKey),
          AppThemeController::storedForm(schemeInForce().dark ? ThemeMode::dark : ThemeMode::light));
      auto* app = new KestroveApp;
      app->resize(1280, 800);
      app->show();
      settle();
      open(*app, route);
      return app;
    });
  }
}

}  // namespace
