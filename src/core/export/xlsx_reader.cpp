#include "core/export/xlsx_reader.h"

#include "core/export/delivery_gate.h"
#include "core/export/xml_names.h"
#include "core/files/office_archive.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

pugi::xml_document parse(const QByteArray& bytes) {
  pugi::xml_document doc;
  if (!doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default, pugi::encoding_utf8))
    throw std::runtime_error("malformed XML");
  return doc;
}

using xmlnames::child;
using xmlnames::is;
using xmlnames::local;
QString attr(const pugi::xml_node& n, const char* name) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
    if (std::strcmp(local(a.name()), name) == 0) return QString::fromUtf8(a.value());
  return {};
}
bool hasAttr(const pugi::xml_node& n, const char* name) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
    if (std::strcmp(local(a.name()), name) == 0) return true;
  return false;
}

// The text of a shared or inline string: its runs, without phonetic readings.
QString stringText(const pugi::xml_node& si) {
  QString out;
  for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
    if (is(c, "t")) out += QString::fromUtf8(c.child_value());
    else if (is(c, "r")) out += QString::fromUtf8(child(c, "t").child_value());
  }
  return out;
}

QString argb(const pugi::xml_node& color) {
  if (!color) return QStringLiteral("none");
  const QString rgb = attr(color, "rgb").toUpper();
  if (rgb.size() == 8) return rgb;
  if (rgb.size() == 6) return QStringLiteral("FF") + rgb;
  return QStringLiteral("none");
}

bool isDateFormat(const QString& code) {
  static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\."));
  QString bare = code;
  bare.remove(quoted);
  bare = bare.toLower();
  if (bare.contains(QLatin1String("general"))) return false;
  for (const QChar c : bare)
    if (c == QLatin1Char('y') || c == QLatin1Char('d') || c == QLatin1Char('h') || c == QLatin1Char('s') ||
        c == QLatin1Char('m'))
      return true;
  return false;
}

