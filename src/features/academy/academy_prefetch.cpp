/*
 * Keeps the text of the academy's asset files in one process-wide map, filled only by readNow(),
 * which serves both start() and read(). A file that was read is answered from the map afterwards.
 * A failure travels on to the awaiting caller of read(), while start() logs it and goes on.
 */
#include "features/academy/academy_prefetch.h"

#include "core/platform/app_assets.h"
#include "features/academy/academy_catalog.h"

#include <QDebug>
#include <map>

namespace {

// Asset key to the text read. Reads are synchronous underneath, so an entry is always a
// finished read; a failed one never enters.
std::map<QString, QString>& files() {
  static std::map<QString, QString> f;
  return f;
}

QString readNow(const QString& path) {
  auto& f = files();
  if (const auto it = f.find(path); it != f.end()) return it->second;
  QString text = QString::fromUtf8(AppAssets::load(path));
  f.emplace(path, text);
  return text;
}

}  // namespace

QString AcademyPrefetch::textPath(const QString& language) {
  return QStringLiteral("assets/academy/text/") + language + QStringLiteral(".json");
}

QCoro::Task<QString> AcademyPrefetch::read(QString path) { co_return readNow(path); }

void AcademyPrefetch::start(const QString& language) {
  const QString lang = AcademyCatalog::languageOrEnglish(language);
  QStringList paths{QString::fromLatin1(AcademyCatalog::kCatalogPath), textPath(QStringLiteral("en"))};
  // English is already in the list, so "en" adds nothing here and another language makes one or
  // two files become three.
  if (lang != QLatin1String("en")) paths << textPath(lang);
  for (const QString& p : paths) {
    try {
      readNow(p);
    } catch (const AssetReadError& e) {
      qDebug().noquote() << "[Kestrove academy] prefetch failed:" << e.what();
    }
  }
}

void AcademyPrefetch::clearForTests() { files().clear(); }
