#pragma once

// Small workbook packages written by hand for the workbook patch's tests, and readers of
// what the patch gives back.

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <map>
#include <utility>
#include <vector>

#include "core/export/office_tools.h"
#include "core/export/xlsx_patch.h"
#include "core/utils/json.h"

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace xfx {

inline const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

struct Sheet {
  QString name;
  QString body;  // the worksheet's children: sheetData and what follows it
};

// A package of the sheets (xl/worksheets/sheetN.xml), a styles part and, when given, shared
// strings; `workbookExtra` goes after the sheets element of the workbook part.
struct Book {
  PackageParts parts;

  QByteArray zip() const { return zipParts(parts); }
  QByteArray& part(const QString& name) {
    for (auto& p : parts)
      if (p.first == name) return p.second;
    parts.emplace_back(name, QByteArray());
    return parts.back().second;
  }
  void add(const QString& name, const QString& text) { part(name) = text.toUtf8(); }
};

inline QString rowsXml(const QString& rows) { return QStringLiteral("<sheetData>") + rows + QStringLiteral("</sheetData>"); }

inline Book book(const std::vector<Sheet>& sheets, const QString& workbookExtra = {}, const QStringList& shared = {}) {
  Book b;
  QString types = QString::fromLatin1(kDecl) +
                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
                  "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                  "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  QString wb = QString::fromLatin1(kDecl) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>";
  QString rels = QString::fromLatin1(kDecl) +
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (size_t i = 0; i < sheets.size(); ++i) {
    const QString n = QString::number(i + 1);
    QString name = sheets[i].name;
    name.replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;");
    wb += "<sheet name=\"" + name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet" +
            n + ".xml\"/>";
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  }
  wb += "</sheets>" + workbookExtra + "</workbook>";
  const int k = static_cast<int>(sheets.size());
  rels += "<Relationship Id=\"rId" + QString::number(k + 1) +
          "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
  if (!shared.isEmpty()) {
    rels += "<Relationship Id=\"rId" + QString::number(k + 2) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    types += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
  }
  rels += "</Relationships>";
  types += "</Types>";
  b.add("[Content_Types].xml", types);
  b.add("_rels/.rels", QString::fromLatin1(kDecl) +
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                           "</Relationships>");
  b.add("xl/workbook.xml", wb);
  b.add("xl/_rels/workbook.xml.rels", rels);
  b.add("xl/styles.xml", QString::fromLatin1(kDecl) + "<styleSheet xmlns=\"" + kMain +
                             "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                             "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
                             "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                             "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                             "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                             "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
                             "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs></styleSheet>");
  if (!shared.isEmpty()) {
    QString sst = QString::fromLatin1(kDecl) + "<sst xmlns=\"" + kMain + "\" count=\"" + QString::number(shared.size()) + "\">";
    for (const QString& t : shared) sst += t.startsWith("<") ? "<si>" + t + "</si>" : "<si><t>" + t + "</t></si>";
    b.add("xl/sharedStrings.xml", sst + "</sst>");
  }
  for (size_t i = 0; i < sheets.size(); ++i)
    b.add("xl/worksheets/sheet" + QString::number(i + 1) + ".xml",
          QString::fromLatin1(kDecl) + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\">" + sheets[i].body +
              "</worksheet>");
  return b;
}

inline std::map<QString, QByteArray> unzip(const QByteArray& bytes) {
  std::map<QString, QByteArray> out;
  for (auto& [name, content] : unzipParts(bytes)) out[name] = content;
  return out;
}

inline QStringList names(const QByteArray& bytes) {
  QStringList out;
  for (auto& p : unzipParts(bytes)) out << p.first;
  return out;
}

struct Doc {
  pugi::xml_document doc;
  explicit Doc(const QByteArray& xml) { doc.load_buffer(xml.constData(), xml.size(), pugi::parse_full | pugi::parse_ws_pcdata); }
  pugi::xml_node cell(const char* ref) const {
    return doc.select_node((std::string("//*[local-name()='c'][@r='") + ref + "']").c_str()).node();
  }
  QString f(const char* ref) const { return QString::fromUtf8(cell(ref).child("f").text().get()); }
  QString v(const char* ref) const { return QString::fromUtf8(cell(ref).child("v").text().get()); }
  QString t(const char* ref) const { return QString::fromUtf8(cell(ref).attribute("t").value()); }
  QString inl(const char* ref) const { return QString::fromUtf8(cell(ref).child("is").child("t").text().get()); }
  QString attr(const char* xpath, const char* name) const {
    return QString::fromUtf8(doc.select_node(xpath).node().attribute(name).value());
  }
  int count(const char* xpath) const { return static_cast<int>(doc.select_nodes(xpath).size()); }
};

inline Json ops(const char* text) { return Json::parse(text); }

}  // namespace xfx
