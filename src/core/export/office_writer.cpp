/*
 * Builds Word, PowerPoint and Excel files from one OfficeDocument, which the fromJson functions
 * fill from loosely typed JSON. The DOCX and PPTX paths assemble XML strings from small helpers,
 * turn them into named UTF-8 parts and hand these to zipParts; the XLSX path writes through
 * libxlsxwriter into a private folder and reads the file back. Raw text is escaped at the run
 * level (wRun, aRun), so the helpers above that level take finished XML and must not escape it
 * again. Style ids, relationship ids, shape ids and part names are repeated between parts and have
 * to agree.
 */
#include "core/export/office_writer.h"

#include "core/export/office_tools.h"
#include "core/export/private_workbook.h"
#include "core/utils/json.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QLocale>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <stdexcept>

namespace {

// Office compares these namespace names character by character and does not fetch them; a changed
// letter makes a part unreadable.
const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kA = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString kR = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kP = QStringLiteral("http://schemas.openxmlformats.org/presentationml/2006/main");
// Ends in a slash because rels() appends the short type, such as "styles" or "slide".
const QString kRelTypes = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString kPkgRels = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kTypes = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");

QString decl() { return QString::fromLatin1(office::kXmlDeclaration); }
QString officeNum(long long v) { return QString::number(v); }
QString esc(const QString& s) { return xmlText(s); }

// Begins with a space so that it can follow an element name directly, as in "<p:sld%1>".
QString pptNs() { return QStringLiteral(" xmlns:a=\"%1\" xmlns:r=\"%2\" xmlns:p=\"%3\"").arg(kA, kR, kP); }

// The group properties that must open a shape tree, with no shapes of their own. They take shape
// id 1, so the shapes on a slide use others: 2 for the title, 3 for the subtitle or body, 4 for
// the table and 9 for the band.
QString groupHeader() {
  return QStringLiteral(
      "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>"
      "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/>"
      "</a:xfrm></p:grpSpPr>");
}

// The two defaults cover relationship files and plain XML by extension; a part with a type of its
// own needs an override as well. `overrides` holds finished elements from override(), so they go
// in as they are.
QString typesXml(const QStringList& overrides) {
  QString out = decl() + QStringLiteral("<Types xmlns=\"%1\">").arg(kTypes) +
                QStringLiteral(
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
                    "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>");
  for (const QString& o : overrides) out += o;
  return out + QStringLiteral("</Types>");
}
// `part` begins with a slash here, "/word/document.xml", while the same part is named without one
// in the archive. `type` is only the tail after "officedocument.".
QString override(const QString& part, const QString& type) {
  return QStringLiteral("<Override PartName=\"%1\" ContentType=\"application/vnd.openxmlformats-officedocument.%2\"/>")
      .arg(part, type);
}

PackageParts toParts(const std::vector<std::pair<QString, QString>>& parts) {
  PackageParts out;
  for (const auto& [name, text] : parts) out.emplace_back(name, text.toUtf8());
  return out;
}

// ---- Word

QString wRun(const QString& text, bool bold, const QString& color = {}) {
  const bool rtl = isRtl(text);
  // The schema fixes the order of run properties: bold, colour, then direction. A new property has
  // to go in at its place in that sequence, not simply at the end.
  QString props;
  if (bold) props += QStringLiteral("<w:b/>");
  if (!color.isEmpty()) props += QStringLiteral("<w:color w:val=\"%1\"/>").arg(color);
  if (rtl) props += QStringLiteral("<w:rtl/>");
  QString out = QStringLiteral("<w:r>");
  if (!props.isEmpty()) out += QStringLiteral("<w:rPr>") + props + QStringLiteral("</w:rPr>");
  // Without xml:space="preserve" Word drops blanks at the start and end of a run. The text is
  // escaped here, so callers pass it raw.
  return out + QStringLiteral("<w:t xml:space=\"preserve\">") + esc(text) + QStringLiteral("</w:t></w:r>");
}

QString wParagraph(const QString& text, bool bold = false, const QString& color = {}, const QString& style = {}) {
  // One right-to-left character anywhere in the text turns the direction of the whole paragraph,
  // and wRun applies the same test to the run.
  const bool rtl = isRtl(text);
  QString out = QStringLiteral("<w:p>");
  if (!style.isEmpty() || rtl) {
    out += QStringLiteral("<w:pPr>");
    // The style has to come before the direction in w:pPr.
    if (!style.isEmpty()) out += QStringLiteral("<w:pStyle w:val=\"%1\"/>").arg(style);
    if (rtl) out += QStringLiteral("<w:bidi/>");
    out += QStringLiteral("</w:pPr>");
  }
  return out + wRun(text, bold, color) + QStringLiteral("</w:p>");
}

// The widest row, headers included, sets the number of columns, and shorter rows are filled with
// empty cells so that the rows match the grid. Two headers over a row of three cells give three
// columns and a blank third header. A table without cells gives no XML at all.
QString wTable(const OfficeTable& t) {
  const int cols = t.columns();
  if (cols < 1) return {};
  auto cell = [](const QString& text, bool header) {
    QString out = QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/>");
    if (header) out += QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"14365E\"/>");
    out += QStringLiteral("</w:tcPr>");
    out += header ? wParagraph(text, true, QStringLiteral("FFFFFF")) : wParagraph(text);
    return out + QStringLiteral("</w:tc>");
  };
  auto row = [&](const QStringList& texts, bool header) {
    QString out = QStringLiteral("<w:tr>");
    // Marks the row as a heading that Word repeats at the top of each page the table runs on to.
    if (header) out += QStringLiteral("<w:trPr><w:tblHeader/></w:trPr>");
    for (int i = 0; i < cols; ++i) out += cell(i < texts.size() ? texts[i] : QString(), header);
    return out + QStringLiteral("</w:tr>");
  };
  // A width of type "pct" counts fiftieths of a percent, so 5000 is the full text width.
  QString out = QStringLiteral(
      "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr><w:tblGrid>");
  for (int i = 0; i < cols; ++i) out += QStringLiteral("<w:gridCol/>");
  out += QStringLiteral("</w:tblGrid>");
  if (!t.headers.isEmpty()) out += row(t.headers, true);
  for (const QStringList& r : t.rows) out += row(r, false);
  // The empty paragraph separates this table from whatever follows; Word joins two tables that
  // touch into one.
  return out + QStringLiteral("</w:tbl><w:p/>");
}

