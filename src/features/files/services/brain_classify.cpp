#include "features/files/services/brain_classify.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
const char* const kKeys[] = {"tally", "kill_sheet", "report", "photo", "spreadsheet", "document", "vessio", "other"};

// The three patterns, made once; Unicode-aware and case-insensitive.
const QRegularExpression& pattern(int which) {
  static const QRegularExpression::PatternOptions opts =
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
  static const QRegularExpression killSheet(
      QStringLiteral("kill[\\s_-]*sheet|killsheet|ورقة\\s*(ال)?قتل|ورقة\\s*(ال)?خنق"), opts);
  static const QRegularExpression tally(QStringLiteral("tally|تالي|تالى"), opts);
  static const QRegularExpression report(QStringLiteral("report|\\bddr\\b|\\bdmr\\b|تقرير"), opts);
  return which == 0 ? killSheet : which == 1 ? tally : report;
}
}  // namespace

QString brainCategoryKey(BrainCategory c) { return QString::fromLatin1(kKeys[static_cast<int>(c)]); }

std::optional<BrainCategory> brainCategoryFromKey(const QString& key) {
  for (int i = 0; i < 8; ++i)
    if (key == QLatin1String(kKeys[i])) return static_cast<BrainCategory>(i);
  return std::nullopt;
}

QString myCategory(const QString& name) { return QStringLiteral("my:") + name.trimmed(); }

std::optional<QString> myCategoryName(const QString& key) {
  if (!key.startsWith(QStringLiteral("my:"))) return std::nullopt;
  return key.mid(3);
}

BrainFileType brainFileTypeOf(const QString& name, const QString& mime) {
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot < 0 ? QString() : name.mid(dot).toLower();
  auto extIn = [&ext](std::initializer_list<const char*> list) {
    for (const char* e : list)
      if (ext == QLatin1String(e)) return true;
    return false;
  };
  if (mime.startsWith(QStringLiteral("image/"))) return BrainFileType::image;
  if (ext == QLatin1String(".pdf") || mime == QLatin1String("application/pdf")) return BrainFileType::pdf;
  if (extIn({".xlsx", ".xlsm", ".xls", ".csv", ".ods"}) || mime.contains(QStringLiteral("spreadsheet")) ||
      mime.contains(QStringLiteral("ms-excel")) || mime == QLatin1String("text/csv"))
    return BrainFileType::spreadsheet;
  if (extIn({".pptx", ".ppt", ".odp"}) || mime.contains(QStringLiteral("presentation")))
    return BrainFileType::presentation;
  if (extIn({".docx", ".doc", ".odt", ".rtf", ".txt", ".md"}) || mime.contains(QStringLiteral("wordprocessing")) ||
      mime == QLatin1String("application/msword") || mime == QLatin1String("text/plain"))
    return BrainFileType::document;
  if (extIn({".zip", ".rar", ".7z"}) || mime.contains(QStringLiteral("zip"))) return BrainFileType::archive;
  if (extIn({".png", ".jpg", ".jpeg", ".webp", ".gif", ".heic"})) return BrainFileType::image;
  return BrainFileType::other;
}

BrainCategory autoCategoryOf(bool madeByVessio, const QString& mime, const QString& name, const QString& text) {
  if (madeByVessio) return BrainCategory::vessio;
  const QString lower = text.toLower();
  if (pattern(0).match(name).hasMatch() || pattern(0).match(text).hasMatch() ||
      (lower.contains(QStringLiteral("sidpp")) && lower.contains(QStringLiteral("sicp"))))
    return BrainCategory::killSheet;
  if (pattern(1).match(name).hasMatch() || lower.contains(QStringLiteral("pipe tally"))) return BrainCategory::tally;
  if (pattern(2).match(name).hasMatch() || lower.contains(QStringLiteral("daily drilling report")) ||
      lower.contains(QStringLiteral("morning report")))
    return BrainCategory::report;
  switch (brainFileTypeOf(name, mime)) {
    case BrainFileType::image: return BrainCategory::photo;
    case BrainFileType::spreadsheet: return BrainCategory::spreadsheet;
    case BrainFileType::pdf:
    case BrainFileType::document:
    case BrainFileType::presentation: return BrainCategory::document;
    case BrainFileType::archive:
    case BrainFileType::other: break;
  }
  return BrainCategory::other;
}
