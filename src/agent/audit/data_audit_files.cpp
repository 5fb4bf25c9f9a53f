// The audit of whole files: how workbooks, Word tables, delimited text and plain or
// Markdown text become tables, and the entry points that report on them.

#include "agent/audit/data_audit.h"
#include "agent/audit/data_audit_detail.h"
#include "agent/audit/formula_audit.h"
#include "agent/audit/xlsx_cells.h"

#include "core/export/layout_sources.h"
#include "core/files/office_archive.h"
#include "core/utils/xml_entities.h"

#include <QHash>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

namespace {

QString extensionOf(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(u'.');
  return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

QString withoutBom(QString text) {
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

// Lines split at LF, CRLF and a lone CR; at most `limit` of them.
QList<QStringView> linesOf(QStringView text, int limit) {
  QList<QStringView> out;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size() && out.size() < limit; ++i) {
    const QChar c = text[i];
    if (c != u'\n' && c != u'\r') continue;
    out.append(text.mid(start, i - start));
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (out.size() < limit && start < text.size()) out.append(text.mid(start));
  return out;
}

// The spans between an opening and its next closing text, scanning forward once: an
// opening without a closing ends the scan.
template <class Each>
void eachSpan(QStringView xml, QStringView open, bool openNeedsEnd, QStringView close, Each each) {
  qsizetype from = 0;
  for (;;) {
    qsizetype at = xml.indexOf(open, from);
    if (openNeedsEnd)
      while (at >= 0 && at + open.size() < xml.size() && xml[at + open.size()] != u' ' && xml[at + open.size()] != u'>')
        at = xml.indexOf(open, at + open.size());
    if (at < 0) return;
    const qsizetype end = xml.indexOf(close, at + open.size());
    if (end < 0) return;
    each(xml.mid(at, end + close.size() - at));
    from = end + close.size();
  }
}

// The text of a Word table cell: the runs "<w:t …>text</w:t>" joined.
QString docxText(QStringView cell) {
  QString out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = cell.indexOf(u"<w:t", from);
    if (at < 0) break;
    from = at + 4;
    if (from >= cell.size() || (cell[from] != u'>' && cell[from] != u' ')) continue;
    const qsizetype gt = cell.indexOf(u'>', from);
    if (gt < 0) break;
    if (cell[gt - 1] == u'/') {
      from = gt + 1;
      continue;
    }
    const qsizetype lt = cell.indexOf(u'<', gt + 1);
    if (lt < 0) break;
    if (cell.mid(lt).startsWith(u"</w:t>")) out += cell.mid(gt + 1, lt - gt - 1);
    from = lt;
  }
  return xmlEntitiesRead(out);
}

// ---- the general reader: pugixml over the shared archive, element names with any prefix

const char* localName(const pugi::xml_node& n) {
  const char* name = n.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}
bool is(const pugi::xml_node& n, const char* local) { return std::strcmp(localName(n), local) == 0; }
const char* attrOf(const pugi::xml_node& n, const char* local) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    const char* colon = std::strrchr(name, ':');
    if (std::strcmp(colon ? colon + 1 : name, local) == 0) return a.value();
  }
  return nullptr;
}
pugi::xml_node childOf(const pugi::xml_node& n, const char* local) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && is(c, local)) return c;
  return {};
}
// The text of every "t" element below, without recursion.
QString runsOf(const pugi::xml_node& n) {
  QString out;
  std::vector<pugi::xml_node> stack{n};
  while (!stack.empty()) {
    const pugi::xml_node x = stack.back();
    stack.pop_back();
    if (x.type() == pugi::node_element && is(x, "rPh")) continue;
    if (x.type() == pugi::node_element && is(x, "t")) {
      out += QString::fromUtf8(x.text().get());
      continue;
    }
    std::vector<pugi::xml_node> kids;
    for (pugi::xml_node c = x.first_child(); c; c = c.next_sibling()) kids.push_back(c);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

pugi::xml_document parsed(const QByteArray& bytes) {
  pugi::xml_document doc;
  if (!doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))) throw std::runtime_error("malformed XML");
  return doc;
}

