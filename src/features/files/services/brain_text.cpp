#include "features/files/services/brain_text.h"

#include "core/files/office_archive.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// ---- normalisation (steps shared by every kind of file)

const QRegularExpression& blankRuns() {
  static const QRegularExpression re(QStringLiteral("[ \\t]+"));
  return re;
}
const QRegularExpression& blankLines() {
  static const QRegularExpression re(QStringLiteral("\\n\\s*\\n+"), QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

QString collapse(QString text) {
  text.replace(blankRuns(), QStringLiteral(" "));
  text.replace(blankLines(), QStringLiteral("\n"));
  return text;
}

QString finish(const QString& collapsed) {
  if (collapsed.size() > kBrainTextMax) return collapsed.left(kBrainTextMax);
  return collapsed.trimmed();
}

// Text files are decoded only as far as the text needs. Both patterns match white space
// only, so text up to its last non-blank character collapses the same alone as within
// the whole; the blank tail waits for what follows.
QString plainTextOf(const QByteArray& bytes) {
  QStringDecoder decode(QStringDecoder::Utf8);  // malformed sequences become U+FFFD
  QString out;
  QString pending;
  constexpr qsizetype kChunk = 64 * 1024;
  for (qsizetype at = 0; at < bytes.size(); at += kChunk) {
    const QString raw = pending + QString(decode(QByteArrayView(bytes).sliced(at, std::min(kChunk, bytes.size() - at))));
    qsizetype cut = raw.size();
    while (cut > 0 && raw[cut - 1].isSpace()) --cut;
    if (cut > 0) {
      out += collapse(raw.left(cut));
      pending = raw.mid(cut);
    } else {
      pending = raw;
    }
    // A long blank tail is collapsed as it stands: what follows can only join it, the same
    // as it would join the whole.
    if (pending.size() > 4096) pending = collapse(pending);
    if (out.size() > kBrainTextMax) return out.left(kBrainTextMax);
  }
  out += collapse(pending);
  return finish(out);
}

// ---- office archives

using Archive = OfficeArchive;

pugi::xml_document parseXml(const QByteArray& bytes) {
  pugi::xml_document doc;
  const auto result = doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (!result) throw std::runtime_error("malformed XML");
  return doc;
}

QString escape(const char* text) {
  return QString::fromUtf8(text).toHtmlEscaped();
}

// The local part of an element name: "w:p" -> "p".
const char* localName(const pugi::xml_node& n) {
  const char* name = n.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}
bool is(const pugi::xml_node& n, const char* local) { return std::strcmp(localName(n), local) == 0; }

pugi::xml_node child(const pugi::xml_node& n, const char* local) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && is(c, local)) return c;
  return {};
}

const char* attr(const pugi::xml_node& n, const char* local) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    const char* colon = std::strrchr(name, ':');
    if (std::strcmp(colon ? colon + 1 : name, local) == 0) return a.value();
  }
  return "";
}

// Walks a tree without recursion: `enter` answers the text that opens an element (and
// whether to go inside), `leave` the text that closes it.
template <class Enter, class Leave>
void walk(const pugi::xml_node& root, QString& out, Enter enter, Leave leave) {
  struct Frame {
    pugi::xml_node node;
    QString close;
  };
  std::vector<Frame> stack;
  for (pugi::xml_node c = root.last_child(); c; c = c.previous_sibling()) stack.push_back({c, QString()});
  // A frame with a null node closes the element above it.
  while (!stack.empty()) {
    Frame f = std::move(stack.back());
    stack.pop_back();
    if (!f.node) {
      out += f.close;
      continue;
    }
    if (f.node.type() != pugi::node_element) continue;
    bool inside = true;
    out += enter(f.node, inside);
    stack.push_back({pugi::xml_node(), leave(f.node)});
    if (!inside) continue;
    for (pugi::xml_node c = f.node.last_child(); c; c = c.previous_sibling()) stack.push_back({c, QString()});
  }
}

QString text(const pugi::xml_node& n) { return escape(n.child_value()); }

