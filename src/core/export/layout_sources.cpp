#include "core/export/layout_sources.h"

#include "core/export/layout_grid.h"
#include "core/export/office_tools.h"
#include "core/export/xlsx_reader.h"
#include "core/export/xml_names.h"
#include "core/files/office_archive.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

QString block(const char* element, const QString& text, const QString& align, bool bold) {
  QString content = xmlText(text).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  if (bold && std::strcmp(element, "p") == 0) content = QStringLiteral("<b>") + content + QStringLiteral("</b>");
  QString out = QStringLiteral("<") + QLatin1String(element);
  if (!align.isEmpty()) out += layout::attr(QStringLiteral("align"), align);
  return out + QStringLiteral(">") + content + QStringLiteral("</") + QLatin1String(element) + QStringLiteral(">");
}

// ---- XML helpers (names matched by their local part)

using xmlnames::child;
using xmlnames::is;
using xmlnames::local;
std::optional<QString> attr(const pugi::xml_node& n, const char* name) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
    if (std::strcmp(local(a.name()), name) == 0) return QString::fromUtf8(a.value());
  return std::nullopt;
}
QString wVal(const pugi::xml_node& n) {
  if (!n) return {};
  const pugi::xml_attribute a = n.attribute("w:val");
  return a ? QString::fromUtf8(a.value()) : attr(n, "val").value_or(QString());
}
bool hasVal(const pugi::xml_node& n) { return n && (n.attribute("w:val") || attr(n, "val")); }

// Elements below `root` in document order, without recursion; `f` answers whether to
// look inside the element.
template <class F>
void eachElement(const pugi::xml_node& root, F f) {
  std::vector<pugi::xml_node> stack;
  for (pugi::xml_node c = root.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
  while (!stack.empty()) {
    const pugi::xml_node n = stack.back();
    stack.pop_back();
    if (n.type() != pugi::node_element) continue;
    if (!f(n)) continue;
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
  }
}

QString innerText(const pugi::xml_node& n) {
  QString out;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += QString::fromUtf8(c.value());
  return out;
}

pugi::xml_document parsePart(OfficePackage& zip, const QString& name) {
  const QByteArray bytes = zip.entry(name);
  QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(strict(bytes));
  if (strict.hasError()) throw std::runtime_error("a part is not UTF-8");
  pugi::xml_document doc;
  if (!doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                       pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8))
    throw std::runtime_error("a part is not well-formed XML");
  return doc;
}

// ---- Word

QString paragraphText(const pugi::xml_node& p) {
  QString out;
  eachElement(p, [&](const pugi::xml_node& e) {
    if (is(e, "t")) {
      out += innerText(e);
      return false;
    }
    if (is(e, "br") || is(e, "cr")) out += QLatin1Char('\n');
    else if (is(e, "tab")) out += QLatin1Char(' ');
    return true;
  });
  return out;
}

// One pass, bottom up: a run counts when a text element lies anywhere inside it, so deep
// nesting costs no more than the elements it holds.
bool paragraphBold(const pugi::xml_node& p) {
  struct Frame {
    pugi::xml_node node;
    pugi::xml_node next;  // the next child to enter
    bool hasText = false;
  };
  int runs = 0;
  bool all = true;
  std::vector<Frame> stack{{p, p.first_child(), false}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next) {
      const pugi::xml_node c = top.next;
      top.next = c.next_sibling();
      if (c.type() != pugi::node_element) continue;
      if (is(c, "t")) {
        top.hasText = true;
        continue;
      }
      stack.push_back({c, c.first_child(), false});
      continue;
    }
    const Frame done = top;
    stack.pop_back();
    if (done.hasText && is(done.node, "r") && done.node != p) {
      ++runs;
      const pugi::xml_node b = child(child(done.node, "rPr"), "b");
      const QString v = wVal(b);
      if (!b || (hasVal(b) && (v == QLatin1String("0") || v == QLatin1String("false")))) all = false;
    }
    if (!stack.empty() && done.hasText) stack.back().hasText = true;
  }
  return runs > 0 && all;
}

