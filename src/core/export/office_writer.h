#pragma once

#include "core/utils/json_fwd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The assistant's description of a new office document, and the writers that turn it
// into a new Word (A4), PowerPoint (16:9) or Excel file.

struct OfficeTable {
  QStringList headers;
  std::vector<QStringList> rows;
  // The larger of the header count and the longest row; 0 without headers and rows.
  int columns() const;
  // A JSON object's "headers" and "rows"; throws std::invalid_argument when "rows" is
  // present but neither a list nor null.
  static OfficeTable fromJson(const Json& j);
  bool operator==(const OfficeTable&) const = default;
};

struct OfficeSection {
  std::optional<QString> heading;
  QStringList paragraphs;
  QStringList bullets;
  std::optional<OfficeTable> table;
  static OfficeSection fromJson(const Json& j);
  bool operator==(const OfficeSection&) const = default;
};

struct OfficeDocument {
  QString title = QStringLiteral("Kestrove document");
  std::optional<QString> subtitle;
  std::vector<OfficeSection> sections;
  // Read leniently: a missing or blank title gives "Kestrove document"; throws
  // std::invalid_argument when "sections" is present but neither a list nor null.
  static OfficeDocument fromJson(const Json& j);
  bool operator==(const OfficeDocument&) const = default;
};

namespace office {

// The trimmed text form of a JSON value (strings as they are, numbers and booleans as
// printed), empty for null; and the list reading of "paragraphs", "bullets", "headers".
QString jsonText(const Json& value);
QStringList jsonTexts(const Json& value);

// The text without the characters XML cannot hold (controls but tab and line ends, U+FFFE,
// U+FFFF, lone surrogates): for texts handed to the workbook writer, which writes them as
// they are.
QString xmlChars(const QString& text);

// Every XML part begins with this declaration and is written on one line.
inline constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// The Word styles part shared by new documents and layout documents.
QString docxStylesXml();
// The five parts of a Word package around its document part, packed.
QByteArray packageDocx(const QString& documentXml);
// The same from the document part already in UTF-8 (large layout tables).
QByteArray packageDocxUtf8(const QByteArray& documentXml);
// A relationships part of (type word, target) pairs, numbered rId1 on.
QString rels(const std::vector<std::pair<QString, QString>>& pairs);
// One slide part around the given shape elements.
QString pptxSlide(const QString& shapes);
// A 16:9 presentation of the given slide parts, slide 1 first.
QByteArray packagePptx(const QStringList& slides);
// The same two from markup already in UTF-8 (large layout tables).
QByteArray pptxSlideUtf8(const QByteArray& shapes);
QByteArray packagePptxUtf8(const std::vector<QByteArray>& slides);

}  // namespace office

QByteArray buildDocx(const OfficeDocument& document);
QByteArray buildPptx(const OfficeDocument& document);
// Throws std::runtime_error when the workbook cannot be written.
QByteArray buildXlsx(const OfficeDocument& document);

// The name a sheet can take in a new workbook: the characters Excel refuses replaced,
// apostrophes trimmed at the ends, at most `cut` characters, never "History" (Excel
// keeps that name for itself) and not yet in `used` (lower case), which it joins.
QString freeSheetName(const QString& wanted, QStringList& used, int cut = 28, const QString& empty = "Sheet");