// Word: the body's paragraphs (headings for the title and heading styles) and tables.
QString docxHtml(Archive& zip) {
  const auto doc = parseXml(zip.entry(QStringLiteral("word/document.xml")));
  const pugi::xml_node body = child(child(doc, "document"), "body");
  if (!body) throw std::runtime_error("no document body");
  QString out;
  walk(
      body, out,
      [](const pugi::xml_node& n, bool& inside) -> QString {
        if (is(n, "p")) {
          const QString style = QString::fromUtf8(attr(child(child(n, "pPr"), "pStyle"), "val")).toLower();
          if (style == QLatin1String("title")) return QStringLiteral("<h1>");
          if (style.startsWith(QLatin1String("heading"))) return QStringLiteral("<h2>");
          return QStringLiteral("<p>");
        }
        if (is(n, "t")) {
          inside = false;
          return text(n);
        }
        if (is(n, "tab")) return QStringLiteral(" ");
        if (is(n, "br") || is(n, "cr")) return QStringLiteral("<br>");
        if (is(n, "tbl")) return QStringLiteral("<table>");
        if (is(n, "tr")) return QStringLiteral("<tr>");
        if (is(n, "tc")) return QStringLiteral("<td>");
        if (is(n, "instrText") || is(n, "delText")) inside = false;  // field codes, deleted text
        return QString();
      },
      [](const pugi::xml_node& n) -> QString {
        if (is(n, "p")) {
          const QString style = QString::fromUtf8(attr(child(child(n, "pPr"), "pStyle"), "val")).toLower();
          if (style == QLatin1String("title")) return QStringLiteral("</h1>");
          if (style.startsWith(QLatin1String("heading"))) return QStringLiteral("</h2>");
          return QStringLiteral("</p>");
        }
        if (is(n, "tbl")) return QStringLiteral("</table>");
        if (is(n, "tr")) return QStringLiteral("</tr>");
        if (is(n, "tc")) return QStringLiteral("</td>");
        return QString();
      });
  return out;
}

// A relationship's target, resolved against the folder of the part that holds it.
QHash<QString, QString> relationships(Archive& zip, const QString& relsPart, const QString& folder) {
  QHash<QString, QString> out;
  if (!zip.has(relsPart)) return out;
  const auto doc = parseXml(zip.entry(relsPart));
  for (pugi::xml_node r = child(doc, "Relationships").first_child(); r; r = r.next_sibling()) {
    if (!is(r, "Relationship")) continue;
    QString target = QString::fromUtf8(attr(r, "Target"));
    if (target.startsWith(QLatin1Char('/'))) target = target.mid(1);
    else target = folder + target;
    // "../x" steps out of the folder.
    QStringList parts;
    for (const QString& p : target.split(QLatin1Char('/'))) {
      if (p == QLatin1String("..")) {
        if (!parts.isEmpty()) parts.removeLast();
      } else if (!p.isEmpty() && p != QLatin1String(".")) {
        parts.append(p);
      }
    }
    out.insert(QString::fromUtf8(attr(r, "Id")), parts.join(QLatin1Char('/')));
  }
  return out;
}

QString runsText(const pugi::xml_node& n) {
  QString out;
  walk(
      n, out,
      [](const pugi::xml_node& e, bool& inside) -> QString {
        if (is(e, "t")) {
          inside = false;
          return text(e);
        }
        return QString();
      },
      [](const pugi::xml_node&) { return QString(); });
  return out;
}

// Excel: a heading per sheet (when there are several) and a table of its rows.
QString xlsxHtml(Archive& zip) {
  const auto book = parseXml(zip.entry(QStringLiteral("xl/workbook.xml")));
  const auto rels = relationships(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/"));
  QStringList shared;
  if (zip.has(QStringLiteral("xl/sharedStrings.xml"))) {
    const auto sst = parseXml(zip.entry(QStringLiteral("xl/sharedStrings.xml")));
    for (pugi::xml_node si = child(sst, "sst").first_child(); si; si = si.next_sibling())
      if (is(si, "si")) shared.append(runsText(si));
  }
  std::vector<std::pair<QString, QString>> sheets;  // name, part
  for (pugi::xml_node s = child(child(book, "workbook"), "sheets").first_child(); s; s = s.next_sibling()) {
    if (!is(s, "sheet")) continue;
    const QString part = rels.value(QString::fromUtf8(attr(s, "id")));
    if (!part.isEmpty() && zip.has(part)) sheets.emplace_back(QString::fromUtf8(s.attribute("name").value()), part);
  }
  QString out;
  for (const auto& [name, part] : sheets) {
    const auto sheet = parseXml(zip.entry(part));
    const pugi::xml_node data = child(child(sheet, "worksheet"), "sheetData");
    QString rows;
    for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
      if (!is(row, "row")) continue;
      rows += QStringLiteral("<tr>");
      for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
        if (!is(c, "c")) continue;
        const QString type = QString::fromUtf8(attr(c, "t"));
        QString value;
        if (type == QLatin1String("s")) {
          bool ok = false;
          const int at = QString::fromUtf8(child(c, "v").child_value()).toInt(&ok);
          if (ok && at >= 0 && at < shared.size()) value = shared[at];
        } else if (type == QLatin1String("inlineStr")) {
          value = runsText(child(c, "is"));
        } else {
          value = text(child(c, "v"));
        }
        rows += QStringLiteral("<td>") + value + QStringLiteral("</td>");
      }
      rows += QStringLiteral("</tr>");
    }
    if (rows.isEmpty()) continue;
    if (sheets.size() > 1) out += QStringLiteral("<h2>") + name.toHtmlEscaped() + QStringLiteral("</h2>");
    out += QStringLiteral("<table>") + rows + QStringLiteral("</table>");
  }
  return out;
}

