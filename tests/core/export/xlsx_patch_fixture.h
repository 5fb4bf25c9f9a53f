/*
 * Turns short pieces of worksheet XML into complete workbook packages, and opens packages again
 * for checking. book() writes the parts that must agree with one another (content types,
 * relationships, workbook, styles, strings, sheets); a test may then add or replace parts before
 * zip() packs them. In the other direction unzip() gives the parts by name and Doc reads cells and
 * attributes from one of them. LocalPackageCheck tests whether a package holds together, and
 * handFixture() builds on book() to make a much richer workbook. XML passed in is used as it
 * stands, with the exception of sheet names, so callers have to write it well formed.
 */
#pragma once

// Small workbook packages written by hand for the workbook patch's tests, and readers of
// what the patch gives back.

#include <QByteArray>
#include <QFileInfo>
#include <QSet>
#include <QString>

#include <pugixml.hpp>

#include <map>
#include <utility>
#include <vector>

#include "core/export/delivery_gate.h"
#include "core/export/office_tools.h"
#include "core/export/xlsx_patch.h"
#include "core/utils/json.h"

#include "support/qt_print.h"

namespace xfx {

// Has to be the very first text of a part, since XML allows nothing before its declaration.
inline const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The name is plain text and is escaped by book(), whereas the body is finished XML. A dimension
// element goes before sheetData in the body, as the worksheet schema wants it.
struct Sheet {
  QString name;
  QString body;  // the worksheet's children: sheetData and what follows it
};

// A package of the sheets (xl/worksheets/sheetN.xml), a styles part and, when given, shared
// strings; `workbookExtra` goes after the sheets element of the workbook part.
struct Book {
  // Name and content of each part in the order they were added. Names have no leading slash,
  // unlike the part names in the content types.
  PackageParts parts;