QString paragraphAlign(const pugi::xml_node& p) {
  const QString v = wVal(child(child(p, "pPr"), "jc"));
  if (v == QLatin1String("center")) return QStringLiteral("center");
  if (v == QLatin1String("right") || v == QLatin1String("end")) return QStringLiteral("right");
  return {};
}

QString docxTable(const pugi::xml_node& tbl) {
  struct Cell {
    int start = 0, span = 1;
    enum { None, Restart, Continue } merge = None;
    pugi::xml_node node;
  };
  std::vector<std::vector<Cell>> rows;
  for (pugi::xml_node tr = tbl.first_child(); tr; tr = tr.next_sibling()) {
    if (!is(tr, "tr")) continue;
    std::vector<Cell> row;
    int start = 0;
    for (pugi::xml_node tc = tr.first_child(); tc; tc = tc.next_sibling()) {
      if (!is(tc, "tc")) continue;
      Cell c;
      c.node = tc;
      pugi::xml_node props = child(tc, "tcPr");
      if (!props) props = tc;
      bool ok = false;
      const int span = wVal(child(props, "gridSpan")).toInt(&ok);
      c.span = ok ? std::clamp(span, 1, 1000) : 1;
      c.start = start;
      start += c.span;
      const pugi::xml_node vm = child(props, "vMerge");
      if (vm) c.merge = wVal(vm) == QLatin1String("restart") ? Cell::Restart : Cell::Continue;
      row.push_back(c);
    }
    rows.push_back(std::move(row));
  }
  QString out = QStringLiteral("<table>");
  for (size_t r = 0; r < rows.size(); ++r) {
    out += QStringLiteral("<tr>");
    for (const Cell& c : rows[r]) {
      if (c.merge == Cell::Continue) continue;
      layout::CellHtml o;
      o.colSpan = c.span;
      if (c.merge == Cell::Restart) {
        for (size_t below = r + 1; below < rows.size(); ++below) {
          const auto it =
              std::find_if(rows[below].begin(), rows[below].end(), [&](const Cell& x) { return x.start == c.start; });
          if (it == rows[below].end() || it->merge != Cell::Continue) break;
          ++o.rowSpan;
        }
      }
      QStringList texts;
      bool anyP = false, bold = true;
      pugi::xml_node firstP;
      for (pugi::xml_node p = c.node.first_child(); p; p = p.next_sibling()) {
        if (!is(p, "p")) continue;
        if (!anyP) firstP = p;
        anyP = true;
        const QString t = paragraphText(p);
        texts << t;
        if (!t.trimmed().isEmpty() && !paragraphBold(p)) bold = false;
      }
      o.align = firstP ? paragraphAlign(firstP) : QString();
      pugi::xml_node props = child(c.node, "tcPr");
      if (!props) props = c.node;
      const pugi::xml_node shd = child(props, "shd");
      QString fill = shd.attribute("w:fill") ? QString::fromUtf8(shd.attribute("w:fill").value())
                                             : attr(shd, "fill").value_or(QString());
      static const QRegularExpression hex6(QStringLiteral("^[0-9A-Fa-f]{6}$"));
      if (hex6.match(fill).hasMatch() && fill.toUpper() != QLatin1String("FFFFFF")) o.fill = fill.toUpper();
      out += layout::cell(texts.join(QLatin1Char('\n')).trimmed(), anyP && bold, o);
    }
    out += QStringLiteral("</tr>");
  }
  return out + QStringLiteral("</table>");
}

// ---- PowerPoint

QString drawingText(const pugi::xml_node& p) {
  QString out;
  eachElement(p, [&](const pugi::xml_node& e) {
    if (is(e, "t")) {
      out += innerText(e);
      return false;
    }
    return true;
  });
  return out;
}

