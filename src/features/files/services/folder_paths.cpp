#include "features/files/services/folder_paths.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

QString cleanFolderName(const QString& name) {
  static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  QString out = name;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u < 32) c = QLatin1Char(' ');
    else if (u == u'\\' || u == u'/' || u == u'#' || u == u'?' || u == u'[' || u == u']' || u == u'*')
      c = QLatin1Char('-');
  }
  out.replace(spaces, QStringLiteral(" "));
  out = out.trimmed();
  if (out.size() > kMaxFolderName) out = out.left(kMaxFolderName);
  return out;
}

QString cleanFolderPath(const QString& path) {
  QStringList kept;
  for (const QString& part : path.split(QLatin1Char('/'))) {
    const QString clean = cleanFolderName(part);
    if (clean.isEmpty()) continue;
    kept.append(clean);
    if (kept.size() == kMaxFolderDepth) break;
  }
  return kept.join(QLatin1Char('/'));
}

QString parentFolder(const QString& path) {
  const int at = path.lastIndexOf(QLatin1Char('/'));
  return at < 0 ? QString() : path.left(at);
}

QString folderName(const QString& path) {
  const int at = path.lastIndexOf(QLatin1Char('/'));
  return at < 0 ? path : path.mid(at + 1);
}

QString joinFolder(const QString& parent, const QString& name) {
  return parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
}

bool isInFolder(const QString& path, const QString& folder) {
  return folder.isEmpty() || path == folder || path.startsWith(folder + QLatin1Char('/'));
}

QStringList withParentFolders(const QStringList& paths) {
  QSet<QString> all;
  for (const QString& p : paths)
    for (QString clean = cleanFolderPath(p); !clean.isEmpty(); clean = parentFolder(clean)) all.insert(clean);
  QStringList out(all.begin(), all.end());
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
    const QString la = a.toLower(), lb = b.toLower();
    return la != lb ? la < lb : a < b;
  });
  return out;
}

QStringList childFolders(const QStringList& paths, const QString& parent) {
  QStringList out;
  for (const QString& p : withParentFolders(paths))
    if (p != parent && parentFolder(p) == parent) out.append(p);
  return out;
}

QString freeName(const QString& name, const QStringList& taken) {
  QSet<QString> lower;
  for (const QString& t : taken) lower.insert(t.toLower());
  if (!lower.contains(name.toLower())) return name;
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const QString base = dot > 0 ? name.left(dot) : name;
  const QString ext = dot > 0 ? name.mid(dot) : QString();
  for (qint64 n = 1;; ++n) {
    const QString candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + ext;
    if (!lower.contains(candidate.toLower())) return candidate;
  }
}

QString formatBytes(qint64 bytes) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int step = 0;
  while (value >= 1024 && step < 4) {
    value /= 1024;
    ++step;
  }
  const int decimals = step == 0 || value >= 100 ? 0 : 1;
  return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(kUnits[step]);
}

QString shownBytes(qint64 bytes) { return QChar(0x2066) + formatBytes(bytes) + QChar(0x2069); }
