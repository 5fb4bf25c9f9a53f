#pragma once

// ZIP packages of named parts for the attachment tests, written with libzip.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <utility>
#include <vector>
#include <zip.h>

inline QByteArray zipOf(const std::vector<std::pair<QString, QByteArray>>& parts) {
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath("a.zip"));
  int err = 0;
  zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return {};
  std::vector<QByteArray> keep(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    keep[i] = parts[i].second;
    zip_source_t* src = zip_source_buffer(z, keep[i].constData(), static_cast<zip_uint64_t>(keep[i].size()), 0);
    zip_file_add(z, parts[i].first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
  }
  zip_close(z);
  QFile f(QString::fromLocal8Bit(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray docxOf(const QByteArray& body) {
  return zipOf(
      {{"[Content_Types].xml", "<Types/>"},
       {"word/document.xml",
        R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
            body + "</w:body></w:document>"}});
}