// A section is written as heading, paragraphs, bullets, table, whatever order its JSON had. The
// style names passed here have to exist as style ids in docxStylesXml, or Word falls back to the
// Normal look.
QString docxDocument(const OfficeDocument& d) {
  QString body = wParagraph(d.title, false, {}, QStringLiteral("Title"));
  if (d.subtitle) body += wParagraph(*d.subtitle, false, {}, QStringLiteral("Subtitle"));
  for (const OfficeSection& s : d.sections) {
    if (s.heading) body += wParagraph(*s.heading, false, {}, QStringLiteral("Heading1"));
    for (const QString& p : s.paragraphs) body += wParagraph(p);
    for (const QString& b : s.bullets)
      body += wParagraph(isRtl(b) ? b + QStringLiteral(" \u2022") : QStringLiteral("\u2022 ") + b);
    if (s.table) body += wTable(*s.table);
  }
  // Page settings for the whole document must be the last child of the body. The sizes are in
  // twentieths of a point: 11906 by 16838 is A4, and 1134 is a margin of 2 cm.
  body += QStringLiteral(
      "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" "
      "w:left=\"1134\" w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/></w:sectPr>");
  return decl() + QStringLiteral("<w:document xmlns:w=\"%1\"><w:body>").arg(kW) + body +
         QStringLiteral("</w:body></w:document>");
}

// ---- PowerPoint

QString aRun(const QString& text, bool bold, const QString& color, int size) {
  // The one arg() call with five values fills the places in a single pass, so a text that itself
  // holds "%1" is left alone. Chained calls would replace it. `size` is in hundredths of a point:
  // 1200 is 12 pt.
  return QStringLiteral(
             "<a:r><a:rPr lang=\"%1\" sz=\"%2\"%3 dirty=\"0\"><a:solidFill><a:srgbClr val=\"%4\"/>"
             "</a:solidFill></a:rPr><a:t>%5</a:t></a:r>")
      .arg(isRtl(text) ? QStringLiteral("ar-SA") : QStringLiteral("en-US"), officeNum(size),
           bold ? QStringLiteral(" b=\"1\"") : QString(), color, esc(text));
}

QString aPara(const QString& text, int size, bool bold = false, bool bullet = false,
              const QString& color = QStringLiteral("262626")) {
  const bool rtl = isRtl(text);
  const QString dir = QStringLiteral("algn=\"%1\" rtl=\"%2\"").arg(rtl ? "r" : "l", rtl ? "1" : "0");
  QString out = QStringLiteral("<a:p>");
  // The negative indent pulls the bullet back by as much as the left margin pushes the text in, so
  // wrapped lines align with the first word. Other paragraphs state a:buNone, so that no inherited
  // bullet shows.
  if (bullet)
    out += QStringLiteral(
               "<a:pPr marL=\"342900\" indent=\"-342900\" %1><a:buFont typeface=\"Arial\"/>"
               "<a:buChar char=\"&#8226;\"/></a:pPr>")
               .arg(dir);
  else out += QStringLiteral("<a:pPr %1><a:buNone/></a:pPr>").arg(dir);
  return out + aRun(text, bold, color, size) + QStringLiteral("</a:p>");
}

QString band() {
  return QStringLiteral(
      "<p:sp><p:nvSpPr><p:cNvPr id=\"9\" name=\"Band\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>"
      "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"12192000\" cy=\"91440\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
      "</a:prstGeom><a:solidFill><a:srgbClr val=\"14365E\"/></a:solidFill><a:ln><a:noFill/></a:ln></p:spPr></p:sp>");
}

// Positions are in EMU, 914400 to the inch. The left edge is fixed at 609600, and the usual width
// of 10972800 leaves the same margin on the right of a 12192000 slide. `paras` is finished XML
// with at least one paragraph, which a text body requires; `name` goes into an attribute
// unescaped, so it has to be plain text.
QString textBox(int id, const QString& name, long long top, long long width, long long height, const QString& paras) {
  return QStringLiteral(
             "<p:sp><p:nvSpPr><p:cNvPr id=\"%1\" name=\"%2\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>"
             "<a:xfrm><a:off x=\"609600\" y=\"%3\"/><a:ext cx=\"%4\" cy=\"%5\"/></a:xfrm><a:prstGeom prst=\"rect\">"
             "<a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody><a:bodyPr wrap=\"square\" rtlCol=\"0\">"
             "<a:normAutofit/></a:bodyPr><a:lstStyle/>")
             .arg(officeNum(id), name, officeNum(top), officeNum(width), officeNum(height)) +
         paras + QStringLiteral("</p:txBody></p:sp>");
}