QString resolve(const QString& folder, const QString& target) {
  QString t = target.section(u'#', 0, 0);
  const QString whole = t.startsWith(u'/') ? t.mid(1) : folder + t;
  QStringList kept;
  for (const QString& s : whole.split(u'/')) {
    if (s.isEmpty() || s == u".") continue;
    if (s == u"..") {
      if (!kept.isEmpty()) kept.removeLast();
      continue;
    }
    kept.append(s);
  }
  return kept.join(u'/');
}

}  // namespace

QString DataAudit::decodedText(const QByteArray& bytes) {
  // Only what the line bound can use is decoded: up to the end of the line after the last
  // one read, and never more than kMaxTextBytes.
  qsizetype end = std::min<qsizetype>(bytes.size(), kMaxTextBytes);
  int lines = 0;
  for (qsizetype i = 0; i < end; ++i) {
    const char c = bytes[i];
    if (c != '\n' && c != '\r') continue;
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    if (++lines > kMaxLines) {
      end = i + 1;
      break;
    }
  }
  // A cut inside a character would read as a garbled character: step back to its start.
  if (end < bytes.size()) {
    qsizetype back = 0;
    while (back < 3 && end - back > 0 && (static_cast<unsigned char>(bytes[end - back]) & 0xC0) == 0x80) ++back;
    if ((static_cast<unsigned char>(bytes[end - back]) & 0xC0) == 0xC0) end -= back;
  }
  QStringDecoder decode(QStringDecoder::Utf8);  // malformed sequences become U+FFFD
  return withoutBom(decode(QByteArrayView(bytes).first(end)));
}

std::optional<QChar> DataAudit::delimiterOf(const QString& textIn) {
  const QStringView text = QStringView(textIn).left(20000);
  QList<QStringView> sample;
  for (const auto& l : linesOf(text, kMaxLines)) {
    if (l.trimmed().isEmpty()) continue;
    sample.append(l);
    if (sample.size() == 20) break;
  }
  if (sample.size() < 2) return std::nullopt;
  std::optional<QChar> best;
  qint64 bestScore = 0;
  for (const QChar d : {QChar(u'\t'), QChar(u';'), QChar(u'|'), QChar(u',')}) {
    QList<int> counts;
    for (const auto& l : sample) counts.append(static_cast<int>(splitLine(l, d).size()) - 1);
    int mode = 0, modeLines = 0;
    QHash<int, int> freq;
    for (const int c : counts) ++freq[c];
    for (const int c : counts) {
      if (freq[c] > modeLines) {
        mode = c;
        modeLines = freq[c];
      }
    }
    if (mode == 0 || modeLines < 0.7 * sample.size()) continue;
    const qint64 score = static_cast<qint64>(mode) * modeLines;
    if (!best || score > bestScore) {
      best = d;
      bestScore = score;
    }
  }
  return best;
}

QStringList DataAudit::splitLine(QStringView line, QChar delimiter) {
  if (!line.contains(u'"')) {
    QStringList out;
    for (const auto& piece : line.split(delimiter)) out.append(piece.toString());
    return out;
  }
  QStringList out;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == u'"') {
      if (!quoted) {
        quoted = true;
      } else if (i + 1 < line.size() && line[i + 1] == u'"') {
        field += u'"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == delimiter && !quoted) {
      out.append(field);
      field.clear();
    } else {
      field += c;
    }
  }
  out.append(field);
  return out;
}

AuditTable DataAudit::parseDelimited(const QString& text, QChar delimiter) {
  AuditTable out;
  for (const auto& l : linesOf(text, kMaxLines)) {
    if (l.trimmed().isEmpty()) continue;
    AuditRow row;
    for (const auto& f : splitLine(l, delimiter)) row.append(cleaned(f));
    out.append(row);
  }
  return out;
}

QChar DataAudit::fileDelimiter(const QString& text) {
  // The reader looks at the first 256 KiB of the bytes; as many characters hold at least that.
  return QChar(QLatin1Char(csvSeparatorOf(QStringView(text).left(256 * 1024).toUtf8())));
}

