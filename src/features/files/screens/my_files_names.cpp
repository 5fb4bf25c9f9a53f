#include "features/files/screens/my_files_names.h"

#include "features/files/services/folder_paths.h"

QStringList photoNamesWith(const QDateTime& time, const QStringList& extensions, const QStringList& taken) {
  const QString base = QStringLiteral("Photo ") + time.toString(QStringLiteral("yyyy-MM-dd HHmm"));
  QStringList working = taken;
  QStringList out;
  for (const QString& ext : extensions) {
    const QString name = freeName(base + ext, working);
    working.append(name);
    out.append(name);
  }
  return out;
}

QStringList photoNames(const QDateTime& time, int count, const QStringList& taken) {
  QStringList exts;
  for (int i = 0; i < count; ++i) exts << QStringLiteral(".jpg");
  return photoNamesWith(time, exts, taken);
}

QString mimeForAddedFile(const QString& name) {
  static const std::pair<const char*, const char*> table[] = {
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".xls", "application/vnd.ms-excel"},
      {".csv", "text/csv"},
      {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {".txt", "text/plain"},
      {".zip", "application/zip"},
  };
  const QString lower = name.toLower();
  for (const auto& [ending, mime] : table)
    if (lower.endsWith(QLatin1String(ending))) return QLatin1String(mime);
  return QStringLiteral("application/octet-stream");
}

QString addedFileName(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}