// At most this many columns share a slide; a wider table goes on over further slides.
constexpr int kSlideColumns = 8;

QString pptTable(const OfficeTable& t) {
  // The lower bound keeps the division below from meeting zero. The upper bound would cut off
  // columns past the eighth, so pptSlides splits wider tables before they come here.
  const int cols = std::clamp(t.columns(), 1, kSlideColumns);
  // Integer division can lose a few units: 7 columns get 1567542 each, 10972794 together. The
  // frame below uses width * cols, so that it matches the sum of the grid.
  const long long width = 10972800 / cols;
  auto border = [](const char* side) {
    return QStringLiteral("<a:%1 w=\"6350\"><a:solidFill><a:srgbClr val=\"BFBFBF\"/></a:solidFill></a:%1>")
        .arg(QLatin1String(side));
  };
  auto row = [&](const QStringList& texts, bool header) {
    QString out = QStringLiteral("<a:tr h=\"370840\">");
    for (int i = 0; i < cols; ++i) {
      const QString text = i < texts.size() ? texts[i] : QString();
      // In a:tcPr the four borders have to come before the fill, in the order left, right, top,
      // bottom.
      out += QStringLiteral("<a:tc><a:txBody><a:bodyPr/><a:lstStyle/>") +
             aPara(text, 1200, header, false, header ? QStringLiteral("FFFFFF") : QStringLiteral("262626")) +
             QStringLiteral("</a:txBody><a:tcPr>") + border("lnL") + border("lnR") + border("lnT") + border("lnB");
      if (header) out += QStringLiteral("<a:solidFill><a:srgbClr val=\"14365E\"/></a:solidFill>");
      out += QStringLiteral("</a:tcPr></a:tc>");
    }
    return out + QStringLiteral("</a:tr>");
  };
  QString rows;
  // Counts header and body rows for the height of the frame. A header and ten rows make 11 *
  // 370840 = 4079240, which from the top at 1371600 ends at 5450840, still inside a slide 6858000
  // high.
  int count = 0;
  if (!t.headers.isEmpty()) {
    rows += row(t.headers, true);
    ++count;
  }
  for (const QStringList& r : t.rows) {
    rows += row(r, false);
    ++count;
  }
  QString grid;
  for (int i = 0; i < cols; ++i) grid += QStringLiteral("<a:gridCol w=\"%1\"/>").arg(officeNum(width));
  return QStringLiteral(
             "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Table\"/><p:cNvGraphicFramePr>"
             "<a:graphicFrameLocks noGrp=\"1\"/></p:cNvGraphicFramePr><p:nvPr/></p:nvGraphicFramePr><p:xfrm>"
             "<a:off x=\"609600\" y=\"1371600\"/><a:ext cx=\"%1\" cy=\"%2\"/></p:xfrm><a:graphic><a:graphicData "
             "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblPr firstRow=\"1\" "
             "bandRow=\"1\"/><a:tblGrid>")
             .arg(officeNum(width * cols), officeNum(370840LL * count)) +
         grid + QStringLiteral("</a:tblGrid>") + rows +
         QStringLiteral("</a:tbl></a:graphicData></a:graphic></p:graphicFrame>");
}

// The box ends at 304800 + 914400 = 1219200, above the 1371600 where the body text and the table
// begin. A taller title box has to move both.
QString titleBox(const QString& title) {
  return textBox(2, QStringLiteral("Title"), 304800, 10972800, 914400,
                 aPara(title, 3200, true, false, QStringLiteral("14365E")));
}

