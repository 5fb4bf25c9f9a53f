#pragma once

// Small packages built in tests: parts zipped in order, and pieces of their XML.

#include "core/export/office_tools.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <utility>
#include <vector>

namespace officefx {

inline QByteArray zip(const std::vector<std::pair<QString, QByteArray>>& parts) {
  PackageParts p;
  for (const auto& [n, b] : parts) p.emplace_back(n, b);
  return zipParts(p);
}

inline QByteArray partOf(const QByteArray& package, const QString& name) {
  for (const auto& [n, b] : unzipParts(package))
    if (n == name) return b;
  return {};
}

inline std::unique_ptr<pugi::xml_document> xmlOf(const QByteArray& package, const QString& name) {
  auto doc = std::make_unique<pugi::xml_document>();
  const QByteArray bytes = partOf(package, name);
  doc->load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
  return doc;
}

inline const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
    "ContentType=\"application/xml\"/></Types>";

inline QByteArray rels(const QString& body) {
  return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
          body + "</Relationships>")
      .toUtf8();
}

// A workbook of the given sheets (name, sheetData inner XML, extra worksheet XML after
// sheetData such as mergeCells), with an optional styles part and shared strings.
struct Sheet {
  QString name;
  QString data;
  QString cols = {};
  QString after = {};
};
inline QByteArray workbook(const std::vector<Sheet>& sheets, const QString& styles = {},
                           const QStringList& shared = {}) {
  const QString ns =
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  QString book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns + "><sheets>";
  QString relBody;
  std::vector<std::pair<QString, QByteArray>> parts{{"[Content_Types].xml", kContentTypes}};
  for (size_t i = 0; i < sheets.size(); ++i) {
    const QString n = QString::number(i + 1);
    book += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    relBody += "<Relationship Id=\"rId" + n +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
               "Target=\"worksheets/sheet" +
               n + ".xml\"/>";
  }
  book += "</sheets></workbook>";
  parts.emplace_back("xl/workbook.xml", book.toUtf8());
  parts.emplace_back("xl/_rels/workbook.xml.rels", rels(relBody));
  for (size_t i = 0; i < sheets.size(); ++i)
    parts.emplace_back("xl/worksheets/sheet" + QString::number(i + 1) + ".xml",
                       ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns + ">" +
                        (sheets[i].cols.isEmpty() ? QString() : "<cols>" + sheets[i].cols + "</cols>") + "<sheetData>" +
                        sheets[i].data + "</sheetData>" + sheets[i].after + "</worksheet>")
                           .toUtf8());
  if (!styles.isEmpty())
    parts.emplace_back("xl/styles.xml", ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
                                         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                                         styles + "</styleSheet>")
                                            .toUtf8());
  if (!shared.isEmpty()) {
    QString sst =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (const QString& s : shared) sst += "<si><t>" + s + "</t></si>";
    parts.emplace_back("xl/sharedStrings.xml", (sst + "</sst>").toUtf8());
  }
  return zip(parts);
}

// A Word package around a body's inner XML.
inline QByteArray docx(const QString& body) {
  return zip(
      {{"[Content_Types].xml", kContentTypes},
       {"word/document.xml", ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                              "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                              body + "</w:body></w:document>")
                                 .toUtf8()}});
}

}  // namespace officefx
