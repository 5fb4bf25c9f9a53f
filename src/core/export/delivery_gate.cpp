/*
 * Checks the bytes of a finished file and returns the first problem found as a sentence, or
 * nothing. problemWith picks the check by file extension: a PDF is tested for its start and end
 * marks, an Office package in depth. officeProblem unpacks the entries, tests the XML parts, then
 * compares content types, links and workbook sheets with the names actually in the package. Trees
 * needed by later steps are owned by one map, and the node pointers handed to callbacks are valid
 * only while that map holds them.
 */
#include "core/export/delivery_gate.h"

#include "core/files/office_archive.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

// A libxml2 tree has to be released with xmlFreeDoc, which also frees its nodes.
struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using XmlDoc = std::unique_ptr<xmlDoc, DocFree>;

// Strict: UTF-8 as declared, one root, no character references to forbidden characters,
// the parser's own nesting limit, no network and no entity substitution.
XmlDoc parseStrict(const QByteArray& bytes) {
  // A function-local static, so the library is initialised once even when several threads arrive
  // together.
  static const bool ready = [] {
    xmlInitParser();
    return true;
  }();
  (void)ready;
  // Without the recover option, XML that is not well-formed gives null instead of a partial tree.
  xmlDoc* doc = xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), "part.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
  if (doc && !xmlDocGetRootElement(doc)) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  return XmlDoc(doc);
}

// The same strictness without building a tree, for parts only checked for being
// well-formed: most of a package's bytes are its sheets and slides.
bool wellFormed(const QByteArray& bytes) {
  // With its callbacks left null, the handler makes the parser read and check the syntax and keep
  // nothing.
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.constData(), static_cast<int>(bytes.size()));
  if (!ctxt) return false;
  xmlSAXHandler* old = ctxt->sax;
  ctxt->sax = &sax;
  ctxt->userData = nullptr;
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlParseDocument(ctxt);
  // errNo also catches errors that leave wellFormed set, such as an undeclared namespace prefix.
  const bool ok = ctxt->wellFormed != 0 && ctxt->errNo == 0;
  // xmlFreeParserCtxt frees the handler it finds in the context. The original goes back first,
  // since `sax` lives on the stack.
  ctxt->sax = old;
  xmlFreeParserCtxt(ctxt);
  return ok;
}