// The first slide holds title and subtitle. Each section then gives its text slides followed by
// its table slides, all under the section's heading.
QStringList pptSlides(const OfficeDocument& d) {
  QStringList slides;
  QString first = band() + textBox(2, QStringLiteral("Title"), 2286000, 10972800, 1371600,
                                   aPara(d.title, 4400, true, false, QStringLiteral("14365E")));
  if (d.subtitle)
    first += textBox(3, QStringLiteral("Subtitle"), 3733800, 10972800, 914400,
                     aPara(*d.subtitle, 2000, false, false, QStringLiteral("595959")));
  slides << office::pptxSlide(first);
  for (const OfficeSection& s : d.sections) {
    // A section without a heading repeats the document's title on its slides.
    const QString title = s.heading.value_or(d.title);
    QStringList paras;
    for (const QString& p : s.paragraphs) paras << aPara(p, 2000);
    for (const QString& b : s.bullets) paras << aPara(b, 2000, false, true);
    // Paragraphs and bullets share one list and are cut every eight entries, whatever their
    // length: 20 entries fill slides of 8, 8 and 4. Without entries the loop makes no slide.
    for (qsizetype at = 0; at < paras.size(); at += 8)
      slides << office::pptxSlide(
          band() + titleBox(title) +
          textBox(3, QStringLiteral("Body"), 1371600, 10972800, 4876800, paras.mid(at, 8).join(QString())));
    const bool table = s.table && s.table->columns() >= 1;
    if (table) {
      // A table wider than a slide is cut into column groups, each slide keeping the first
      // column so that its rows can still be told apart; no column is left out.
      const int columns = s.table->columns();
      // Each group lists the source columns shown on one run of slides. Up to eight columns form a
      // single group. Ten columns give {0, 1 to 7} and {0, 8, 9}.
      std::vector<std::vector<int>> groups;
      if (columns <= kSlideColumns) {
        groups.emplace_back();
        for (int c = 0; c < columns; ++c) groups.back().push_back(c);
      } else {
        // Steps by seven, since column 0 takes one of the eight places in each group. Starting at
        // 1 keeps it from appearing twice.
        for (int c = 1; c < columns; c += kSlideColumns - 1) {
          groups.push_back({0});
          for (int k = c; k < std::min(columns, c + kSlideColumns - 1); ++k) groups.back().push_back(k);
        }
      }
      // A cell missing from a short row becomes an empty text instead of being skipped; otherwise
      // the cells after it would move under the wrong header.
      auto pick = [](const QStringList& cells, const std::vector<int>& group) {
        QStringList out;
        for (const int c : group) out << (c < cells.size() ? cells[c] : QString());
        return out;
      };
      const auto& rows = s.table->rows;
      for (const std::vector<int>& group : groups) {
        // Rows are cut by ten and the headers repeated on each slice, so 23 rows give slides of
        // 10, 10 and 3. All rows of one column group come before the next group. The test sits at
        // the end so that a table of headers alone still gets its slide.
        size_t at = 0;
        do {
          OfficeTable slice;
          if (!s.table->headers.isEmpty()) slice.headers = pick(s.table->headers, group);
          for (size_t i = at; i < rows.size() && i < at + 10; ++i) slice.rows.push_back(pick(rows[i], group));
          slides << office::pptxSlide(band() + titleBox(title) + pptTable(slice));
          at += 10;
        } while (at < rows.size());
      }
    }
    // A section of a heading alone still has its slide, as it has its line in Word.
    if (paras.isEmpty() && !table && s.heading) slides << office::pptxSlide(band() + titleBox(title));
  }
  return slides;
}

// ---- Excel

// A number only when it is plainly one and reads back as itself: an optional minus sign,
// digits without leading zeros (a code like 007 keeps them) and an optional fraction, at most
// 15 significant digits (the precision a workbook keeps). Exponents ("1e5"), a leading plus,
// a bare point and thousands separators stay text: a text typed as such is not re-read.
std::optional<double> workbookNumber(const QString& raw) {
  // Compiled once and shared by later calls. Without the Unicode option \d takes only the digits 0
  // to 9, so Arabic-Indic digits stay text.
  static const QRegularExpression shape(QStringLiteral("^-?(\\d+)(?:\\.(\\d+))?$"));
  const QString t = raw.trimmed();
  const auto m = shape.match(t);
  if (!m.hasMatch()) return std::nullopt;
  const QString whole = m.captured(1);
  QString fraction = m.captured(2);
  // A single zero is allowed, so "0" and "0.5" pass while "007" and "00.5" stay text.
  if (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) return std::nullopt;
  QString digits = whole + fraction;
  while (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  // Drops the zeros at the end of the fraction from both strings in step, and stops once the
  // fraction is used up. "100.00" goes from 10000 to 100 and counts three digits; "0.50" has
  // already lost its leading zero and counts one.
  while (digits.endsWith(QLatin1Char('0')) && !fraction.isEmpty()) {
    digits.chop(1);
    fraction.chop(1);
  }
  // Trailing zeros of a whole number count: 1000000000000000000 is past the precision.
  if (digits.size() > 15) return std::nullopt;
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The base class is constructed first, so its folder and workbook can be tested in the constructor
// here. If either check throws, the base is destroyed again as usual.
struct WorkbookFile : PrivateWorkbook {
  WorkbookFile() {
    if (!dir.isValid()) throw std::runtime_error("no private folder for the workbook");
    if (!wb) throw std::runtime_error("the workbook could not be started");
  }
  lxw_worksheet* sheet(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    // Asks libxlsxwriter before adding, so a name it does not accept ends in an exception.
    // freeSheetName prepares names with this check in mind.
    if (workbook_validate_sheet_name(wb, utf8.constData()) != LXW_NO_ERROR)
      throw std::runtime_error("a sheet name was refused");
    lxw_worksheet* ws = workbook_add_worksheet(wb, utf8.constData());
    if (!ws) throw std::runtime_error("a sheet could not be added");
    return ws;
  }
  // libxlsxwriter writes the file when the workbook is closed, so closing has to come before
  // reading. No sheet may be written to after this call.
  QByteArray finish() {
    const lxw_error e = close();
    if (e != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(e));
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("the workbook was not written");
    return f.readAll();
  }
};

}  // namespace

// ---- the record

int OfficeTable::columns() const {
  // The widest of the headers and the rows. Zero means there is nothing to draw, and the writers
  // test for it before they make a table.
  int n = static_cast<int>(headers.size());
  for (const QStringList& r : rows) n = std::max(n, static_cast<int>(r.size()));
  return n;
}

// Filters without escaping, for text given to libxlsxwriter, which escapes markup itself. With
// xmlText an ampersand would show in the cell as "&amp;".
QString office::xmlChars(const QString& text) {
  QString out;
  out.reserve(text.size());
  forEachXmlChar(text, [&out](QChar c) { out += c; });
  return out;
}

// Gives a scalar as the text a reader expects. Null becomes empty, strings are trimmed, and a list
// or object comes out as its JSON source instead of being lost.
QString office::jsonText(const Json& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return QString::fromStdString(v.get<std::string>()).trimmed();
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.is_number_integer()) return QString::number(v.get<long long>());
  if (v.is_number_unsigned()) return QString::number(v.get<unsigned long long>());
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Keeps the sign of a fractional type on whole values: 5.0 gives "5.0", not "5". The limit of
    // 1e15 keeps the cast in range and leaves larger values to the general form below.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
      return QString::number(static_cast<long long>(d)) + ".0";
    // The fewest digits that read back as the same double: 0.1 gives "0.1", without a tail of
    // rounding digits.
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
  }
  return QString::fromStdString(v.dump()).trimmed();
}