// PowerPoint: the slides in the presentation's order; title placeholders as headings,
// other text as paragraphs, tables as tables.
QString pptxHtml(Archive& zip) {
  const auto pres = parseXml(zip.entry(QStringLiteral("ppt/presentation.xml")));
  const auto rels = relationships(zip, QStringLiteral("ppt/_rels/presentation.xml.rels"), QStringLiteral("ppt/"));
  QStringList slides;
  for (pugi::xml_node s = child(child(pres, "presentation"), "sldIdLst").first_child(); s; s = s.next_sibling()) {
    const QString part = rels.value(QString::fromUtf8(attr(s, "id")));
    if (!part.isEmpty() && zip.has(part)) slides.append(part);
  }
  QString out;
  for (const QString& part : slides) {
    const auto slide = parseXml(zip.entry(part));
    const pugi::xml_node tree = child(child(child(slide, "sld"), "cSld"), "spTree");
    walk(
        tree, out,
        [](const pugi::xml_node& n, bool& inside) -> QString {
          if (is(n, "sp")) {
            const QString type = QString::fromUtf8(attr(child(child(child(n, "nvSpPr"), "nvPr"), "ph"), "type"));
            if (type == QLatin1String("title") || type == QLatin1String("ctrTitle")) {
              inside = false;
              QStringList lines;
              for (pugi::xml_node p = child(child(n, "txBody"), "p"); p; p = p.next_sibling())
                if (is(p, "p")) lines.append(runsText(p));
              return QStringLiteral("<h2>") + lines.join(QLatin1Char(' ')) + QStringLiteral("</h2>");
            }
            return QString();
          }
          if (is(n, "p")) {
            inside = false;
            return QStringLiteral("<p>") + runsText(n) + QStringLiteral("</p>");
          }
          if (is(n, "tbl")) return QStringLiteral("<table>");
          if (is(n, "tr")) return QStringLiteral("<tr>");
          if (is(n, "tc")) return QStringLiteral("<td>");
          return QString();
        },
        [](const pugi::xml_node& n) -> QString {
          if (is(n, "tbl")) return QStringLiteral("</table>");
          if (is(n, "tr")) return QStringLiteral("</tr>");
          if (is(n, "tc")) return QStringLiteral("</td>");
          return QString();
        });
  }
  return out;
}

}  // namespace

QString layoutHtmlToPlain(const QString& html) {
  static const QRegularExpression br(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression cell(QStringLiteral("</(td|th)>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression block(QStringLiteral("</(tr|p|h\\d|li|div)>"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QString s = html;
  s.replace(br, QStringLiteral(" "));
  s.replace(cell, QStringLiteral(" | "));
  s.replace(block, QStringLiteral("\n"));
  s.replace(tag, QString());
  s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  s.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
  return s;
}

QString brainTextOf(const QString& name, const QByteArray& bytes) {
  const QString lower = name.toLower();
  try {
    auto office = [&](QString (*convert)(Archive&)) {
      Archive zip(bytes);
      return finish(collapse(layoutHtmlToPlain(convert(zip))));
    };
    if (lower.endsWith(QLatin1String(".xlsx"))) return office(&xlsxHtml);
    if (lower.endsWith(QLatin1String(".docx"))) return office(&docxHtml);
    if (lower.endsWith(QLatin1String(".pptx"))) return office(&pptxHtml);
    static const char* const kText[] = {".csv", ".txt", ".md", ".json", ".log", ".xml", ".html"};
    for (const char* ext : kText)
      if (lower.endsWith(QLatin1String(ext))) return plainTextOf(bytes);
  } catch (...) {
  }
  return QString();
}