  // Packs the parts as they are at this moment; later edits do not reach bytes already handed out.
  QByteArray zip() const { return zipParts(parts); }
  // Finds a part by its exact name, or appends an empty one. A misspelt name therefore makes a new
  // part rather than an error. Use the reference before another part is added, as growth of the
  // list may move its elements.
  QByteArray& part(const QString& name) {
    for (auto& p : parts)
      if (p.first == name) return p.second;
    parts.emplace_back(name, QByteArray());
    return parts.back().second;
  }
  // Replaces the content when the part is already there, so a name does not occur twice in the
  // package.
  void add(const QString& name, const QString& text) { part(name) = text.toUtf8(); }
};

// An empty string is fine: a worksheet needs a sheetData element but may have no rows in it.
inline QString rowsXml(const QString& rows) {
  return QStringLiteral("<sheetData>") + rows + QStringLiteral("</sheetData>");
}

// Sheet i (from 0) gets the number i + 1 for its file, its sheetId and its relationship id; the
// styles follow and then the strings. With three sheets that is rId1 to rId3, rId4 for the styles
// and rId5 for the strings, so parts added later need higher ids.
inline Book book(const std::vector<Sheet>& sheets, const QString& workbookExtra = {}, const QStringList& shared = {}) {
  Book b;
  // The defaults by extension give a type to parts that tests add without an entry of their own,
  // such as a chart. The vml entry serves drawings that a caller adds, as book() writes none
  // itself.
  QString types =
      QString::fromLatin1(kDecl) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  QString wb = QString::fromLatin1(kDecl) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>";
  QString rels = QString::fromLatin1(kDecl) +
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (size_t i = 0; i < sheets.size(); ++i) {
    const QString n = QString::number(i + 1);
    QString name = sheets[i].name;
    // The ampersand must go first. Done last, it would turn the &quot; just written into
    // &amp;quot;. An apostrophe can stay, because the attribute stands in double quotes.
    name.replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;");
    wb += "<sheet name=\"" + name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" +
            n + ".xml\"/>";
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  }
  // The extra XML lands straight after the sheets, which is where the schema puts defined names,
  // followed by calcPr.
  wb += "</sheets>" + workbookExtra + "</workbook>";
  const int k = static_cast<int>(sheets.size());
  rels +=
      "<Relationship Id=\"rId" + QString::number(k + 1) +
      "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
  // Without shared strings there is no relationship, no content type and no part for them. This
  // test and the one further down have to stay the same, or one of the three would be left
  // pointing at nothing.
  if (!shared.isEmpty()) {
    rels += "<Relationship Id=\"rId" + QString::number(k + 2) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
            "Target=\"sharedStrings.xml\"/>";
    types +=
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
  }
  rels += "</Relationships>";
  types += "</Types>";
  b.add("[Content_Types].xml", types);
  b.add("_rels/.rels", QString::fromLatin1(kDecl) +
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" "
                           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                           "officeDocument\" Target=\"xl/workbook.xml\"/>"
                           "</Relationships>");
  b.add("xl/workbook.xml", wb);
  b.add("xl/_rels/workbook.xml.rels", rels);
  // Tests depend on these counts: two fills and three cell formats, so the first added format is
  // number 3. Format 1 shows two decimals. Format 2 looks like format 0 but has its own index,
  // which lets a test see that a format was copied. The first two fills are the ones Excel
  // reserves.
  b.add("xl/styles.xml",
        QString::fromLatin1(kDecl) + "<styleSheet xmlns=\"" + kMain +
            "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
            "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
            "patternType=\"gray125\"/></fill></fills>"
            "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
            "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
            "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
            "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs></styleSheet>");
  if (!shared.isEmpty()) {
    QString sst =
        QString::fromLatin1(kDecl) + "<sst xmlns=\"" + kMain + "\" count=\"" + QString::number(shared.size()) + "\">";
    // A text that starts with < is taken as finished XML, for strings made of formatted runs.
    // Other text goes into a t element without escaping, so an ampersand has to be escaped by the
    // caller.
    for (const QString& t : shared) sst += t.startsWith("<") ? "<si>" + t + "</si>" : "<si><t>" + t + "</t></si>";
    b.add("xl/sharedStrings.xml", sst + "</sst>");
  }
  for (size_t i = 0; i < sheets.size(); ++i)
    b.add("xl/worksheets/sheet" + QString::number(i + 1) + ".xml", QString::fromLatin1(kDecl) + "<worksheet xmlns=\"" +
                                                                       kMain + "\" xmlns:r=\"" + kRel + "\">" +
                                                                       sheets[i].body + "</worksheet>");
  return b;
}

// The map sorts by name and keeps the last of two parts with the same name. Use names() where the
// order in the package or a duplicate matters.
inline std::map<QString, QByteArray> unzip(const QByteArray& bytes) {
  std::map<QString, QByteArray> out;
  for (auto& [name, content] : unzipParts(bytes)) out[name] = content;
  return out;
}

// Lists the parts in package order, duplicates included, which the map from unzip() cannot show.
inline QStringList names(const QByteArray& bytes) {
  QStringList out;
  for (auto& p : unzipParts(bytes)) out << p.first;
  return out;
}

// Reads one part. Its getters answer with an empty string when the cell, child or attribute is
// missing, because pugixml passes an empty node along a chain of calls. An empty result therefore
// does not prove that the cell exists.
struct Doc {
  pugi::xml_document doc;
  explicit Doc(const QByteArray& xml) {
    // Keeps the declaration, comments and text made of blanks alone, which pugixml drops by
    // default, so a string of spaces reads as it was written. Empty input gives an empty document
    // in which the getters find nothing.
    doc.load_buffer(xml.constData(), xml.size(), pugi::parse_full | pugi::parse_ws_pcdata);
  }
  // local-name() finds the cell with or without a namespace prefix. The reference is pasted into
  // the query, so it must match the attribute exactly, as in "D7", and contain no apostrophe.
  pugi::xml_node cell(const char* ref) const {
    return doc.select_node((std::string("//*[local-name()='c'][@r='") + ref + "']").c_str()).node();
  }
  // The stored formula text, without an equals sign. A cell that follows a shared formula has an f
  // element without text and reads as empty, just like a cell with no formula.
  QString f(const char* ref) const { return QString::fromUtf8(cell(ref).child("f").text().get()); }
  // The raw stored value: for a shared string that is its index, not its text.
  QString v(const char* ref) const { return QString::fromUtf8(cell(ref).child("v").text().get()); }
  // The type as written. An absent attribute gives an empty string, though the format then means a
  // number, so "n" and empty are different answers here.
  QString t(const char* ref) const { return QString::fromUtf8(cell(ref).attribute("t").value()); }
  // Reads an inline string with a single t element; text split into formatted runs is not put
  // together.
  QString inl(const char* ref) const { return QString::fromUtf8(cell(ref).child("is").child("t").text().get()); }
  // Takes the first match in document order. A query such as @r='46' finds the row and not its
  // cells, whose references begin with column letters.
  QString attr(const char* xpath, const char* name) const {
    return QString::fromUtf8(doc.select_node(xpath).node().attribute(name).value());
  }
  int count(const char* xpath) const { return static_cast<int>(doc.select_nodes(xpath).size()); }
};

inline Json ops(const char* text) { return Json::parse(text); }

// ---------------------------------------------------------------- the package check

// The delivery gate's package rules as the test applies them: parts that parse, internal
// relationship targets that exist, a content type for every part. The app's own gate
// replaces this once it lands (its resolve() takes the place of resolveTarget()).
class PackageCheck {
 public:
  virtual ~PackageCheck() = default;
  // One line of text for each problem found; an empty list means the package passed.
  virtual QStringList problems(const QByteArray& package) const = 0;
};

class LocalPackageCheck : public PackageCheck {
 public:
  // Works out the part a relationship points to. From folder xl/drawings/ the target
  // ../charts/chart1.xml becomes xl/charts/chart1.xml. A target with a leading slash counts from
  // the package root and ignores the folder, which must be empty or end in a slash.
  static QString resolveTarget(const QString& folder, const QString& target) {
    // The fragment is cut off before decoding, so a # written as %23 inside a part name is not
    // mistaken for the start of one.
    const QString t = QString::fromUtf8(QByteArray::fromPercentEncoding(target.section('#', 0, 0).toUtf8()));
    QStringList kept;
    for (const QString& seg : (t.startsWith('/') ? t.mid(1) : folder + t).split('/')) {
      if (seg.isEmpty() || seg == ".") continue;
      if (seg == "..") {
        // Going up from the root stays at the root, so surplus .. steps are dropped.
        if (!kept.isEmpty()) kept.removeLast();
      } else {
        kept << seg;
      }
    }
    return kept.join('/');
  }