// Entries that come out empty, such as null or blank strings, are left out, so positions in the
// result can differ from those in the list. A value that is not a list gives an empty result.
QStringList office::jsonTexts(const Json& v) {
  QStringList out;
  if (!v.is_array()) return out;
  for (const Json& e : v) {
    const QString t = jsonText(e);
    if (!t.isEmpty()) out << t;
  }
  return out;
}

OfficeTable OfficeTable::fromJson(const Json& j) {
  OfficeTable t;
  if (!j.is_object()) return t;
  if (j.contains("headers")) t.headers = office::jsonTexts(j["headers"]);
  if (j.contains("rows")) {
    const Json& rows = j["rows"];
    // Null counts as no rows, but another type, such as a string, is an error: ignoring it would
    // lose the table's content without notice. Inside the list, an entry that is not itself a list
    // is skipped.
    if (!rows.is_null() && !rows.is_array()) throw std::invalid_argument("the table's rows are not a list");
    if (rows.is_array())
      for (const Json& r : rows) {
        if (!r.is_array()) continue;
        QStringList row;
        // Uses jsonText and not jsonTexts because an empty cell has to keep its place; dropping it
        // would shift the rest of the row to the left.
        for (const Json& c : r) row << office::jsonText(c);
        t.rows.push_back(row);
      }
  }
  return t;
}

// A heading that is blank after trimming stays unset. The writers test for its presence, so it
// makes no empty heading line in Word and no slide of its own.
OfficeSection OfficeSection::fromJson(const Json& j) {
  OfficeSection s;
  if (!j.is_object()) return s;
  if (j.contains("heading")) {
    const QString h = office::jsonText(j["heading"]);
    if (!h.isEmpty()) s.heading = h;
  }
  if (j.contains("paragraphs")) s.paragraphs = office::jsonTexts(j["paragraphs"]);
  if (j.contains("bullets")) s.bullets = office::jsonTexts(j["bullets"]);
  if (j.contains("table") && j["table"].is_object()) s.table = OfficeTable::fromJson(j["table"]);
  return s;
}

// A value that is not an object gives the default document, and a blank title leaves the default
// title in place. Sections of the wrong type throw, as table rows do, while single entries that
// are not objects are skipped.
OfficeDocument OfficeDocument::fromJson(const Json& j) {
  OfficeDocument d;
  if (!j.is_object()) return d;
  if (j.contains("title")) {
    const QString t = office::jsonText(j["title"]);
    if (!t.isEmpty()) d.title = t;
  }
  if (j.contains("subtitle")) {
    const QString t = office::jsonText(j["subtitle"]);
    if (!t.isEmpty()) d.subtitle = t;
  }
  if (j.contains("sections")) {
    const Json& s = j["sections"];
    if (!s.is_null() && !s.is_array()) throw std::invalid_argument("the sections are not a list");
    if (s.is_array())
      for (const Json& e : s)
        if (e.is_object()) d.sections.push_back(OfficeSection::fromJson(e));
  }
  return d;
}

// ---- package helpers

QString office::docxStylesXml() {
  auto border = [](const char* side) {
    return QStringLiteral("<w:%1 w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"BFBFBF\"/>")
        .arg(QLatin1String(side));
  };
  // Font sizes are in half points: 22 is 11 pt for normal text, 30 is 15 pt for headings and 48 is
  // 24 pt for the title. The style ids here are the ones docxDocument and wTable refer to, so a
  // renamed id has to change in both places.
  return decl() + QStringLiteral("<w:styles xmlns:w=\"%1\">").arg(kW) +
         QStringLiteral(
             "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Arial\"/>"
             "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing "
             "w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
             "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
             "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/>"
             "<w:pPr><w:spacing w:after=\"240\"/></w:pPr><w:rPr><w:b/><w:color w:val=\"14365E\"/><w:sz w:val=\"48\"/>"
             "<w:szCs w:val=\"48\"/></w:rPr></w:style>"
             "<w:style w:type=\"paragraph\" w:styleId=\"Subtitle\"><w:name w:val=\"Subtitle\"/><w:basedOn "
             "w:val=\"Normal\"/><w:rPr><w:color w:val=\"595959\"/><w:sz w:val=\"26\"/><w:szCs w:val=\"26\"/></w:rPr>"
             "</w:style>"
             "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn "
             "w:val=\"Normal\"/><w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl "
             "w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:color w:val=\"14365E\"/><w:sz w:val=\"30\"/><w:szCs w:val=\"30\"/>"
             "</w:rPr></w:style>"
             "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table "
             "Grid\"/><w:tblPr><w:tblBorders>") +
         border("top") + border("left") + border("bottom") + border("right") + border("insideH") + border("insideV") +
         QStringLiteral(
             "</w:tblBorders><w:tblCellMar><w:left w:w=\"80\" w:type=\"dxa\"/><w:right w:w=\"80\" "
             "w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style></w:styles>");
}