QString serialText(double serial) {
  const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  if (!std::isfinite(serial) || serial < -1e6 || serial > 3e6) return QString::number(serial, 'g', 15);
  const qint64 ms = static_cast<qint64>(std::llround(serial * 86400000.0));
  const QDateTime at = epoch.addMSecs(ms);
  if (std::fabs(serial - std::round(serial)) < 1e-9) return at.date().toString(Qt::ISODate);
  return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

struct Styles {
  std::vector<XlsxStyle> xfs;
  std::vector<bool> dates;
};

Styles readStyles(const pugi::xml_node& root) {
  Styles out;
  QHash<int, QString> formats;
  for (pugi::xml_node f = child(child(root, "numFmts"), "numFmt"); f; f = f.next_sibling())
    if (is(f, "numFmt")) formats.insert(attr(f, "numFmtId").toInt(), attr(f, "formatCode"));
  struct Font {
    bool bold = false;
    QString color = QStringLiteral("none");
  };
  std::vector<Font> fonts;
  for (pugi::xml_node f = child(child(root, "fonts"), "font"); f; f = f.next_sibling()) {
    if (!is(f, "font")) continue;
    Font font;
    const pugi::xml_node b = child(f, "b");
    const QString v = attr(b, "val");
    font.bold = b && v != QLatin1String("0") && v != QLatin1String("false");
    font.color = argb(child(f, "color"));
    fonts.push_back(font);
  }
  std::vector<QString> fills;
  for (pugi::xml_node f = child(child(root, "fills"), "fill"); f; f = f.next_sibling()) {
    if (!is(f, "fill")) continue;
    const pugi::xml_node pattern = child(f, "patternFill");
    const QString type = attr(pattern, "patternType");
    fills.push_back(pattern && type != QLatin1String("none") && !type.isEmpty() ? argb(child(pattern, "fgColor"))
                                                                                : QStringLiteral("none"));
  }
  for (pugi::xml_node x = child(child(root, "cellXfs"), "xf"); x; x = x.next_sibling()) {
    if (!is(x, "xf")) continue;
    XlsxStyle s;
    const int font = attr(x, "fontId").toInt();
    if (font >= 0 && font < static_cast<int>(fonts.size())) {
      s.bold = fonts[static_cast<size_t>(font)].bold;
      s.fontColor = fonts[static_cast<size_t>(font)].color;
    }
    const int fill = attr(x, "fillId").toInt();
    if (fill >= 0 && fill < static_cast<int>(fills.size())) s.fillColor = fills[static_cast<size_t>(fill)];
    s.horizontal = attr(child(x, "alignment"), "horizontal");
    const int id = attr(x, "numFmtId").toInt();
    s.numberFormat = formats.contains(id) ? formats.value(id) : XlsxReader::builtInFormat(id);
    const bool date =
        (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (formats.contains(id) && isDateFormat(s.numberFormat));
    out.xfs.push_back(s);
    out.dates.push_back(date);
  }
  return out;
}

}  // namespace

const XlsxCell* XlsxSheet::cell(int row, int column) const {
  const auto it = cells.find({row, column});
  return it == cells.end() ? nullptr : &it->second;
}

const XlsxStyle* XlsxBook::styleOf(const XlsxCell& cell) const {
  if (cell.style < 0 || cell.style >= static_cast<int>(styles.size())) return nullptr;
  return &styles[static_cast<size_t>(cell.style)];
}

QString XlsxReader::builtInFormat(int id) {
  // clang-format off
  static const QHash<int, QString> codes{
      {0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"},
      {11, "0.00E+00"}, {12, "# ?/?"}, {13, "# ?\?/?\?"}, {14, "mm-dd-yy"}, {15, "d-mmm-yy"}, {16, "d-mmm"},
      {17, "mmm-yy"}, {18, "h:mm AM/PM"}, {19, "h:mm:ss AM/PM"}, {20, "h:mm"}, {21, "h:mm:ss"},
      {22, "m/d/yy h:mm"}, {37, "#,##0 ;(#,##0)"}, {38, "#,##0 ;[Red](#,##0)"}, {39, "#,##0.00;(#,##0.00)"},
      {40, "#,##0.00;[Red](#,##0.00)"}, {45, "mm:ss"}, {46, "[h]:mm:ss"}, {47, "mmss.0"}, {48, "##0.0E+0"},
      {49, "@"}};
  // clang-format on
  return codes.value(id, QStringLiteral("General"));
}

bool XlsxReader::parseRef(const QString& ref, int& row, int& column) {
  int i = 0;
  long long col = 0;
  const int n = ref.size();
  while (i < n && ref[i] == QLatin1Char('$')) ++i;
  const int letters = i;
  while (i < n && ref[i].isLetter() && ref[i].unicode() < 128) {
    col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
    if (col > 1000000) return false;
    ++i;
  }
  if (i == letters) return false;
  if (i < n && ref[i] == QLatin1Char('$')) ++i;
  long long r = 0;
  const int digits = i;
  while (i < n && ref[i].isDigit()) {
    r = r * 10 + (ref[i].unicode() - '0');
    if (r > 100000000) return false;
    ++i;
  }
  if (i == digits || i != n || r < 1) return false;
  row = static_cast<int>(r - 1);
  column = static_cast<int>(col - 1);
  return true;
}

XlsxBook XlsxReader::read(const QByteArray& bytes) {
  OfficePackage zip(bytes);
  if (!zip.has(QStringLiteral("xl/workbook.xml"))) throw std::runtime_error("no workbook part");
  XlsxBook book;
  const auto wb = parse(zip.entry(QStringLiteral("xl/workbook.xml")));
  QHash<QString, QString> rels;
  if (auto r = zip.tryEntry(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
    const auto doc = parse(*r);
    for (pugi::xml_node rel = child(doc, "Relationships").first_child(); rel; rel = rel.next_sibling())
      if (is(rel, "Relationship"))
        rels.insert(attr(rel, "Id"), DeliveryGate::resolveLenient(QStringLiteral("xl/"), attr(rel, "Target")));
  }
  QStringList shared;
  if (auto s = zip.tryEntry(QStringLiteral("xl/sharedStrings.xml"))) {
    const auto doc = parse(*s);
    for (pugi::xml_node si = child(doc, "sst").first_child(); si; si = si.next_sibling())
      if (is(si, "si")) shared.append(stringText(si));
  }
  Styles styles;
  if (auto s = zip.tryEntry(QStringLiteral("xl/styles.xml"))) styles = readStyles(child(parse(*s), "styleSheet"));
  book.styles = styles.xfs;

  for (pugi::xml_node s = child(child(child(wb, "workbook"), "sheets"), "sheet"); s; s = s.next_sibling()) {
    if (!is(s, "sheet")) continue;
    XlsxSheet sheet;
    sheet.name = attr(s, "name");
    sheet.part = rels.value(attr(s, "id"));
    if (sheet.part.isEmpty() || !zip.has(sheet.part)) {
      book.sheets.push_back(std::move(sheet));
      continue;
    }
    const auto doc = parse(zip.entry(sheet.part));
    const pugi::xml_node ws = child(doc, "worksheet");
    for (pugi::xml_node c = child(child(ws, "cols"), "col"); c; c = c.next_sibling()) {
      if (!is(c, "col") || !hasAttr(c, "width")) continue;
      bool ok = false;
      const double w = attr(c, "width").toDouble(&ok);
      if (!ok || !std::isfinite(w)) continue;
      const int lo = std::max(1, attr(c, "min").toInt());
      const int hi = std::min(XlsxSheetBounds::kMaxColumns, attr(c, "max").toInt());
      for (int i = lo; i <= hi; ++i) sheet.widths[i - 1] = w;
    }
    for (pugi::xml_node m = child(child(ws, "mergeCells"), "mergeCell"); m; m = m.next_sibling())
      if (is(m, "mergeCell")) sheet.merges.append(attr(m, "ref"));

    // The extent counts cells that hold values; a sheet wider than the bound keeps its
    // first columns, and rows stop where the cells would pass the bound.
    int maxRow = -1, maxCol = -1;
    int rowAt = -1;
    for (pugi::xml_node row = child(child(ws, "sheetData"), "row"); row; row = row.next_sibling()) {
      if (!is(row, "row")) continue;
      bool ok = false;
      const int given = attr(row, "r").toInt(&ok);
      rowAt = ok && given >= 1 ? given - 1 : rowAt + 1;
      if (rowAt >= XlsxSheetBounds::kMaxCells / std::max(1, maxCol + 1)) {
        sheet.cut = true;
        break;
      }
      int colAt = -1;
      for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
        if (!is(c, "c")) continue;
        int r = rowAt, col = colAt + 1;
        const QString ref = attr(c, "r");
        if (!ref.isEmpty() && !parseRef(ref, r, col)) continue;
        colAt = col;
        if (col >= XlsxSheetBounds::kMaxColumns) {
          sheet.cut = true;
          continue;
        }
        XlsxCell cell;
        cell.style = hasAttr(c, "s") ? attr(c, "s").toInt() : -1;
        const QString type = attr(c, "t");
        const pugi::xml_node v = child(c, "v");
        const pugi::xml_node f = child(c, "f");
        const QString value = QString::fromUtf8(v.child_value());
        const QString formula = QString::fromUtf8(f.child_value());
        if (f && !formula.isEmpty()) {
          cell.kind = XlsxCell::Kind::Formula;
          cell.text = formula;
          cell.cached = value;
          cell.cachedIsText = type == QLatin1String("str") || type == QLatin1String("e");
        } else if (type == QLatin1String("s")) {
          bool okIndex = false;
          const int at = value.toInt(&okIndex);
          if (okIndex && at >= 0 && at < shared.size()) {
            cell.kind = XlsxCell::Kind::Text;
            cell.text = shared[at];
          }
        } else if (type == QLatin1String("inlineStr")) {
          cell.kind = XlsxCell::Kind::Text;
          cell.text = stringText(child(c, "is"));
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
          if (v) {
            cell.kind = XlsxCell::Kind::Text;
            cell.text = value;
          }
        } else if (type == QLatin1String("b")) {
          if (v) {
            cell.kind = XlsxCell::Kind::Other;
            cell.text = value.trimmed() == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false");
          }
        } else if (type == QLatin1String("d")) {
          if (v) {
            cell.kind = XlsxCell::Kind::Other;
            cell.text = value;
          }
        } else if (v) {
          static const QRegularExpression whole(QStringLiteral("^\\s*-?\\d{1,15}\\s*$"));
          bool okNumber = false;
          const double d = value.toDouble(&okNumber);
          const bool date = cell.style >= 0 && cell.style < static_cast<int>(styles.dates.size()) &&
                            styles.dates[static_cast<size_t>(cell.style)];
          if (!okNumber || !std::isfinite(d)) {
            cell.kind = XlsxCell::Kind::Text;
            cell.text = value;
          } else if (date) {
            cell.kind = XlsxCell::Kind::Other;
            cell.text = serialText(d);
            cell.cached = value;
          } else {
            cell.kind = whole.match(value).hasMatch() ? XlsxCell::Kind::Whole : XlsxCell::Kind::Real;
            cell.number = d;
          }
        }
        if (cell.kind == XlsxCell::Kind::Empty && cell.style < 0) continue;
        if (cell.kind != XlsxCell::Kind::Empty) {
          if (col > maxCol && r >= XlsxSheetBounds::kMaxCells / (col + 1)) {
            sheet.cut = true;
            continue;
          }
          maxRow = std::max(maxRow, r);
          maxCol = std::max(maxCol, col);
        }
        sheet.cells[{r, col}] = cell;
      }
    }
    // The extent of the cells with values that stay within the bounds: columns first, then
    // the rows those columns leave room for; empty trailing rows and columns are dropped.
    (void)maxRow;
    int cols = 0;
    for (const auto& [pos, cell] : sheet.cells)
      if (cell.kind != XlsxCell::Kind::Empty) cols = std::max(cols, pos.second + 1);
    const int rowsAllowed = cols > 0 ? static_cast<int>(XlsxSheetBounds::kMaxCells / cols) : 0;
    int rows = 0;
    for (const auto& [pos, cell] : sheet.cells) {
      if (cell.kind == XlsxCell::Kind::Empty) continue;
      if (pos.first >= rowsAllowed) sheet.cut = true;
      else rows = std::max(rows, pos.first + 1);
    }
    sheet.columnCount = rows > 0 ? cols : 0;
    sheet.rowCount = rows;
    // Only what the extent shows is kept.
    for (auto it = sheet.cells.begin(); it != sheet.cells.end();) {
      if (it->first.first >= sheet.rowCount || it->first.second >= sheet.columnCount) it = sheet.cells.erase(it);
      else ++it;
    }
    book.sheets.push_back(std::move(sheet));
  }
  return book;
}
