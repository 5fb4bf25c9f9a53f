#include "tesk_latex_view/text_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>

#ifndef TESK_LATEX_VIEW_ASSET_ROOT
#define TESK_LATEX_VIEW_ASSET_ROOT ""
#endif

namespace tesk::latex::view {

QString textFontFolder()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets/fonts/lm");
    if (QFile::exists(beside)) return beside;
    return QString::fromUtf8(TESK_LATEX_VIEW_ASSET_ROOT) + QStringLiteral("/assets/fonts/lm");
}

namespace {

// Registers one file and gives the family Qt reports, or the given name when it fails. Where
// Qt reports two names, the second is the one of this design size alone ("LM Roman 10"); the
// first ("Latin Modern Roman") also holds the 5 to 17 pt designs installed on the system, and
// which of them answers it may change when the font database is rebuilt, with every width.
QString registerFont(const QString &file, const QString &fallback)
{
    const int id = QFontDatabase::addApplicationFont(QDir(textFontFolder()).filePath(file));
    if (id < 0) return fallback;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? fallback : families.back();
}

} // namespace

const MathTextFonts &MathTextFonts::defaults()
{
    static const MathTextFonts fonts = [] {
        MathTextFonts f;
        f.roman = registerFont(QStringLiteral("lmroman10-regular.otf"), QStringLiteral("Latin Modern Roman"));
        for (const char *file : {"lmroman10-bold.otf", "lmroman10-italic.otf", "lmroman10-bolditalic.otf"})
            registerFont(QLatin1String(file), {});
        f.sans = registerFont(QStringLiteral("lmsans10-regular.otf"), QStringLiteral("Latin Modern Sans"));
        for (const char *file : {"lmsans10-bold.otf", "lmsans10-oblique.otf"}) registerFont(QLatin1String(file), {});
        f.mono = registerFont(QStringLiteral("lmmono10-regular.otf"), QStringLiteral("Latin Modern Mono"));
        registerFont(QStringLiteral("lmmono10-italic.otf"), {});
        f.romanCaps =
            registerFont(QStringLiteral("lmromancaps10-regular.otf"), QStringLiteral("Latin Modern Roman Caps"));
        f.romanScript = registerFont(QStringLiteral("lmroman7-regular.otf"), {});
        for (const char *file : {"lmroman7-bold.otf", "lmroman7-italic.otf"}) registerFont(QLatin1String(file), {});
        f.romanScriptScript = registerFont(QStringLiteral("lmroman5-regular.otf"), {});
        registerFont(QStringLiteral("lmroman5-bold.otf"), {});
        return f;
    }();
    return fonts;
}

QFont MathTextFonts::fontFor(const TextFont &font, int pixelSize) const
{
    QString family = roman;
    if (font.smallCaps) family = romanCaps;
    else if (font.family == TextFamily::mono) family = mono;
    else if (font.family == TextFamily::sans) family = sans;
    else if (font.bold && font.italic) family = roman; // the one design of bold italic
    else if (font.designSize <= 5 && !font.italic && !romanScriptScript.isEmpty()) family = romanScriptScript;
    else if (font.designSize <= 7 && !romanScript.isEmpty()) family = romanScript; // the 5 pt has no italic
    QFont f(family);
    QStringList families{family};
    families << fallback;
    f.setFamilies(families);
    f.setPixelSize(std::max(1, pixelSize));
    f.setWeight(font.bold ? QFont::Bold : QFont::Normal);
    f.setItalic(font.italic);
    f.setKerning(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

size_t qHash(const MathTextFonts &f, size_t seed)
{
    return qHashMulti(
        seed, f.roman, f.sans, f.mono, f.romanCaps, f.fallback.join(QChar(0x1F)), f.romanScript, f.romanScriptScript);
}

} // namespace tesk::latex::view