// Ids follow the position in the list, starting with rId1. Callers that write an id elsewhere rely
// on that order, so a new pair belongs at the end or those references have to move too. Targets
// are not escaped.
QString office::rels(const std::vector<std::pair<QString, QString>>& pairs) {
  QString out = decl() + QStringLiteral("<Relationships xmlns=\"%1\">").arg(kPkgRels);
  int i = 1;
  for (const auto& [type, target] : pairs)
    out += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2%3\" Target=\"%4\"/>")
               .arg(officeNum(i++), kRelTypes, type, target);
  return out + QStringLiteral("</Relationships>");
}

QByteArray office::packageDocx(const QString& documentXml) { return packageDocxUtf8(documentXml.toUtf8()); }

// Takes the document as finished bytes, so a large one is not turned into a QString and back.
// Relationship targets are relative to the folder of the part that owns them: "styles.xml" beside
// word/document.xml means word/styles.xml.
QByteArray office::packageDocxUtf8(const QByteArray& documentXml) {
  PackageParts parts = toParts({
      {QStringLiteral("[Content_Types].xml"),
       typesXml({override(QStringLiteral("/word/document.xml"), QStringLiteral("wordprocessingml.document.main+xml")),
                 override(QStringLiteral("/word/styles.xml"), QStringLiteral("wordprocessingml.styles+xml"))})},
      {QStringLiteral("_rels/.rels"), rels({{QStringLiteral("officeDocument"), QStringLiteral("word/document.xml")}})},
      {QStringLiteral("word/_rels/document.xml.rels"),
       rels({{QStringLiteral("styles"), QStringLiteral("styles.xml")}})},
  });
  parts.emplace_back(QStringLiteral("word/document.xml"), documentXml);
  parts.emplace_back(QStringLiteral("word/styles.xml"), docxStylesXml().toUtf8());
  return zipParts(parts);
}

// arg() works on the opening literal alone, before the shapes are appended. Applied to the whole
// string, it would also replace a "%1" in a slide's own text.
QString office::pptxSlide(const QString& shapes) {
  return decl() + QStringLiteral("<p:sld%1><p:cSld><p:spTree>").arg(pptNs()) + groupHeader() + shapes +
         QStringLiteral("</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>");
}

// The byte form of pptxSlide, wrapping shapes that are already UTF-8. The constant head and tail
// are made once and kept, so a long deck does not rebuild them. They have to match the text in
// pptxSlide.
QByteArray office::pptxSlideUtf8(const QByteArray& shapes) {
  static const QByteArray head =
      (decl() + QStringLiteral("<p:sld%1><p:cSld><p:spTree>").arg(pptNs()) + groupHeader()).toUtf8();
  static const QByteArray tail = "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
  QByteArray out;
  out.reserve(head.size() + shapes.size() + tail.size());
  return out.append(head).append(shapes).append(tail);
}

QByteArray office::packagePptx(const QStringList& slides) {
  std::vector<QByteArray> parts;
  parts.reserve(static_cast<size_t>(slides.size()));
  for (const QString& s : slides) parts.push_back(s.toUtf8());
  return packagePptxUtf8(parts);
}