DataAudit::Findings DataAudit::auditDelimited(const QString& text, std::optional<QChar> delimiter) {
  const auto d = delimiter ? delimiter : delimiterOf(text);
  if (!d) return {};
  const AuditTable rows = parseDelimited(text, *d);
  QHash<qsizetype, int> freq;
  for (const auto& r : rows) ++freq[r.size()];
  qsizetype usual = 0;
  int usualCount = 0;
  for (const auto& r : rows)
    if (freq[r.size()] > usualCount) {
      usual = r.size();
      usualCount = freq[r.size()];
    }
  Findings out;
  int odd = 0;
  for (int i = 0; i < rows.size() && odd < 3; ++i) {
    if (rows[i].size() == usual) continue;
    ++odd;
    out.append({1, QStringLiteral("Row ") + QString::number(i + 1) + QStringLiteral(" has ") +
                       QString::number(rows[i].size()) + QStringLiteral(" columns where the others have ") +
                       QString::number(usual) + QStringLiteral(": probably a stray delimiter.")});
  }
  out += audit(rows);
  return out;
}

QList<AuditTable> DataAudit::textTables(const QString& text) {
  QList<AuditTable> out;
  AuditTable current;
  auto endTable = [&] {
    if (current.size() >= 3) out.append(current);
    current.clear();
  };
  for (const auto& raw : linesOf(text, kMaxLines)) {
    const QStringView line = raw.trimmed();
    const QChar sep = line.contains(u'|') ? QChar(u'|') : line.contains(u'\t') ? QChar(u'\t') : QChar();
    if (sep.isNull() || line.count(sep) < 2) {
      endTable();
      continue;
    }
    if (std::all_of(line.begin(), line.end(),
                    [](QChar c) { return c == u'|' || c == u':' || c == u'-' || c.isSpace(); }))
      continue;
    QList<QStringView> fields = line.split(sep);
    if (sep == u'|') {
      if (!fields.isEmpty() && fields.first().trimmed().isEmpty()) fields.removeFirst();
      if (!fields.isEmpty() && fields.last().trimmed().isEmpty()) fields.removeLast();
    }
    AuditRow row;
    for (const auto& f : fields) row.append(cleaned(f.toString()));
    current.append(row);
  }
  endTable();
  return out;
}

QList<AuditTable> DataAudit::docxTables(const QByteArray& bytes) {
  OfficeArchive zip(bytes);
  if (!zip.has(QStringLiteral("word/document.xml"))) return {};
  QStringDecoder decode(QStringDecoder::Utf8);
  const QString xml = decode(zip.entry(QStringLiteral("word/document.xml")));
  QList<AuditTable> out;
  eachSpan(xml, u"<w:tbl>", false, u"</w:tbl>", [&](QStringView table) {
    AuditTable rows;
    eachSpan(table, u"<w:tr", true, u"</w:tr>", [&](QStringView tr) {
      AuditRow row;
      eachSpan(tr, u"<w:tc", true, u"</w:tc>", [&](QStringView tc) { row.append(cleaned(docxText(tc))); });
      rows.append(row);
    });
    out.append(rows);
  });
  return out;
}

