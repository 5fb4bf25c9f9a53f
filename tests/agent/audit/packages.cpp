#include "packages.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QFile>

#include <xlsxwriter.h>
#include <zip.h>

#include <stdexcept>

QByteArray zipOf(const Parts& parts) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("zip");
  std::vector<QByteArray> keep;
  keep.reserve(parts.size());
  for (const auto& [name, bytes] : parts) {
    keep.push_back(bytes);
    zip_source_t* s = zip_source_buffer(z, keep.back().constData(), static_cast<zip_uint64_t>(keep.back().size()), 0);
    const zip_int64_t i = zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (i < 0) throw std::runtime_error("zip add");
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 1);
  }
  zip_source_keep(src);
  if (zip_close(z) != 0) throw std::runtime_error("zip close");
  zip_source_open(src);
  zip_source_seek(src, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(src);
  zip_source_seek(src, 0, SEEK_SET);
  QByteArray out(static_cast<qsizetype>(size), '\0');
  zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

QByteArray sheetXml(const QByteArray& rows) {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
         rows + "</sheetData></worksheet>";
}

QByteArray sharedStringsXml(const QStringList& texts) {
  QByteArray out =
      R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
  for (const auto& t : texts) out += "<si><t>" + t.toHtmlEscaped().toUtf8() + "</t></si>";
  return out + "</sst>";
}

QByteArray workbookOf(const QList<std::pair<QString, QByteArray>>& sheets, const QByteArray& sharedStrings) {
  QByteArray book =
      R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
  QByteArray rels =
      R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  Parts parts;
  for (int i = 0; i < sheets.size(); ++i) {
    const QByteArray n = QByteArray::number(i + 1);
    book += "<sheet name=\"" + sheets[i].first.toHtmlEscaped().toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n +
            "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" +
            n + ".xml\"/>";
    parts.append({"xl/worksheets/sheet" + QString::fromLatin1(n) + ".xml", sheets[i].second});
  }
  book += "</sheets></workbook>";
  rels += "</Relationships>";
  parts.prepend({"xl/_rels/workbook.xml.rels", rels});
  parts.prepend({"xl/workbook.xml", book});
  if (!sharedStrings.isEmpty()) parts.append({"xl/sharedStrings.xml", sharedStrings});
  return zipOf(parts);
}

QByteArray docxOf(const QByteArray& body) {
  const QByteArray doc =
      R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
      body + "</w:body></w:document>";
  return zipOf({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", doc}});
}

QByteArray xlsxWriterBook(const QString& sheetName, const QList<QStringList>& rows) {
  QTemporaryDir dir;
  const QString path = dir.filePath("book.xlsx");
  lxw_workbook* wb = workbook_new(path.toUtf8().constData());
  lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.toUtf8().constData());
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size(); ++c) {
      const QString& v = rows[r][c];
      if (v.isEmpty()) continue;
      bool ok = false;
      const double d = v.toDouble(&ok);
      if (v.startsWith(u'=')) worksheet_write_formula(ws, r, c, v.toUtf8().constData(), nullptr);
      else if (ok) worksheet_write_number(ws, r, c, d, nullptr);
      else worksheet_write_string(ws, r, c, v.toUtf8().constData(), nullptr);
    }
  workbook_close(wb);
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}