QByteArray office::packagePptxUtf8(const std::vector<QByteArray>& slides) {
  const int slideCount = static_cast<int>(slides.size());
  // A slide has to appear in three places: as an override here, as a relationship together with an
  // id in the presentation, and as a part in the archive. The loops below use the same i + 1
  // numbering for the part name in each.
  QStringList overrides{
      override(QStringLiteral("/ppt/presentation.xml"), QStringLiteral("presentationml.presentation.main+xml")),
      override(QStringLiteral("/ppt/slideMasters/slideMaster1.xml"), QStringLiteral("presentationml.slideMaster+xml")),
      override(QStringLiteral("/ppt/slideLayouts/slideLayout1.xml"), QStringLiteral("presentationml.slideLayout+xml")),
      override(QStringLiteral("/ppt/theme/theme1.xml"), QStringLiteral("theme+xml"))};
  QString ids;
  std::vector<std::pair<QString, QString>> presRels{
      {QStringLiteral("slideMaster"), QStringLiteral("slideMasters/slideMaster1.xml")},
      {QStringLiteral("theme"), QStringLiteral("theme/theme1.xml")}};
  for (int i = 0; i < slideCount; ++i) {
    overrides << override(QStringLiteral("/ppt/slides/slide%1.xml").arg(i + 1),
                          QStringLiteral("presentationml.slide+xml"));
    // Slide ids start at 256, the lowest value the format accepts. The master and the theme take
    // rId1 and rId2, so the first slide is rId3; another entry put before the slides in presRels
    // has to raise this offset. With no slides the list is left out altogether.
    ids += QStringLiteral("<p:sldId id=\"%1\" r:id=\"rId%2\"/>").arg(officeNum(256 + i), officeNum(i + 3));
    presRels.emplace_back(QStringLiteral("slide"), QStringLiteral("slides/slide%1.xml").arg(i + 1));
  }
  const QString presentation =
      decl() +
      QStringLiteral(
          "<p:presentation%1 saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId "
          "id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>")
          .arg(pptNs()) +
      (ids.isEmpty() ? QString() : QStringLiteral("<p:sldIdLst>") + ids + QStringLiteral("</p:sldIdLst>")) +
      QStringLiteral(
          "<p:sldSz cx=\"12192000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>");
  // The master draws only a background, because the slides carry their own shapes. It still has to
  // exist, as it maps the colour names to the theme and lists the layout. That layout's rId1 is
  // the first pair in the master's relationships below.
  const QString master =
      decl() +
      QStringLiteral(
          "<p:sldMaster%1><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef>"
          "</p:bg><p:spTree>")
          .arg(pptNs()) +
      groupHeader() +
      QStringLiteral(
          "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
          "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
          "hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
          "</p:sldLayoutIdLst><p:txStyles><p:titleStyle/><p:bodyStyle/><p:otherStyle/></p:txStyles></p:sldMaster>");
  // A single blank layout, which the slides refer to through their relationships. It has no
  // placeholders, so nothing but the shapes of the slide shows.
  const QString layout =
      decl() +
      QStringLiteral("<p:sldLayout%1 type=\"blank\" preserve=\"1\"><p:cSld name=\"Blank\"><p:spTree>").arg(pptNs()) +
      groupHeader() +
      QStringLiteral("</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>");
  auto clr = [](const char* name, const char* rgb) {
    return QStringLiteral("<a:%1><a:srgbClr val=\"%2\"/></a:%1>").arg(QLatin1String(name), QLatin1String(rgb));
  };
  const QString fonts =
      QStringLiteral("<a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"Arial\"/>");
  // The fill that takes the colour of whatever uses the style. It is repeated three times below
  // because a theme's fill, line, effect and background lists each need at least three entries.
  const QString phFill = QStringLiteral("<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>");
  auto line = [&](int w) { return QStringLiteral("<a:ln w=\"%1\">").arg(w) + phFill + QStringLiteral("</a:ln>"); };
  const QString effect = QStringLiteral("<a:effectStyle><a:effectLst/></a:effectStyle>");
  const QString theme =
      decl() +
      QStringLiteral("<a:theme xmlns:a=\"%1\" name=\"Kestrove\"><a:themeElements><a:clrScheme name=\"Kestrove\">")
          .arg(kA) +
      clr("dk1", "000000") + clr("lt1", "FFFFFF") + clr("dk2", "14365E") + clr("lt2", "EEF2F7") +
      clr("accent1", "14365E") + clr("accent2", "E8772E") + clr("accent3", "2E7D32") + clr("accent4", "6A1B9A") +
      clr("accent5", "00838F") + clr("accent6", "C62828") + clr("hlink", "1565C0") + clr("folHlink", "6A1B9A") +
      QStringLiteral("</a:clrScheme><a:fontScheme name=\"Kestrove\"><a:majorFont>") + fonts +
      QStringLiteral("</a:majorFont><a:minorFont>") + fonts +
      QStringLiteral("</a:minorFont></a:fontScheme><a:fmtScheme name=\"Kestrove\"><a:fillStyleLst>") + phFill + phFill +
      phFill + QStringLiteral("</a:fillStyleLst><a:lnStyleLst>") + line(6350) + line(12700) + line(19050) +
      QStringLiteral("</a:lnStyleLst><a:effectStyleLst>") + effect + effect + effect +
      QStringLiteral("</a:effectStyleLst><a:bgFillStyleLst>") + phFill + phFill + phFill +
      QStringLiteral(
          "</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>");

  std::vector<std::pair<QString, QString>> parts{
      {QStringLiteral("[Content_Types].xml"), typesXml(overrides)},
      {QStringLiteral("_rels/.rels"),
       rels({{QStringLiteral("officeDocument"), QStringLiteral("ppt/presentation.xml")}})},
      {QStringLiteral("ppt/presentation.xml"), presentation},
      {QStringLiteral("ppt/_rels/presentation.xml.rels"), rels(presRels)},
      {QStringLiteral("ppt/slideMasters/slideMaster1.xml"), master},
      {QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
       rels({{QStringLiteral("slideLayout"), QStringLiteral("../slideLayouts/slideLayout1.xml")},
             {QStringLiteral("theme"), QStringLiteral("../theme/theme1.xml")}})},
      {QStringLiteral("ppt/slideLayouts/slideLayout1.xml"), layout},
      {QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
       rels({{QStringLiteral("slideMaster"), QStringLiteral("../slideMasters/slideMaster1.xml")}})},
      {QStringLiteral("ppt/theme/theme1.xml"), theme},
  };
  PackageParts packed = toParts(parts);
  // The same relationships serve the slides without change, since they all use the one layout.
  // They are encoded once, and the copies in the parts share the data.
  const QByteArray slideRels =
      rels({{QStringLiteral("slideLayout"), QStringLiteral("../slideLayouts/slideLayout1.xml")}}).toUtf8();
  for (int i = 0; i < slideCount; ++i) {
    packed.emplace_back(QStringLiteral("ppt/slides/slide%1.xml").arg(i + 1), slides[static_cast<size_t>(i)]);
    packed.emplace_back(QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(i + 1), slideRels);
  }
  return zipParts(packed);
}

