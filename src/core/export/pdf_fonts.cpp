#include "core/export/pdf_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <map>

namespace {

std::map<QString, PdfFace> g_loaded;

// The Latin-Arabic face is the pair Noto Sans and Noto Sans Arabic: the asset named
// in the table is the Latin file, its Arabic companion sits beside it.
QString arabicCompanion(const QString& assetPath) {
  if (assetPath == PdfFonts::kLatinArabicRegular) return QStringLiteral("assets/fonts/pdf/NotoSansArabic-Regular.ttf");
  if (assetPath == PdfFonts::kLatinArabicBold) return QStringLiteral("assets/fonts/pdf/NotoSansArabic-Bold.ttf");
  return {};
}

QStringList addFont(const QByteArray& bytes) {
  const int id = QFontDatabase::addApplicationFontFromData(bytes);
  if (id < 0) return {};
  return QFontDatabase::applicationFontFamilies(id);
}

}  // namespace

QStringList PdfTheme::families() const {
  QStringList out = regular.families;
  for (const auto& f : fallbacks)
    for (const auto& fam : f.families)
      if (!out.contains(fam)) out << fam;
  return out;
}

bool PdfFonts::hasCjk(const QString& text) {
  for (char32_t cp : text.toUcs4())
    if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) return true;
  return false;
}

std::optional<PdfFace> PdfFonts::font(const QString& assetPath) {
  if (auto it = g_loaded.find(assetPath); it != g_loaded.end()) return it->second;
  const auto bytes = AppAssets::read(assetPath);
  if (!bytes || bytes->isEmpty()) return std::nullopt;
  QStringList families = addFont(*bytes);
  if (families.isEmpty()) return std::nullopt;
  // A collection holds several faces; the Simplified Chinese one comes first for drawing.
  std::stable_sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
    return a.endsWith(QLatin1String(" SC")) && !b.endsWith(QLatin1String(" SC"));
  });
  if (families.size() > 1 && families.front().endsWith(QLatin1String(" SC"))) families = {families.front()};
  if (const QString companion = arabicCompanion(assetPath); !companion.isEmpty())
    if (const auto more = AppAssets::read(companion))
      for (const auto& f : addFont(*more))
        if (!families.contains(f)) families << f;
  PdfFace face{assetPath, families};
  g_loaded[assetPath] = face;
  return face;
}

void PdfFonts::forgetForTesting() { g_loaded.clear(); }

PdfTheme PdfFonts::theme(const QString& code, const QString& sample) {
  const bool cjk = hasCjk(sample);
  if (code == QLatin1String("zh")) {
    const auto sc = font(kScRegular);
    const auto scBold = font(kScBold);
    const auto la = font(kLatinArabicRegular);
    if (sc) {
      PdfTheme t{*sc, scBold ? *scBold : *sc, {}};
      if (la) t.fallbacks.push_back(*la);
      return t;
    }
  } else if (code != QLatin1String("en")) {
    const auto la = font(kLatinArabicRegular);
    const auto laBold = font(kLatinArabicBold);
    const auto sc = cjk ? font(kScRegular) : std::nullopt;
    if (la) {
      PdfTheme t{*la, laBold ? *laBold : *la, {}};
      if (sc) t.fallbacks.push_back(*sc);
      return t;
    }
  }
  // The standard faces. Qt embeds every face it draws with, so they are drawn by the
  // Latin face where it is at hand.
  const auto la = font(kLatinArabicRegular);
  const QStringList latin = la ? la->families : QStringList{QStringLiteral("Helvetica")};
  PdfTheme t{{kHelvetica, latin}, {kHelveticaBold, latin}, {}};
  if (la) t.fallbacks.push_back(*la);
  if (cjk)
    if (const auto sc = font(kScRegular)) t.fallbacks.push_back(*sc);
  return t;
}