bool drawingBold(const pugi::xml_node& p) {
  int runs = 0;
  bool all = true;
  eachElement(p, [&](const pugi::xml_node& e) {
    if (!is(e, "r")) return true;
    bool text = false;
    for (pugi::xml_node t = e.first_child(); t; t = t.next_sibling())
      if (is(t, "t") && !innerText(t).trimmed().isEmpty()) text = true;
    if (!text) return false;
    ++runs;
    const QString b = attr(child(e, "rPr"), "b").value_or(QString());
    if (b != QLatin1String("1") && b != QLatin1String("true")) all = false;
    return false;
  });
  return runs > 0 && all;
}

QString drawingAlign(const pugi::xml_node& p) {
  const QString a = attr(child(p, "pPr"), "algn").value_or(QString());
  if (a == QLatin1String("ctr")) return QStringLiteral("center");
  if (a == QLatin1String("r")) return QStringLiteral("right");
  return {};
}

int wholeAttr(const pugi::xml_node& n, const char* name) {
  bool ok = false;
  const int v = attr(n, name).value_or(QString()).toInt(&ok);
  return ok ? std::clamp(v, 1, 1000) : 1;
}

QString drawingTable(const pugi::xml_node& tbl) {
  QString out = QStringLiteral("<table>");
  for (pugi::xml_node tr = tbl.first_child(); tr; tr = tr.next_sibling()) {
    if (!is(tr, "tr")) continue;
    out += QStringLiteral("<tr>");
    for (pugi::xml_node tc = tr.first_child(); tc; tc = tc.next_sibling()) {
      if (!is(tc, "tc")) continue;
      if (attr(tc, "hMerge") == QStringLiteral("1") || attr(tc, "vMerge") == QStringLiteral("1")) continue;
      QStringList texts;
      bool anyText = false, bold = true;
      pugi::xml_node firstP;
      eachElement(tc, [&](const pugi::xml_node& p) {
        if (!is(p, "p")) return true;
        if (!firstP) firstP = p;
        const QString t = drawingText(p);
        texts << t;
        if (!t.trimmed().isEmpty()) {
          anyText = true;
          if (!drawingBold(p)) bold = false;
        }
        return false;
      });
      layout::CellHtml o;
      o.colSpan = wholeAttr(tc, "gridSpan");
      o.rowSpan = wholeAttr(tc, "rowSpan");
      o.align = firstP ? drawingAlign(firstP) : QString();
      const QString fill =
          attr(child(child(child(tc, "tcPr"), "solidFill"), "srgbClr"), "val").value_or(QString()).toUpper();
      if (!fill.isEmpty() && fill != QLatin1String("FFFFFF")) o.fill = fill;
      out += layout::cell(texts.join(QLatin1Char('\n')).trimmed(), anyText && bold, o);
    }
    out += QStringLiteral("</tr>");
  }
  return out + QStringLiteral("</table>");
}

QString slideHtml(const pugi::xml_node& root) {
  QString out;
  eachElement(root, [&](const pugi::xml_node& e) {
    if (!is(e, "sp") && !is(e, "graphicFrame")) return true;
    pugi::xml_node table;
    eachElement(e, [&](const pugi::xml_node& t) {
      if (is(t, "tbl")) table = t;
      return !table;
    });
    if (table) {
      out += drawingTable(table);
      return false;
    }
    if (is(e, "graphicFrame")) return false;
    pugi::xml_node ph;
    eachElement(e, [&](const pugi::xml_node& t) {
      if (is(t, "ph")) ph = t;
      return !ph;
    });
    const QString type = ph ? attr(ph, "type").value_or(QString()) : QString();
    const bool title = type == QLatin1String("title") || type == QLatin1String("ctrTitle");
    eachElement(e, [&](const pugi::xml_node& p) {
      if (!is(p, "p")) return true;
      const QString text = drawingText(p).trimmed();
      if (!text.isEmpty()) out += block(title ? "h2" : "p", text, drawingAlign(p), !title && drawingBold(p));
      return false;
    });
    return false;
  });
  return out;
}

}  // namespace