std::optional<QList<SheetCells>> DataAudit::decoded(const QByteArray& bytes) {
  try {
    OfficeArchive zip(bytes);
    const auto book = parsed(zip.entry(QStringLiteral("xl/workbook.xml")));
    QHash<QString, QString> targets;
    if (zip.has(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
      const auto rels = parsed(zip.entry(QStringLiteral("xl/_rels/workbook.xml.rels")));
      for (pugi::xml_node r = rels.document_element().first_child(); r; r = r.next_sibling()) {
        const char* id = attrOf(r, "Id");
        const char* target = attrOf(r, "Target");
        if (id && target)
          targets.insert(QString::fromUtf8(id), resolve(QStringLiteral("xl/"), QString::fromUtf8(target)));
      }
    }
    QStringList strings;
    if (zip.has(QStringLiteral("xl/sharedStrings.xml"))) {
      const auto sst = parsed(zip.entry(QStringLiteral("xl/sharedStrings.xml")));
      for (pugi::xml_node si = sst.document_element().first_child(); si; si = si.next_sibling())
        if (is(si, "si")) strings.append(runsOf(si));
    }
    QList<SheetCells> out;
    const pugi::xml_node sheetsNode = childOf(book.document_element(), "sheets");
    int number = 0;
    for (pugi::xml_node s = sheetsNode.first_child(); s; s = s.next_sibling()) {
      if (!is(s, "sheet")) continue;
      ++number;
      const char* name = attrOf(s, "name");
      const char* id = attrOf(s, "id");
      QString part = id ? targets.value(QString::fromUtf8(id)) : QString();
      if (part.isEmpty()) part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(number);
      if (!zip.has(part)) continue;
      const auto doc = parsed(zip.entry(part));
      SheetCells sheet;
      sheet.name = name ? QString::fromUtf8(name) : QStringLiteral("Sheet%1").arg(number);
      const pugi::xml_node data = childOf(doc.document_element(), "sheetData");
      int rowIndex = -1;
      for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
        if (!is(r, "row")) continue;
        const char* rAttr = attrOf(r, "r");
        bool ok = false;
        const int given = rAttr ? QString::fromUtf8(rAttr).toInt(&ok) : 0;
        rowIndex = ok && given >= 1 ? given - 1 : rowIndex + 1;
        if (rowIndex >= kMaxSheetRows || rowIndex >= kXlsxMaxRows) break;
        int colIndex = -1;
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
          if (!is(c, "c")) continue;
          const char* ref = attrOf(c, "r");
          int column = colIndex + 1;
          if (ref) {
            QString letters;
            for (const char* p = ref; *p && ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')); ++p)
              letters += QChar::fromLatin1(*p).toUpper();
            if (!letters.isEmpty() && letters.size() <= 3) column = columnIndex(letters);
          }
          if (column < 0 || column >= kXlsxMaxColumns) continue;
          colIndex = column;
          const QString type = QString::fromUtf8(attrOf(c, "t") ? attrOf(c, "t") : "");
          const QString v = QString::fromUtf8(childOf(c, "v").text().get());
          AuditCell value;
          if (childOf(c, "f")) {
            value = kMark;
          } else if (type == u"s") {
            bool okIndex = false;
            const int index = v.toInt(&okIndex);
            if (okIndex && index >= 0 && index < strings.size()) value = strings[index];
          } else if (type == u"inlineStr") {
            value = runsOf(childOf(c, "is"));
          } else if (type == u"b") {
            value = v == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
          } else if (type == u"str" || type == u"e" || type == u"d") {
            value = v;
          } else if (!v.isEmpty()) {
            bool okInt = false;
            const qint64 i = v.toLongLong(&okInt);
            if (okInt) {
              value = i;
            } else {
              bool okReal = false;
              const double d = v.toDouble(&okReal);
              value = okReal && std::isfinite(d) ? AuditCell(d) : AuditCell(v);
            }
          }
          if (const auto* t = std::get_if<QString>(&value); t && t->isEmpty()) value = AuditCell();
          if (isEmptyCell(value)) continue;
          sheet.cells.append(SheetCell{rowIndex, column, std::move(value)});
        }
      }
      sheet.order();
      out.append(sheet);
    }
    return out;
  } catch (...) {
    return std::nullopt;
  }
}

namespace {

std::optional<QList<SheetCells>> sheetsOfBook(const QByteArray& bytes) {
  if (auto s = readXlsxCells(bytes, DataAudit::kMaxSheetRows)) return s;
  return DataAudit::decoded(bytes);
}

// The formula marker in every formula cell that has no stored value.
void withFormulas(SheetCells& sheet) {
  for (const auto& [at, text] : sheet.formulas)
    if (isEmptyCell(sheet.value(at.first, at.second)))
      sheet.cells.append(SheetCell{at.first, at.second, DataAudit::kMark});
  sheet.order();
}

}  // namespace

