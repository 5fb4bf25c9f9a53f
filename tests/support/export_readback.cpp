/*
 * Hands exported bytes to outside programs or parsing libraries and turns the results into plain
 * values a test can compare. The helpers that read a PDF's text, page count and fonts go through
 * runOn, which writes the bytes to a temporary file, runs a command-line tool on it and returns
 * its output. Page images and conversions start their own process, because their results are
 * files. The package helpers unzip in memory, and xml parses what part finds. An absent tool or a
 * missing part comes back as an empty result or, from xml, as a document with ok false.
 */
#include "support/export_readback.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/export/office_tools.h"

namespace readback {

bool hasTool(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

std::optional<QString> runOn(const QString& program, const QStringList& argsBefore, const QByteArray& bytes,
                             const QString& suffix, const QStringList& argsAfter) {
  if (!hasTool(program)) return std::nullopt;
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(QStringLiteral("in.") + suffix);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return std::nullopt;
  f.write(bytes);
  // Closed before the tool starts, so that the buffered bytes are on disk when it opens the file.
  f.close();
  QProcess p;
  p.start(program, argsBefore + QStringList{path} + argsAfter);
  // A run longer than a minute or a non-zero exit code counts as no result. A process still
  // running at that point is killed when p is destroyed on return.
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(p.readAllStandardOutput());
}

std::optional<QString> pdfText(const QByteArray& pdf, const QStringList& options) {
  // The "-" after the input path sends the text to standard output, where runOn reads it; without
  // it pdftotext would write a file beside the input.
  return runOn(QStringLiteral("pdftotext"), options, pdf, QStringLiteral("pdf"), {QStringLiteral("-")});
}

std::optional<int> pdfPages(const QByteArray& pdf) {
  const auto info = runOn(QStringLiteral("pdfinfo"), {}, pdf, QStringLiteral("pdf"));
  if (!info) return std::nullopt;
  // The label is six characters long, so "Pages:   12" leaves "   12", which trims to 12.
  for (const QString& line : info->split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
  return std::nullopt;
}

std::optional<std::vector<PdfFontRow>> pdfFonts(const QByteArray& pdf) {
  const auto out = runOn(QStringLiteral("pdffonts"), {}, pdf, QStringLiteral("pdf"));
  if (!out) return std::nullopt;
  std::vector<PdfFontRow> rows;
  const QStringList lines = out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The first two lines are the column headings and the dashes under them.
  for (int i = 2; i < lines.size(); ++i) {
    const QStringList cols = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (cols.size() < 5) continue;
    // name, type (one or two words), encoding, emb, sub, uni, object, id
    PdfFontRow r;
    r.name = cols[0];
    // Columns are counted from the end because the type can hold a space. "ABC+Inter CID TrueType
    // Identity-H yes yes yes 12 0" splits into 9, so cols[4] is the embedded flag and the type is
    // the 2 words from index 1.
    const int n = static_cast<int>(cols.size());
    r.embedded = cols[n - 5] == QLatin1String("yes");
    r.type = cols.mid(1, n - 7).join(QLatin1Char(' '));
    rows.push_back(r);
  }
  return rows;
}

QStringList pdfPageImages(const QByteArray& pdf, const QString& folder, const QString& prefix, int dpi) {
  if (!hasTool(QStringLiteral("pdftoppm"))) return {};
  QDir().mkpath(folder);
  // The input goes into the caller's folder, not a temporary one, and stays there beside the
  // images.
  const QString in = QDir(folder).filePath(prefix + QStringLiteral(".pdf"));
  QFile f(in);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(pdf);
  f.close();
  QProcess p;
  p.start(QStringLiteral("pdftoppm"),
          {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), in, QDir(folder).filePath(prefix)});
  p.waitForFinished(60000);
  QStringList out;
  // pdftoppm pads the page numbers to one width, so sorting by name gives page order.
  for (const QString& e : QDir(folder).entryList({prefix + QStringLiteral("*.png")}, QDir::Files, QDir::Name))
    out << QDir(folder).filePath(e);
  return out;
}

std::optional<QByteArray> part(const QByteArray& package, const QString& name) {
  // A package that cannot be unzipped reads the same as one without the part.
  try {
    for (const auto& [n, bytes] : unzipParts(package))
      if (n == name) return bytes;
  } catch (...) {
  }
  return std::nullopt;
}

QStringList partNames(const QByteArray& package) {
  QStringList out;
  try {
    for (const auto& p : unzipParts(package)) out << p.first;
  } catch (...) {
  }
  return out;
}

std::unique_ptr<Xml> xml(const QByteArray& package, const QString& name) {
  auto x = std::make_unique<Xml>();
  const auto bytes = part(package, name);
  if (!bytes) {
    x->error = QStringLiteral("no part ") + name;
    return x;
  }
  // pugixml parses a copy of the buffer, so the document stays valid after bytes is gone.
  const auto res = x->doc.load_buffer(bytes->constData(), static_cast<size_t>(bytes->size()));
  x->ok = static_cast<bool>(res);
  // Filled on success too, with pugixml's "No error", so success is told by ok and not by an empty
  // text.
  x->error = QString::fromUtf8(res.description());
  return x;
}

QStringList childNames(const pugi::xml_node& node) {
  QStringList out;
  // Text nodes are children as well and have an empty name, so mixed content gives empty entries.
  for (const auto& c : node.children()) out << QString::fromUtf8(c.name());
  return out;
}

bool hasLibreOffice() { return hasTool(QStringLiteral("soffice")); }

std::optional<QByteArray> convert(const QByteArray& bytes, const QString& suffix, const QString& target,
                                  bool recalculate) {
  if (!hasLibreOffice()) return std::nullopt;
  QTemporaryDir dir;
  const QString in = QDir(dir.path()).filePath(QStringLiteral("report.") + suffix);
  QFile f(in);
  if (!f.open(QIODevice::WriteOnly)) return std::nullopt;
  f.write(bytes);
  f.close();
  // A profile of its own for every run: runs never share or wait on one another.
  const QString profile =
      QStringLiteral("-env:UserInstallation=file://") + QDir(dir.path()).filePath(QStringLiteral("profile"));
  if (recalculate) {
    // Calc's setting "recalculation on file load": always, for Excel and ODF files.
    QDir(dir.path()).mkpath(QStringLiteral("profile/user"));
    // Has to be in place before soffice starts, since the profile is read at startup.
    QFile settings(QDir(dir.path()).filePath(QStringLiteral("profile/user/registrymodifications.xcu")));
    if (!settings.open(QIODevice::WriteOnly)) return std::nullopt;
    settings.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
        "oor:op=\"fuse\">"
        "<value>0</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"ODFRecalcMode\" oor:op=\"fuse\">"
        "<value>0</value></prop></item>\n"
        "</oor:items>\n");
    settings.close();
  }
  QProcess p;
  p.start(QStringLiteral("soffice"), {profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"), target,
                                      QStringLiteral("--outdir"), dir.path(), in});
  if (!p.waitForFinished(120000)) {
    p.kill();
    return std::nullopt;
  }
  // The extension is what stands before the first colon: "csv:Text - txt - csv
  // (StarCalc):44,34,76" gives "csv".
  const QString ext = target.section(QLatin1Char(':'), 0, 0);
  QString name = QDir(dir.path()).filePath(QStringLiteral("report.") + ext);
  // A CSV of one chosen sheet is named after the sheet ("report-Summary.csv").
  if (!QFile::exists(name)) {
    const QStringList named = QDir(dir.path()).entryList({QStringLiteral("report-*.") + ext}, QDir::Files);
    if (!named.isEmpty()) name = QDir(dir.path()).filePath(named.first());
  }
  QFile out(name);
  // Success is judged by the output file, not by the exit code. It is read whole here because the
  // folder is removed on return.
  if (!out.open(QIODevice::ReadOnly)) return std::nullopt;
  return out.readAll();
}

}  // namespace readback