QString layout::excelColor(const QString& argb) {
  QString v = argb;
  if (v.startsWith(QLatin1Char('#'))) v.remove(0, 1);
  if (v.size() != 8) return {};
  v = v.mid(2).toUpper();
  return v == QLatin1String("FFFFFF") ? QString() : v;
}

QString xlsxToLayoutHtml(const QByteArray& bytes) {
  const XlsxBook book = XlsxReader::read(bytes);
  static const QRegularExpression decimalsIn(QStringLiteral("0\\.(0+)"));
  QString out;
  for (const XlsxSheet& sheet : book.sheets) {
    if (sheet.rowCount == 0) continue;
    if (book.sheets.size() > 1) out += QStringLiteral("<h2>") + xmlText(sheet.name) + QStringLiteral("</h2>");
    std::map<std::pair<int, int>, std::pair<int, int>> spans;  // top-left -> (rows, columns)
    std::set<std::pair<int, int>> covered;
    for (const QString& range : sheet.merges) {
      const QStringList ends = range.split(QLatin1Char(':'));
      if (ends.size() != 2) continue;
      int r0, c0, r1, c1;
      if (!XlsxReader::parseRef(ends[0], r0, c0) || !XlsxReader::parseRef(ends[1], r1, c1)) continue;
      if (r0 >= sheet.rowCount || c0 >= sheet.columnCount || r1 < r0 || c1 < c0) continue;
      // Only what the extent shows is merged.
      r1 = std::min(r1, sheet.rowCount - 1);
      c1 = std::min(c1, sheet.columnCount - 1);
      if (spans.count({r0, c0}) || covered.count({r0, c0})) continue;
      spans[{r0, c0}] = {r1 - r0 + 1, c1 - c0 + 1};
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
          if (r != r0 || c != c0) covered.insert({r, c});
    }
    out += QStringLiteral("<table>");
    for (int c = 0; c < sheet.columnCount; ++c) {
      const auto w = sheet.widths.find(c);
      out += w == sheet.widths.end()
                 ? QStringLiteral("<col>")
                 : QStringLiteral("<col") + layout::attr(QStringLiteral("width"), QString::number(w->second, 'f', 1)) +
                       QStringLiteral(">");
    }
    for (int r = 0; r < sheet.rowCount; ++r) {
      out += QStringLiteral("<tr>");
      for (int c = 0; c < sheet.columnCount; ++c) {
        if (covered.count({r, c})) continue;
        const XlsxCell* cell = sheet.cell(r, c);
        const XlsxStyle* style = cell ? book.styleOf(*cell) : nullptr;
        QString text;
        if (cell) {
          const auto m = decimalsIn.match(style ? style->numberFormat : QStringLiteral("General"));
          const int decimals = m.hasMatch() ? static_cast<int>(m.capturedLength(1)) : -1;
          switch (cell->kind) {
            case XlsxCell::Kind::Empty: break;
            case XlsxCell::Kind::Text:
            case XlsxCell::Kind::Other: text = cell->text; break;
            case XlsxCell::Kind::Formula: text = QStringLiteral("=") + cell->text; break;
            case XlsxCell::Kind::Whole: text = QString::number(cell->number, 'f', 0); break;
            case XlsxCell::Kind::Real:
              if (decimals >= 0) text = QString::number(cell->number, 'f', decimals);
              else if (cell->number == std::trunc(cell->number) && std::fabs(cell->number) < 1e15)
                text = QString::number(static_cast<long long>(cell->number));
              else text = QString::number(cell->number, 'g', QLocale::FloatingPointShortest);
              break;
          }
        }
        layout::CellHtml o;
        if (const auto s = spans.find({r, c}); s != spans.end()) {
          o.rowSpan = s->second.first;
          o.colSpan = s->second.second;
        }
        if (style) {
          if (style->horizontal == QLatin1String("center")) o.align = QStringLiteral("center");
          else if (style->horizontal == QLatin1String("right")) o.align = QStringLiteral("right");
          o.fill = layout::excelColor(style->fillColor);
          o.color = layout::excelColor(style->fontColor);
          if (o.color == QLatin1String("000000")) o.color.clear();
        }
        layout::appendCell(out, text, style && style->bold, o);
      }
      out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table>");
  }
  return out;
}

QString csvToLayoutHtml(const QString& input) {
  QString text = input;
  const qsizetype bom = text.indexOf(QChar(0xFEFF));
  const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
  const QChar sep = text.left(firstBreak < 0 ? text.size() : firstBreak).contains(QLatin1Char('\t')) ? QLatin1Char('\t')
                                                                                                     : QLatin1Char(',');
  if (bom >= 0) text.remove(bom, 1);
  QString out = QStringLiteral("<table>");
  out.reserve(text.size() * 2 + 64);
  const qsizetype n = text.size();
  qsizetype at = 0;
  bool first = true;
  QString field;
  while (at < n) {
    qsizetype end = at;
    while (end < n && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r')) ++end;
    const QStringView line = QStringView(text).sliced(at, end - at);
    out += QLatin1String("<tr>");
    bool quoted = false;
    auto flush = [&] {
      layout::appendCell(out, field, first);
      field.resize(0);  // keeps its room for the next field
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
      const QChar c = line[i];
      if (c == QLatin1Char('"')) {
        if (!quoted) quoted = true;
        else if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
          field += QLatin1Char('"');
          ++i;
        } else {
          quoted = false;
        }
      } else if (c == sep && !quoted) {
        flush();
      } else {
        field += c;
      }
    }
    flush();
    out += QLatin1String("</tr>");
    first = false;
    if (end + 1 < n && text[end] == QLatin1Char('\r') && text[end + 1] == QLatin1Char('\n')) at = end + 2;
    else at = end + 1;
  }
  return out + QStringLiteral("</table>");
}

QString docxToLayoutHtml(const QByteArray& bytes) {
  OfficePackage zip(bytes);
  if (!zip.hasExact(QStringLiteral("word/document.xml"))) throw std::runtime_error("no main document part");
  const auto doc = parsePart(zip, QStringLiteral("word/document.xml"));
  pugi::xml_node body;
  eachElement(doc, [&](const pugi::xml_node& e) {
    if (is(e, "body")) body = e;
    return !body;
  });
  if (!body) throw std::runtime_error("no document body");
  QString out;
  for (pugi::xml_node c = body.first_child(); c; c = c.next_sibling()) {
    if (is(c, "tbl")) {
      out += docxTable(c);
    } else if (is(c, "p")) {
      const QString text = paragraphText(c).trimmed();
      if (text.isEmpty()) continue;
      const QString style = wVal(child(child(c, "pPr"), "pStyle")).toLower();
      const bool heading = style.startsWith(QLatin1String("heading")) || style.startsWith(QLatin1String("title"));
      const char* element = style.startsWith(QLatin1String("title")) ? "h1" : heading ? "h2" : "p";
      out += block(element, text, paragraphAlign(c), !heading && paragraphBold(c));
    }
  }
  return out;
}

QString pptxToLayoutHtml(const QByteArray& bytes) {
  OfficePackage zip(bytes);
  static const QRegularExpression slideName(QStringLiteral("^ppt/slides/slide(\\d+)\\.xml$"));
  std::vector<std::pair<long long, QString>> slides;
  for (const QString& name : zip.names()) {
    const auto m = slideName.match(name);
    if (m.hasMatch()) slides.emplace_back(m.captured(1).left(15).toLongLong(), name);
  }
  std::stable_sort(slides.begin(), slides.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QString out;
  for (const auto& [number, name] : slides) {
    (void)number;
    const auto doc = parsePart(zip, name);
    out += slideHtml(doc);
  }
  return out;
}