QStringList DataAudit::workbook(const QByteArray& bytes) {
  try {
    auto sheets = sheetsOfBook(bytes);
    if (!sheets) return {};
    NamedFindings named;
    for (SheetCells& sheet : *sheets) {
      // The same part listed again finds what its first listing found.
      if (sheet.sameAs >= 0) {
        named.append({sheet.name, named[sheet.sameAs].second});
        continue;
      }
      Findings found;
      for (const QString& t : FormulaAudit::check(sheet)) found.append({0, t});
      withFormulas(sheet);
      found += audit(sheet.table(kMaxSheetPlaces), &sheet.formulas);
      named.append({sheet.name, found});
    }
    return report(named);
  } catch (...) {
    return {};
  }
}

QStringList DataAudit::docx(const QByteArray& bytes) {
  try {
    const auto tables = docxTables(bytes);
    NamedFindings named;
    for (int i = 0; i < tables.size(); ++i)
      named.append({QStringLiteral("Table ") + QString::number(i + 1), audit(tables[i])});
    return report(named);
  } catch (...) {
    return {};
  }
}

QStringList DataAudit::csv(const QString& text) {
  try {
    return report({{QString(), auditDelimited(withoutBom(text))}});
  } catch (...) {
    return {};
  }
}

QStringList DataAudit::text(const QString& textIn) {
  try {
    const QString text = withoutBom(textIn);
    const auto tables = textTables(text);
    if (tables.isEmpty()) return report({{QString(), auditDelimited(text)}});
    NamedFindings named;
    for (int i = 0; i < tables.size(); ++i)
      named.append({QStringLiteral("Table ") + QString::number(i + 1), audit(tables[i])});
    return report(named);
  } catch (...) {
    return {};
  }
}

QStringList DataAudit::file(const QString& fileName, const QByteArray& bytes) {
  try {
    const QString ext = extensionOf(fileName);
    if (ext == u"xlsx" || ext == u"xlsm") return workbook(bytes);
    if (ext == u"docx") return docx(bytes);
    if (ext == u"csv" || ext == u"tsv") {
      const QString text = decodedText(bytes);
      return report({{QString(), auditDelimited(text, fileDelimiter(text))}});
    }
    if (ext == u"txt" || ext == u"md") return text(decodedText(bytes));
    return {};
  } catch (...) {
    return {};
  }
}

QList<DataAudit::NamedTable> DataAudit::sheetsOf(const QString& fileName, const QByteArray& bytes) {
  try {
    const QString ext = extensionOf(fileName);
    QList<NamedTable> out;
    if (ext == u"xlsx" || ext == u"xlsm") {
      const auto sheets = sheetsOfBook(bytes);
      if (!sheets) return {};
      qint64 room = kMaxBookPlaces;
      for (const SheetCells& sheet : *sheets) {
        if (sheet.sameAs >= 0) {  // the table of its first listing, shared
          out.append({sheet.name, out[sheet.sameAs].second});
          continue;
        }
        AuditTable table = sheet.table(std::min(kMaxSheetPlaces, room));
        for (const AuditRow& row : table) room -= std::max<qint64>(1, row.size());
        out.append({sheet.name, std::move(table)});
      }
      return out;
    }
    if (ext == u"docx") {
      const auto tables = docxTables(bytes);
      for (int i = 0; i < tables.size(); ++i)
        out.append({QStringLiteral("Table ") + QString::number(i + 1), tables[i]});
      return out;
    }
    if (ext == u"csv" || ext == u"tsv" || ext == u"txt" || ext == u"md") {
      const QString text = decodedText(bytes);
      const auto tables = textTables(text);
      for (int i = 0; i < tables.size(); ++i)
        out.append({QStringLiteral("Table ") + QString::number(i + 1), tables[i]});
      if (!out.isEmpty()) return out;
      const auto d = ext == u"csv" || ext == u"tsv" ? std::optional(fileDelimiter(text)) : delimiterOf(text);
      if (!d) return {};
      out.append({QString(), parseDelimited(text, *d)});
      return out;
    }
    return {};
  } catch (...) {
    return {};
  }
}
