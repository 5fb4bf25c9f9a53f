#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Screenshots of a view, for a person to look at; nothing a test asserts. Inert unless the
// environment names a folder:
//
//   KESTROVE_SHOTS=/tmp/shots ctest --test-dir build-tests -R Dialogs
//
// writes <folder>/<name>-<language>-<light|dark>.png for each language (English and Arabic
// unless told), with the app's theme, catalogue and reading direction applied before the
// view is made. The view is made by `make`, shown at `size`, grabbed and deleted.
namespace shots {

bool enabled();
void capture(const QString& name, const std::function<QWidget*()>& make, QSize size = QSize(1280, 800),
             const QStringList& languages = {QStringLiteral("en"), QStringLiteral("ar")});

// For a picture a test takes itself (a whole shell, say): the file `capture` would write for
// `name` in language `code` and the light or dark theme, its folder made.
QString fileFor(const QString& name, const QString& code, bool dark);
// Loads the catalogue of `code`, selects it and sets its reading direction, as `capture` does;
// "en" selects the default catalogue again.
void useLanguage(const QString& code);

}  // namespace shots
