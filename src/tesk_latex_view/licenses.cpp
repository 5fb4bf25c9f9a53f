#include "tesk_latex_view/licenses.h"

#include <QFile>

static void initLicenceResources() { Q_INIT_RESOURCE(tesk_latex_view_licenses); }

namespace tesk::latex::view {

namespace {

std::vector<std::function<std::vector<LicenceEntry>()>> &collectors()
{
    static std::vector<std::function<std::vector<LicenceEntry>()>> c;
    return c;
}

QString text(const char *name)
{
    QFile f(QStringLiteral(":/tesk_latex_view/licenses/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

} // namespace

void addThirdPartyNotices(const QString &package, std::vector<ThirdPartyNotice> notices)
{
    collectors().push_back([package, notices = std::move(notices)] {
        std::vector<LicenceEntry> out;
        for (const auto &n : notices)
            out.push_back(
                {{package}, n.title + QStringLiteral("\n\n") + n.description + QStringLiteral("\n\n") + n.licence});
        return out;
    });
}

std::vector<LicenceEntry> collectLicences()
{
    std::vector<LicenceEntry> out;
    for (const auto &c : collectors())
        for (auto &e : c()) out.push_back(std::move(e));
    return out;
}

void registerTeskLatexLicenses()
{
    static bool done = false;
    if (done) return;
    done = true;
    initLicenceResources();
    const QString gust = text("latin-modern.txt");
    addThirdPartyNotices(QStringLiteral("tesk_latex"),
        {{QStringLiteral("Unicode Character Database"),
             QStringLiteral(
                 "Source normalisation (NFC), line breaking (UAX #14) and the character names used for spoken "
                 "descriptions are generated from the database into the library's data tables."),
             text("unicode.txt")},
            {QStringLiteral("HarfBuzz"),
                QStringLiteral("OpenType glyph substitution and font variations follow HarfBuzz's implementation."),
                text("harfbuzz.txt")},
            {QStringLiteral("LaTeX packages"),
                QStringLiteral("The package commands, symbol tables and drawings of the macro and symbol modules are "
                               "transcribed from LaTeX packages."),
                text("latex-packages.txt")},
            {QStringLiteral("hyph-utf8: American English hyphenation patterns"),
                QStringLiteral("The hyphenation of justified paragraphs uses these patterns."),
                text("hyphenation.txt")},
            {QStringLiteral("Latin Modern Math"),
                QStringLiteral("The default math font, carried inside the library as font data."), gust},
            {QStringLiteral("STIX Two Math"),
                QStringLiteral(
                    "The fallback math font (filled by STIX Math), carried inside the library as font data."),
                text("stix.txt")}});
    addThirdPartyNotices(QStringLiteral("tesk_latex_view"),
        {{QStringLiteral("Latin Modern"),
            QStringLiteral("The text fonts of \\text{…} in formulas (roman, sans, mono and roman small caps)."),
            gust}});
}

} // namespace tesk::latex::view
