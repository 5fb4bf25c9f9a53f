#pragma once

#include "core/platform/app_assets.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One face of a PDF theme: its name (asset path, or a standard PDF font name) and the
// font families that draw it.
struct PdfFace {
  QString name;
  QStringList families;
  bool operator==(const PdfFace&) const = default;
};

struct PdfTheme {
  PdfFace regular;
  PdfFace bold;
  std::vector<PdfFace> fallbacks;
  // Regular families first, then every fallback's, for a QFont family list.
  QStringList families() const;
};

class PdfFonts {
 public:
  static inline const QString kScRegular = QStringLiteral("assets/fonts/pdf/NotoSansSC-Regular.ttf");
  static inline const QString kScBold = QStringLiteral("assets/fonts/pdf/NotoSansSC-Bold.ttf");
  static inline const QString kLatinArabicRegular = QStringLiteral("assets/fonts/pdf/NotoSansLatinArabic-Regular.ttf");
  static inline const QString kLatinArabicBold = QStringLiteral("assets/fonts/pdf/NotoSansLatinArabic-Bold.ttf");
  static inline const QString kHelvetica = QStringLiteral("Helvetica");
  static inline const QString kHelveticaBold = QStringLiteral("Helvetica-Bold");

  static PdfTheme theme(const QString& languageCode, const QString& sample);
  static bool hasCjk(const QString& text);
  // The face of an asset, loaded on first use; none when it cannot be loaded (a later
  // call tries again).
  static std::optional<PdfFace> font(const QString& assetPath);
  static void forgetForTesting();
};
