/*
 * Judges by keywords alone whether a request is a plain file conversion. formatFor lower-cases the
 * text, looks for a conversion cue, turns the request down when it also names another task, and
 * then takes the first format pattern that matches. modeFor answers a separate question on the
 * same text and does not depend on formatFor.
 */
#include "agent/answers/direct_conversion.h"

#include <QRegularExpression>
#include <array>
#include <utility>

namespace {

// Matched against lower-cased text.
QRegularExpression words(const char* pattern) { return QRegularExpression(QString::fromUtf8(pattern)); }

const QRegularExpression& cue() {
  static const QRegularExpression re = words(
      R"(convert|conversion|turn|transform|change|make|create|export|save|put|\binto\b|\bto\b|\bas\b|\bin\b|حول|حوّل|حولي|تحويل|اجعل|اعمل|سوي|حط|احفظ|صدر|إلى|الى|كـ|ك )");
  return re;
}
// One such word is enough to turn the request down: "merge these into a pdf" has the cue "into"
// but asks for more than a conversion.
const QRegularExpression& otherTask() {
  static const QRegularExpression re = words(
      R"(\b(add|append|insert|update|fill|merge|combine|compine|join|calculate)\b|أضف|اضف|ضيف|حدث|حدّث|املأ|املا|ادمج|دمج|اجمع|احسب)");
  return re;
}

// The order is the priority: "turn this pdf into a word file" names two formats and gives "docx",
// whose row comes before "pdf".
const std::array<std::pair<QRegularExpression, const char*>, 5>& formats() {
  static const std::array<std::pair<QRegularExpression, const char*>, 5> table{{
      {words(R"(excel|xlsx|\bxls\b|spreadsheet|workbook|اكسل|إكسل|اكسيل|إكسيل|جدول بيانات)"), "xlsx"},
      {words(R"(\bword\b|docx|\bdoc\b|وورد|\bورد\b)"), "docx"},
      {words(R"(\bpdf\b|بي دي اف|بي دي إف)"), "pdf"},
      {words(R"(\bcsv\b|سي اس في)"), "csv"},
      {words(R"(powerpoint|pptx|\bppt\b|slides|باوربوينت|بوربوينت|بوربوينت|عرض تقديمي|شرائح)"), "pptx"},
  }};
  return table;
}

}  // namespace

std::optional<QString> DirectConversion::formatFor(const QString& request) {
  const QString lower = request.toLower();
  if (!cue().match(lower).hasMatch() || otherTask().match(lower).hasMatch()) return std::nullopt;
  for (const auto& [pattern, format] : formats())
    if (pattern.match(lower).hasMatch()) return QString::fromLatin1(format);
  return std::nullopt;
}

std::optional<QString> DirectConversion::modeFor(const QString& request) {
  static const QRegularExpression extract =
      words(R"(extract|only the data|just the data|clean (table|data)|استخرج|استخراج|البيانات فقط)");
  static const QRegularExpression asIs = words(
      R"(as it is|as is|same (layout|look|format|design)|exact(ly)? (copy|layout)|كما هي|كما هو|بنفس (الشكل|التنسيق|التصميم))");
  const QString lower = request.toLower();
  // Extraction is tested first, so "extract the table as is" gives "extract".
  if (extract.match(lower).hasMatch()) return QStringLiteral("extract");
  if (asIs.match(lower).hasMatch()) return QStringLiteral("as_is");
  return std::nullopt;
}
