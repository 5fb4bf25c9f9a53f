/*
 * Builds small Office files in memory, so the tests need no samples on disk. workbook() runs each
 * sheet's rows through sheetXml() and cellXml(), gathers the XML as PackageParts and has
 * zipParts() pack them, while docx() wraps ready markup, such as that from para(), in a single
 * document part. Cell texts and sheet names are escaped here; formulas and Word text go in as
 * given, so their callers must pass valid XML.
 */
#pragma once

// Small packages for the file tool tests: workbooks written cell by cell as XML, Word
// documents around a body, slides and plain archives.

#include "core/export/office_tools.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace file_packages {

// One cell: a number is stored as a number, "=F|v" as formula F with the cached value v,
// "" as nothing, anything else as an inline text.
inline QString cellXml(int row, int column, const QString& value) {
  if (value.isEmpty()) return {};
  QString ref;
  // Column letters count in base 26 without a zero, hence the c - 1. Column 0 gives A and 25 gives
  // Z; column 26 starts at c = 27, prepends A, goes on with c = 1 and prepends A again: AA.
  for (int c = column + 1; c > 0; c = (c - 1) / 26) ref.prepend(QChar(u'A' + (c - 1) % 26));
  ref += QString::number(row + 1);
  if (value.startsWith(u'=')) {
    // value() gives an empty string for a missing part, so a formula without "|" gets an empty
    // cached value instead of an index failure.
    const QStringList parts = value.mid(1).split(u'|');
    return QStringLiteral("<c r=\"%1\"><f>%2</f><v>%3</v></c>").arg(ref, parts.value(0), parts.value(1));
  }
  static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
  if (number.match(value).hasMatch()) return QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, value);
  QString text = value;
  // The & has to go first, or the & of a fresh &lt; would be escaped again.
  text.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
  // The two-argument arg() fills both places in one pass, so a text that itself holds %1 is left
  // alone.
  return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, text);
}

inline QByteArray sheetXml(const QList<QStringList>& rows) {
  QString xml = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
  for (int r = 0; r < rows.size(); ++r) {
    QString cells;
    for (int c = 0; c < rows[r].size(); ++c) cells += cellXml(r, c, rows[r][c]);
    // A row with nothing but empty values is left out, yet later rows keep their own number: with
    // the second of three rows empty, the sheet holds r="1" and r="3".
    if (!cells.isEmpty()) xml += QStringLiteral("<row r=\"%1\">").arg(r + 1) + cells + QStringLiteral("</row>");
  }
  return (xml + QStringLiteral("</sheetData></worksheet>")).toUtf8();
}

inline QByteArray workbook(const QList<std::pair<QString, QList<QStringList>>>& sheets) {
  PackageParts parts;
  QString book = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>");
  QString rels = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
  QString types = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>");
  // The number i + 1 ties four places together: the sheetId, the relationship id, the content type
  // override and the part name written further down. Change one and the sheet can no longer be
  // found from the workbook.
  for (int i = 0; i < sheets.size(); ++i) {
    QString name = sheets[i].first;
    name.replace(u'&', QStringLiteral("&amp;")).replace(u'"', QStringLiteral("&quot;"));
    book += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(name).arg(i + 1);
    rels += QStringLiteral(
                "<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                .arg(i + 1);
    types += QStringLiteral(
                 "<Override PartName=\"/xl/worksheets/sheet%1.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")
                 .arg(i + 1);
  }
  parts.emplace_back("[Content_Types].xml", (types + QStringLiteral("</Types>")).toUtf8());
  parts.emplace_back("_rels/.rels",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                     "Target=\"xl/workbook.xml\"/></Relationships>");
  parts.emplace_back("xl/workbook.xml", (book + QStringLiteral("</sheets></workbook>")).toUtf8());
  parts.emplace_back("xl/_rels/workbook.xml.rels", (rels + QStringLiteral("</Relationships>")).toUtf8());
  for (int i = 0; i < sheets.size(); ++i)
    parts.emplace_back(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheetXml(sheets[i].second));
  return zipParts(parts);
}

// Holds no content types and no relationships, so a caller who needs a whole package has to add
// both parts.
inline QByteArray docx(const QString& body) {
  return zipParts({{"word/document.xml",
                    ("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                     body + "</w:body></w:document>")
                        .toUtf8()}});
}

inline QString para(const QString& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

}  // namespace file_packages