// A missing attribute and an empty one both give an empty string; use propAnyNs where the
// difference matters.
QString prop(xmlNode* n, const char* name) {
  for (xmlAttr* a = n->properties; a; a = a->next) {
    if (std::strcmp(reinterpret_cast<const char*>(a->name), name) != 0) continue;
    // Only attributes without a namespace count: "Id", "Target", "PartName".
    if (a->ns) continue;
    xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
    const QString out = QString::fromUtf8(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return out;
  }
  return {};
}

// Finds an attribute by its local name whatever its prefix, so r:id="rId1" is found as "id". The
// first match wins.
std::optional<QString> propAnyNs(xmlNode* n, const char* local) {
  for (xmlAttr* a = n->properties; a; a = a->next) {
    if (std::strcmp(reinterpret_cast<const char*>(a->name), local) != 0) continue;
    xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
    const QString out = QString::fromUtf8(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return out;
  }
  return std::nullopt;
}

// Compares the local name only, so a prefixed x:sheet also counts as "sheet".
bool named(xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// Every element of the tree named `name`, in document order, without recursion.
template <class F>
void eachElement(xmlDoc* doc, const char* name, F f) {
  std::vector<xmlNode*> stack{xmlDocGetRootElement(doc)};
  while (!stack.empty()) {
    xmlNode* n = stack.back();
    stack.pop_back();
    if (!n) continue;
    if (named(n, name)) f(n);
    std::vector<xmlNode*> kids;
    for (xmlNode* c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) kids.push_back(c);
    // Pushed in reverse so that the first child is popped first, which gives document order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
}

int hexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Works on UTF-8 bytes, because an escape names a byte and a character may need several: "%C3%A9"
// becomes two bytes and then one "é". A "%" without two hex digits throws BadTarget when strict
// and is otherwise kept as it stands.
QString decodePercent(const QString& text, bool strict) {
  QByteArray out;
  const QByteArray utf8 = text.toUtf8();
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '%') {
      const int hi = i + 1 < utf8.size() ? hexValue(QChar::fromLatin1(utf8[i + 1])) : -1;
      const int lo = i + 2 < utf8.size() ? hexValue(QChar::fromLatin1(utf8[i + 2])) : -1;
      if (hi >= 0 && lo >= 0) {
        out.append(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
      if (strict) throw DeliveryGate::BadTarget("a link's target has a malformed escape");
    }
    out.append(c);
  }
  return QString::fromUtf8(out);
}

// Turns a link's target into an entry name. The folder must be empty or end in "/". With
// "xl/worksheets/" and "../drawings/drawing1.xml", the ".." removes "worksheets" and the result is
// "xl/drawings/drawing1.xml".
QString resolveWith(const QString& folder, const QString& target, bool strict) {
  QString path = target;
  // The fragment is cut before decoding, so an escaped "%23" stays part of the name.
  const qsizetype hash = path.indexOf(QLatin1Char('#'));
  if (hash >= 0) path.truncate(hash);
  path = decodePercent(path, strict);
  // A leading slash means the package root, and the folder is then ignored.
  path = path.startsWith(QLatin1Char('/')) ? path.mid(1) : folder + path;
  QStringList kept;
  for (const QString& seg : path.split(QLatin1Char('/'))) {
    if (seg.isEmpty() || seg == QLatin1String(".")) continue;
    if (seg == QLatin1String("..")) {
      // A ".." at the root has nothing to remove and is ignored.
      if (!kept.isEmpty()) kept.removeLast();
      continue;
    }
    kept.append(seg);
  }
  return kept.join(QLatin1Char('/'));
}

// "_rels/.rels" gives "rels"; a name without a dot gives an empty string.
QString extensionOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

std::optional<QString> workbookProblem(const std::map<QString, XmlDoc>& parsed) {
  const auto book = parsed.find(QStringLiteral("xl/workbook.xml"));
  const auto rels = parsed.find(QStringLiteral("xl/_rels/workbook.xml.rels"));
  // Word and PowerPoint packages normally lack these parts and pass here.
  if (book == parsed.end() || rels == parsed.end()) return std::nullopt;
  QSet<QString> ids;
  eachElement(rels->second.get(), "Relationship", [&](xmlNode* n) { ids.insert(prop(n, "Id")); });
  QSet<QString> names;
  std::optional<QString> problem;
  eachElement(book->second.get(), "sheet", [&](xmlNode* n) {
    // eachElement cannot be stopped early, so after the first problem the remaining calls do
    // nothing.
    if (problem) return;
    const QString name = propAnyNs(n, "name").value_or(QString());
    // Compared in lower case because Excel treats "Data" and "data" as the same sheet name.
    if (names.contains(name.toLower())) {
      problem = QStringLiteral("two sheets are named \"%1\"").arg(name);
      return;
    }
    names.insert(name.toLower());
    const auto id = propAnyNs(n, "id");
    // With rId1 and rId2 in the links file, a sheet that asks for rId3 is reported.
    if (!id || !ids.contains(*id)) problem = QStringLiteral("sheet \"%1\" has no link to its part").arg(name);
  });
  return problem;
}

}  // namespace

// Throws BadTarget on a malformed escape; officeProblem turns that into an answer.
QString DeliveryGate::resolve(const QString& folder, const QString& target) {
  return resolveWith(folder, target, true);
}

QString DeliveryGate::resolveLenient(const QString& folder, const QString& target) {
  return resolveWith(folder, target, false);
}

std::optional<QString> DeliveryGate::problemWith(const QString& fileName, const QByteArray& bytes) {
  if (bytes.isEmpty()) return QStringLiteral("the file is empty");
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  // Lower-cased, so "Report.XLSX" gets the Office check. Other extensions are only checked for
  // being non-empty.
  const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
  if (ext == QLatin1String("xlsx") || ext == QLatin1String("docx") || ext == QLatin1String("pptx"))
    return officeProblem(bytes);
  if (ext == QLatin1String("pdf")) return pdfProblem(bytes);
  return std::nullopt;
}

std::optional<QString> DeliveryGate::pdfProblem(const QByteArray& bytes) {
  if (!bytes.startsWith("%PDF-")) return QStringLiteral("it is not a PDF");
  // Searches the last 2048 bytes, since a writer may add bytes after the mark; a shorter file is
  // searched whole.
  if (!bytes.right(2048).contains("%%EOF")) return QStringLiteral("the PDF is cut off");
  return std::nullopt;
}

std::optional<QString> DeliveryGate::officeProblem(const QByteArray& bytes) {
  // Keeps the package's order. Binary parts are listed with empty data because only their names
  // are needed later.
  std::vector<std::pair<QString, QByteArray>> entries;
  try {
    OfficePackage zip(bytes);
    for (const QString& name : zip.names()) {
      const bool xml = name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels"));
      // Checks the CRC and the bounds; a worksheet may be a large log, within the larger
      // bound, and a picture or other binary part is unpacked only to check it, so a large
      // photo in a report is no reason to refuse the package.
      if (!xml) {
        zip.verify(name);
        entries.emplace_back(name, QByteArray());
        continue;
      }
      QByteArray data = name.startsWith(QLatin1String("xl/worksheets/")) ? zip.largeEntry(name) : zip.entry(name);
      entries.emplace_back(name, std::move(data));
    }
  } catch (const OfficePastBounds& e) {
    return QString::fromUtf8(e.what());  // which bound, and its figure
  } catch (...) {
    return QStringLiteral("the file is not a valid Office package");
  }
  QSet<QString> files;
  for (const auto& e : entries) files.insert(e.first);
  const QString typesName = QStringLiteral("[Content_Types].xml");
  // Must hold before the steps below, which read this part's tree without checking for null.
  if (!files.contains(typesName)) return QStringLiteral("its list of content types is missing");

  std::map<QString, XmlDoc> parsed;
  std::vector<QString> order;
  for (const auto& [name, data] : entries) {
    if (!name.endsWith(QLatin1String(".xml")) && !name.endsWith(QLatin1String(".rels"))) continue;
    // Only these parts are read again later, so only they are kept as trees.
    const bool read = name == QLatin1String("[Content_Types].xml") || name.endsWith(QLatin1String(".rels")) ||
                      name == QLatin1String("xl/workbook.xml");
    if (!read) {
      if (!wellFormed(data)) return QStringLiteral("part %1 is not well-formed XML").arg(name);
      continue;
    }
    XmlDoc doc = parseStrict(data);
    if (!doc) return QStringLiteral("part %1 is not well-formed XML").arg(name);
    // Keeps the package's order, which the sorted map loses, and lists a repeated name once. The
    // first problem reported therefore follows the file.
    if (!parsed.count(name)) order.push_back(name);
    parsed[name] = std::move(doc);
  }

  xmlDoc* types = parsed[typesName].get();
  QSet<QString> defaults, overrides;
  eachElement(types, "Default", [&](xmlNode* n) { defaults.insert(prop(n, "Extension").toLower()); });
  std::optional<QString> problem;
  QSet<QString> seen;
  eachElement(types, "Override", [&](xmlNode* n) {
    QString part = prop(n, "PartName");
    // Part names start with a slash and entry names do not: "/xl/workbook.xml" becomes
    // "xl/workbook.xml".
    if (part.startsWith(QLatin1Char('/'))) part.remove(0, 1);
    overrides.insert(part);
    if (problem) return;
    if (seen.contains(part.toLower()))
      problem = QStringLiteral("part %1 is listed twice in its content types").arg(part);
    seen.insert(part.toLower());
  });
  if (problem) return problem;
  for (const auto& e : entries) {
    if (e.first == typesName) continue;
    // An override must match the entry name exactly, while a default covers an extension: with a
    // Default for "png", "xl/media/image1.png" needs no override.
    if (!overrides.contains(e.first) && !defaults.contains(extensionOf(e.first)))
      return QStringLiteral("part %1 has no content type").arg(e.first);
  }

  // Parts that only one link in a links file may use, such as a worksheet, slide or numbered
  // header. Others, such as pictures, may be shared.
  static const QRegularExpression owned(
      QStringLiteral("^(xl/(worksheets|chartsheets)/|ppt/slides/|word/(header|footer)\\d)"));
  for (const QString& name : order) {
    if (!name.endsWith(QLatin1String(".rels"))) continue;
    QString folder = name.left(name.lastIndexOf(QLatin1Char('/')) + 1);
    // Links are relative to the folder above "_rels/", whose six characters are cut:
    // "xl/_rels/workbook.xml.rels" gives "xl/", and "_rels/.rels" gives the root.
    if (folder.endsWith(QLatin1String("_rels/"))) folder.chop(6);
    // Both sets start empty for each links file, since ids need to be unique only within one.
    QSet<QString> ids, ownedTargets;
    eachElement(parsed[name].get(), "Relationship", [&](xmlNode* n) {
      if (problem) return;
      const QString id = prop(n, "Id");
      if (ids.contains(id)) {
        problem = QStringLiteral("two links in %1 share one id").arg(name);
        return;
      }
      ids.insert(id);
      // An external target is not a part of the package, so only its id is checked.
      if (prop(n, "TargetMode") == QLatin1String("External")) return;
      const QString target = prop(n, "Target");
      if (target.isEmpty()) {
        problem = QStringLiteral("a link in %1 has no target").arg(name);
        return;
      }
      QString path;
      try {
        path = resolve(folder, target);
      } catch (const BadTarget&) {
        // A reader cannot follow it either: an answer like every other problem.
        problem = QStringLiteral("a link in %1 has a target that is not well-formed (%2)").arg(name, target);
        return;
      }
      // The comparison is case-sensitive: a link to "Sheet1.xml" does not find "sheet1.xml".
      if (!files.contains(path)) {
        problem = QStringLiteral("a link in %1 points at a missing part (%2)").arg(name, path);
        return;
      }
      if (owned.match(path).hasMatch()) {
        if (ownedTargets.contains(path))
          problem = QStringLiteral("two items in %1 use the same part (%2)").arg(name, path);
        ownedTargets.insert(path);
      }
    });
    if (problem) return problem;
  }
  return workbookProblem(parsed);
}