// ---- writers

QByteArray buildDocx(const OfficeDocument& document) { return office::packageDocx(docxDocument(document)); }

QByteArray buildPptx(const OfficeDocument& document) { return office::packagePptx(pptSlides(document)); }

// Makes a name that Excel accepts and that is not yet in `used`, then records it there, so calls
// for one workbook have to share the list. A name left with no characters becomes `empty`.
QString freeSheetName(const QString& wanted, QStringList& used, int cut, const QString& empty) {
  static const QRegularExpression forbidden(QStringLiteral("[\\\\/?*\\[\\]:]"));
  // Characters that Excel forbids become spaces instead of vanishing, so "Q1/Q2" reads "Q1 Q2".
  // Trimming comes after the replacement, because that can leave blanks at the ends.
  QString name = office::xmlChars(wanted).replace(forbidden, QStringLiteral(" ")).trimmed();
  // Excel refuses a name that starts or ends with an apostrophe.
  while (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\''))) {
    if (name.startsWith(QLatin1Char('\''))) name.remove(0, 1);
    if (name.endsWith(QLatin1Char('\''))) name.chop(1);
    name = name.trimmed();
  }
  if (name.isEmpty()) name = empty;
  if (name.size() > cut) name = name.left(cut);
  QString chosen = name;
  // Names are compared in lower case because Excel treats "Sales" and "SALES" as the same sheet;
  // "History" is reserved by Excel. A second "Sales" becomes "Sales 2", a third "Sales 3". The
  // number is added after the cut, so `cut` has to leave room for it within Excel's 31 characters.
  for (int i = 2; used.contains(chosen.toLower()) || chosen.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0;
       ++i)
    chosen = name + QStringLiteral(" ") + QString::number(i);
  used << chosen.toLower();
  return chosen;
}

QByteArray buildXlsx(const OfficeDocument& document) {
  // Text from the sections is gathered first, because whether there is any decides if the workbook
  // gets a text sheet. Tables are written afterwards, each on a sheet of its own.
  QStringList textRows;
  bool anyTable = false;
  for (const OfficeSection& s : document.sections) {
    if (s.heading) textRows << *s.heading;
    textRows << s.paragraphs;
    for (const QString& b : s.bullets) textRows << QStringLiteral("\u2022 ") + b;
    anyTable = anyTable || s.table.has_value();
  }
  WorkbookFile book;
  lxw_format* bold = workbook_add_format(book.wb);
  format_set_bold(bold);
  QStringList used;
  // Stays false when the sections hold neither text nor a table with columns, although some
  // section has a table. The workbook then gets the blank sheet at the end.
  bool named = false;
  // The text sheet is also made when no section has a table, so a document with just a title still
  // shows it. With tables and no text it is left out, and the first table opens the workbook.
  if (!textRows.isEmpty() || !anyTable) {
    lxw_worksheet* ws = book.sheet(freeSheetName(document.title, used));
    named = true;
    worksheet_write_string(ws, 0, 0, office::xmlChars(document.title).toUtf8().constData(), bold);
    lxw_row_t r = 1;
    for (const QString& t : textRows)
      worksheet_write_string(ws, r++, 0, office::xmlChars(t).toUtf8().constData(), nullptr);
  }
  for (const OfficeSection& s : document.sections) {
    if (!s.table || s.table->columns() < 1) continue;
    // The section's heading names the sheet, or "Table" when it has none. Two sections without a
    // heading give "Table" and "Table 2".
    lxw_worksheet* ws = book.sheet(freeSheetName(s.heading.value_or(QStringLiteral("Table")), used));
    named = true;
    lxw_row_t r = 0;
    if (!s.table->headers.isEmpty()) {
      for (int c = 0; c < s.table->headers.size(); ++c)
        worksheet_write_string(ws, r, static_cast<lxw_col_t>(c),
                               office::xmlChars(s.table->headers[c]).toUtf8().constData(), bold);
      ++r;
    }
    for (const QStringList& row : s.table->rows) {
      // An empty row takes no line in the sheet. A row of blank cells does, since `r` still moves
      // on after it.
      if (row.isEmpty()) continue;
      for (int c = 0; c < row.size(); ++c) {
        // Text that is plainly a number becomes a numeric cell, so it can be summed. The rest is
        // written as a string, so "=A1" stays visible text and is not taken as a formula. Empty
        // cells are not written at all.
        if (const auto v = workbookNumber(row[c]))
          worksheet_write_number(ws, r, static_cast<lxw_col_t>(c), *v, nullptr);
        else if (!row[c].isEmpty())
          worksheet_write_string(ws, r, static_cast<lxw_col_t>(c), office::xmlChars(row[c]).toUtf8().constData(),
                                 nullptr);
      }
      ++r;
    }
  }
  // A workbook needs a sheet: an empty one when nothing was written.
  if (!named) book.sheet(QStringLiteral("Sheet1"));
  return book.finish();
}
