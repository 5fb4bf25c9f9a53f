/*
 * Builds ZIP archives in memory for tests: entries are written through libzip to a file in a
 * temporary directory, read back as bytes, and the directory goes when the function returns.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <utility>
#include <vector>
#include <zip.h>

// A ZIP archive of the given entries, made with libzip (stored when `store`, else deflated).
inline QByteArray zipOf(const std::vector<std::pair<QString, QByteArray>>& entries, bool store = false) {
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath("a.zip"));
  int err = 0;
  zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return {};
  std::vector<QByteArray> keep;
  keep.reserve(entries.size());
  for (const auto& [name, data] : entries) {
    keep.push_back(data);
    // The final 0 leaves ownership of the bytes here; libzip reads them only in zip_close, so
    // `keep` must outlive that call.
    zip_source_t* src = zip_source_buffer(z, keep.back().constData(), static_cast<zip_uint64_t>(keep.back().size()), 0);
    const zip_int64_t at = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    if (at >= 0 && store) zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
  }
  // Writes the archive to disk, so it has to come before the read below.
  zip_close(z);
  QFile f(QString::fromLocal8Bit(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// `body` goes in as raw XML, so text in it must already be escaped.
inline QByteArray docxOf(const QByteArray& body, bool store = false) {
  return zipOf(
      {{"[Content_Types].xml", "<Types/>"},
       {"word/document.xml",
        R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
            body + "</w:body></w:document>"}},
      store);
}
