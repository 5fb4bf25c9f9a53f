#pragma once

// Small Word packages for the patch and outline tests: a body written as XML, wrapped in
// the parts Word needs, plus a style part and a picture that no edit may touch; and
// python-docx (Debian's own python3) as an independent reader and writer.

#include "core/export/office_tools.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace docx_fixture {

inline const char* kNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";

inline QByteArray documentXml(const QString& body) {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ") + kNamespaces +
          QStringLiteral("><w:body>") + body + QStringLiteral("<w:sectPr/></w:body></w:document>"))
      .toUtf8();
}

inline PackageParts parts(const QByteArray& document) {
  PackageParts p;
  p.emplace_back("[Content_Types].xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
                 "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                 "ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/><Override "
                 "PartName=\"/word/document.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                 "<Override PartName=\"/word/styles.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>");
  p.emplace_back("_rels/.rels",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                 "Target=\"word/document.xml\"/></Relationships>");
  p.emplace_back("word/document.xml", document);
  p.emplace_back("word/_rels/document.xml.rels",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId5\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                 "Target=\"styles.xml\"/></Relationships>");
  p.emplace_back(
      "word/styles.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:style w:type=\"paragraph\" "
      "w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style></w:styles>");
  p.emplace_back("word/media/image1.png", QByteArray("\x89PNG\r\n\x1a\n not really a picture", 30));
  return p;
}

inline QByteArray docx(const QString& body) { return zipParts(parts(documentXml(body))); }

inline QString paragraph(const QString& text) {
  return QStringLiteral("<w:p><w:r><w:t>") + text + QStringLiteral("</w:t></w:r></w:p>");
}

// Debian's python3 carries python3-docx; the first python3 on the PATH may be another one.
inline QString pythonWithDocx() {
  for (const QString& p : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable("python3")}) {
    if (p.isEmpty()) continue;
    QProcess probe;
    probe.start(p, {"-c", "import docx"});
    if (probe.waitForFinished(20000) && probe.exitCode() == 0) return p;
  }
  return {};
}

// Runs a script with the document's path as sys.argv[1] (and an output path as argv[2]);
// its standard output, or none when it fails.
struct PythonRun {
  QString out;
  QByteArray written;
};
inline std::optional<PythonRun> runPython(const QString& python, const QString& script,
                                          const QByteArray& document = {}) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.docx"), out = dir.filePath("out.docx");
  if (!document.isEmpty()) {
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly)) return std::nullopt;
    f.write(document);
  }
  QProcess p;
  p.start(python, {"-c", script, in, out});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    qWarning().noquote() << p.readAllStandardError();
    return std::nullopt;
  }
  PythonRun run{QString::fromUtf8(p.readAllStandardOutput()), {}};
  QFile written(out);
  if (written.open(QIODevice::ReadOnly)) run.written = written.readAll();
  return run;
}

}  // namespace docx_fixture