  QStringList problems(const QByteArray& package) const override {
    QStringList out;
    // The check every delivered file passes, then the finer reading of the links below.
    try {
      // The gate returns either nothing or a description of the problem. If it throws, the text of
      // the exception becomes a finding as well, so the checks below still run and report.
      if (const auto gate = DeliveryGate::problemWith(QStringLiteral("book.xlsx"), package)) out << "gate: " + *gate;
    } catch (const std::exception& e) {
      out << QString("gate: ") + e.what();
    }
    const auto parts = unzip(package);
    // Without the content types part both sets stay empty, and the other parts are then reported
    // as having no type, instead of at() throwing here.
    Doc types(parts.count("[Content_Types].xml") ? parts.at("[Content_Types].xml") : QByteArray());
    QSet<QString> defaults, overrides;
    // Extensions are compared in lower case, on this side and on the side of the parts.
    for (auto n : types.doc.select_nodes("//*[local-name()='Default']"))
      defaults << QString(n.node().attribute("Extension").value()).toLower();
    // Part names start with a slash here but not in the package, hence mid(1).
    for (auto n : types.doc.select_nodes("//*[local-name()='Override']"))
      overrides << QString(n.node().attribute("PartName").value()).mid(1);
    for (const auto& [name, content] : parts) {
      if (name == "[Content_Types].xml") continue;
      // An entry for the part itself or a default for its extension is enough. The content types
      // part is left out above, since it has no entry for itself.
      if (!overrides.contains(name) && !defaults.contains(QFileInfo(name).suffix().toLower()))
        out << name + ": no content type";
      // Goes by the file name, so a vml drawing is not parsed. An empty part counts as one that
      // does not parse.
      if (name.endsWith(".xml") || name.endsWith(".rels")) {
        pugi::xml_document d;
        if (!d.load_buffer(content.constData(), content.size())) out << name + ": does not parse";
      }
      if (!name.endsWith(".rels")) continue;
      // Targets are relative to the part that owns the relationships. xl/_rels/workbook.xml.rels
      // gives the owner xl/workbook.xml and the folder xl/. The package's own _rels/.rels gives an
      // empty owner and thus the root.
      const QString owner = QString(name).remove("_rels/").chopped(5);
      const QString folder = owner.left(owner.lastIndexOf('/') + 1);
      Doc rels(content);
      for (auto n : rels.doc.select_nodes("//*[local-name()='Relationship']")) {
        // An external target, such as a web address, has no part in the package to look for.
        if (QString(n.node().attribute("TargetMode").value()) == "External") continue;
        const QString target = resolveTarget(folder, n.node().attribute("Target").value());
        if (!parts.count(target)) out << name + ": missing target " + target;
      }
    }
    // The opposite direction: an entry that outlived its part, as happens when a part is removed
    // without its content type. The set has no fixed order, so several such lines may come in
    // varying order.
    for (const QString& o : overrides)
      if (!parts.count(o)) out << "[Content_Types].xml: override for a missing part " + o;
    return out;
  }
};

// Parts that only Excel writes, by hand: shared formulas, threaded comments and their note,
// a table, drawing anchors of both kinds, a chart, x14 rules, row breaks, a filter range and
// a pivot cache over another sheet.
inline QByteArray handFixture() {
  // The heading cells point to the shared strings 0 to 2: Joint, Length and Depth.
  QString rows =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" "
      "t=\"s\"><v>2</v></c></row>";
  double total = 0;
  // Joint n is n x 1.5 long and sits in row n + 1; the running total ends at 1.5 x 55 = 82.5 in
  // C11. Stored values are written beside the formulas, as Excel does.
  for (int n = 1; n <= 10; ++n) {
    total += n * 1.5;
    const int r = n + 1;
    // Row 2 starts the total with a plain formula and row 3 is the shared master for C3:C11. Rows
    // 4 to 11 carry just the group's index, so their formulas can be known from the master alone.
    QString f = n == 1   ? "<f>B2</f>"
                : n == 2 ? "<f t=\"shared\" ref=\"C3:C11\" si=\"0\">C2+B3</f>"
                         : "<f t=\"shared\" si=\"0\"/>";
    // D2 stores 42 although LEN("abc") is 3, so a kept value can be told from one that was worked
    // out again.
    rows +=
        QString(
            "<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c><c r=\"B%1\"><v>%3</v></c><c r=\"C%1\">%4<v>%5</v></c>%6</row>")
            .arg(r)
            .arg(n)
            .arg(n * 1.5)
            .arg(f)
            .arg(total)
            .arg(r == 2 ? QString("<c r=\"D2\"><f>LEN(\"abc\")</f><v>42</v></c>") : QString());
  }
  rows += "<row r=\"13\"><c r=\"A13\" t=\"s\"><v>3</v></c></row>";
  // The elements stand in the order the worksheet schema demands. Their r:id values must match the
  // sheet's relationships below, and dxfId 0 means the first entry of the dxfs added to the styles
  // at the end. The row break lies after row 11, the last row of the table.
  const QString tally =
      "<dimension ref=\"A1:D13\"/>" + rowsXml(rows) +
      "<autoFilter ref=\"A1:C11\"/><mergeCells count=\"1\"><mergeCell ref=\"A13:C13\"/></mergeCells>"
      "<conditionalFormatting sqref=\"C2:C11\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" "
      "operator=\"greaterThan\"><formula>50</formula></cfRule></conditionalFormatting>"
      "<dataValidations count=\"1\"><dataValidation type=\"decimal\" allowBlank=\"1\" "
      "sqref=\"B2:B11\"><formula1>0</formula1><formula2>50</formula2></dataValidation></dataValidations>"
      "<rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"11\" max=\"16383\" man=\"1\"/></rowBreaks>"
      "<drawing r:id=\"rId1\"/><legacyDrawing r:id=\"rId3\"/><tableParts count=\"1\"><tablePart "
      "r:id=\"rId2\"/></tableParts>"
      "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" "
      "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
      "<x14:conditionalFormattings><x14:conditionalFormatting "
      "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">"
      "<x14:cfRule type=\"expression\" priority=\"2\" "
      "id=\"{00000000-0000-0000-0000-000000000001}\"><xm:f>$B2&gt;10</xm:f></x14:cfRule>"
      "<xm:sqref>B2:B11</xm:sqref></x14:conditionalFormatting></x14:conditionalFormattings></ext></extLst>";
  // Both Summary cells store the same total, since the sum of the lengths equals the last running
  // depth. localSheetId counts from 0, so the filter range belongs to Tally. The fourth shared
  // string, Total, is used by A13.
  Book b =
      book({{"Tally", tally},
            {"Summary", rowsXml(QString("<row r=\"1\"><c r=\"A1\"><f>SUM(Tally!B2:B11)</f><v>%1</v></c></row>"
                                        "<row r=\"2\"><c r=\"A2\"><f>Tally!C11</f><v>%1</v></c></row>")
                                    .arg(total))},
            {"Pivot data", rowsXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}},
           "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
           "hidden=\"1\">Tally!$A$1:$C$11</definedName>"
           "<definedName name=\"Lengths\">Tally!$B$2:$B$11</definedName></definedNames><calcPr calcId=\"191029\"/>",
           {"Joint", "Length", "Depth", "Total"});
  const char* xdr = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
  const char* a = "http://schemas.openxmlformats.org/drawingml/2006/main";
  // Targets start from xl/worksheets, hence the leading ../ steps. The drawing, table and vml ids
  // are named in the sheet's XML; the comments and threaded comments are tied to the sheet by
  // these relationships alone.
  b.add("xl/worksheets/_rels/sheet1.xml.rels",
        QString::fromLatin1(kDecl) +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" "
            "Target=\"../drawings/drawing1.xml\"/>"
            "<Relationship Id=\"rId2\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/table\" "
            "Target=\"../tables/table1.xml\"/>"
            "<Relationship Id=\"rId3\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing\" "
            "Target=\"../drawings/vmlDrawing1.vml\"/>"
            "<Relationship Id=\"rId4\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
            "Target=\"../comments1.xml\"/>"
            "<Relationship Id=\"rId5\" "
            "Type=\"http://schemas.microsoft.com/office/2017/10/relationships/threadedComment\" "
            "Target=\"../threadedComments/threadedComment1.xml\"/>"
            "</Relationships>");
  // Anchors count columns and rows from 0: the chart reaches from F3 to J10, and the mark starts
  // at F16 with a fixed size instead of an end cell. A change of rows has to adjust both kinds,
  // each in its own way.
  b.add("xl/drawings/drawing1.xml",
        QString::fromLatin1(kDecl) + "<xdr:wsDr xmlns:xdr=\"" + xdr + "\" xmlns:a=\"" + a +
            "\">"
            "<xdr:twoCellAnchor><xdr:from><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>2</"
            "xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
            "<xdr:to><xdr:col>9</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>9</xdr:row><xdr:rowOff>0</xdr:rowOff></"
            "xdr:to>"
            "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Depth "
            "chart\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
            "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData "
            "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
            "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:r=\"" +
            kRel +
            "\" r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>"
            "<xdr:oneCellAnchor><xdr:from><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>15</"
            "xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"100\" cy=\"100\"/>"
            "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"3\" "
            "name=\"Mark\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr/></xdr:sp><xdr:clientData/></xdr:oneCellAnchor></"
            "xdr:wsDr>");
  b.add("xl/drawings/_rels/drawing1.xml.rels",
        QString::fromLatin1(kDecl) +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart\" "
            "Target=\"../charts/chart1.xml\"/></Relationships>");
  // The series points at the lengths by an absolute reference and stores no copy of the values.
  // The axis ids 1 and 2 have to agree between the line chart and the two axes that cross each
  // other.
  b.add("xl/charts/chart1.xml",
        QString::fromLatin1(kDecl) +
            "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:a=\"" + a +
            "\"><c:chart><c:plotArea><c:lineChart><c:grouping val=\"standard\"/><c:ser><c:idx val=\"0\"/><c:order "
            "val=\"0\"/>"
            "<c:val><c:numRef><c:f>Tally!$B$2:$B$11</c:f></c:numRef></c:val></c:ser><c:axId val=\"1\"/><c:axId "
            "val=\"2\"/></c:lineChart>"
            "<c:catAx><c:axId val=\"1\"/><c:scaling/><c:delete val=\"0\"/><c:axPos val=\"b\"/><c:crossAx "
            "val=\"2\"/></c:catAx>"
            "<c:valAx><c:axId val=\"2\"/><c:scaling/><c:delete val=\"0\"/><c:axPos val=\"l\"/><c:crossAx "
            "val=\"1\"/></c:valAx></c:plotArea></c:chart></c:chartSpace>");
  // The column names must equal the heading cells A1 to C1, or Excel reports the table as damaged.
  // The table ends at row 11, so D2 and the total in row 13 lie outside it.
  b.add("xl/tables/table1.xml",
        QString::fromLatin1(kDecl) + "<table xmlns=\"" + kMain +
            "\" id=\"1\" name=\"Pipes\" displayName=\"Pipes\" ref=\"A1:C11\" headerRowCount=\"1\">"
            "<tableColumns count=\"3\"><tableColumn id=\"1\" name=\"Joint\"/><tableColumn id=\"2\" "
            "name=\"Length\"/><tableColumn id=\"3\" name=\"Depth\"/></tableColumns>"
            "<tableStyleInfo name=\"TableStyleMedium2\" showFirstColumn=\"0\" showLastColumn=\"0\" "
            "showRowStripes=\"1\" showColumnStripes=\"0\"/></table>");
  // Row 12 and column 4 count from 0 and mean E13, the cell that both comment parts name in
  // letters. If the note moves, the three parts have to move together.
  b.add("xl/drawings/vmlDrawing1.vml",
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
        "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t202\" "
        "style=\"position:absolute;visibility:hidden\"><x:ClientData ObjectType=\"Note\">"
        "<x:Anchor>5, 15, 11, 10, 7, 15, 15, "
        "4</x:Anchor><x:Row>12</x:Row><x:Column>4</x:Column></x:ClientData></v:shape></xml>");
  b.add("xl/comments1.xml", QString::fromLatin1(kDecl) + "<comments xmlns=\"" + kMain +
                                "\"><authors><author>tc={1}</author></authors><commentList><comment ref=\"E13\" "
                                "authorId=\"0\"><text><t>checked</t></text></comment></commentList></comments>");
  b.add("xl/threadedComments/threadedComment1.xml",
        QString::fromLatin1(kDecl) +
            "<ThreadedComments xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments\">"
            "<threadedComment ref=\"E13\" dT=\"2024-01-01T00:00:00.00\" personId=\"{1}\" "
            "id=\"{1}\"><text>checked</text></threadedComment></ThreadedComments>");
  // The source sheet is given as a plain attribute, not inside a formula, so its name stands
  // without quotes in spite of the blank.
  b.add("xl/pivotCache/pivotCacheDefinition1.xml",
        QString::fromLatin1(kDecl) + "<pivotCacheDefinition xmlns=\"" + kMain +
            "\" recordCount=\"0\"><cacheSource type=\"worksheet\">"
            "<worksheetSource ref=\"A1:A1\" sheet=\"Pivot data\"/></cacheSource><cacheFields count=\"1\"><cacheField "
            "name=\"a\" numFmtId=\"0\"/></cacheFields></pivotCacheDefinition>");
  // Names formula cells by reference and sheet id, so it goes out of date as soon as a formula is
  // moved or removed.
  b.add("xl/calcChain.xml",
        QString::fromLatin1(kDecl) + "<calcChain xmlns=\"" + kMain + "\"><c r=\"C2\" i=\"1\"/></calcChain>");
  QByteArray& types = b.part("[Content_Types].xml");
  // Adds the new entries by replacing the closing tag, which relies on its occurring once. The vml
  // drawing needs no entry, as its extension has a default.
  types.replace("</Types>",
                "<Override PartName=\"/xl/drawings/drawing1.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
                "<Override PartName=\"/xl/charts/chart1.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>"
                "<Override PartName=\"/xl/tables/table1.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml\"/>"
                "<Override PartName=\"/xl/comments1.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/>"
                "<Override PartName=\"/xl/threadedComments/threadedComment1.xml\" "
                "ContentType=\"application/vnd.ms-excel.threadedcomments+xml\"/>"
                "<Override PartName=\"/xl/pivotCache/pivotCacheDefinition1.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml\"/>"
                "<Override PartName=\"/xl/calcChain.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
  // rId90 lies well above the five ids that book() gives out for three sheets and two further
  // parts, so it cannot clash with them.
  b.part("xl/_rels/workbook.xml.rels")
      .replace("</Relationships>",
               "<Relationship Id=\"rId90\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain\" "
               "Target=\"calcChain.xml\"/></Relationships>");
  // The dxfs go in after the cell formats, as the schema orders them. They supply the yellow fill
  // that the conditional format on C2:C11 refers to as number 0.
  b.part("xl/styles.xml")
      .replace("</styleSheet>",
               "<dxfs count=\"1\"><dxf><fill><patternFill><bgColor "
               "rgb=\"FFFFFF00\"/></patternFill></fill></dxf></dxfs></styleSheet>");
  return b.zip();
}

}  // namespace xfx
