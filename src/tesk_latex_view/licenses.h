#pragma once
// The published works the TeX library carries or follows (Unicode data, HarfBuzz's methods,
// LaTeX packages, hyphenation patterns, the math and text fonts), for the app's licence page:
// a process-wide registry of notice collectors, filled the first time a formula is painted.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tesk::latex::view {

struct ThirdPartyNotice {
    QString title, description, licence;
};

struct LicenceEntry {
    QStringList packages;
    QString text; // title, description and licence joined by blank lines
};

// Adds a collector for one package's notices; the page collects every time it opens.
void addThirdPartyNotices(const QString &package, std::vector<ThirdPartyNotice> notices);
std::vector<LicenceEntry> collectLicences();
// The library's seven notices, registered by the first call in the process only.
void registerTeskLatexLicenses();

} // namespace tesk::latex::view
