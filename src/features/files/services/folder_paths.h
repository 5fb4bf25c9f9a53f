#pragma once

#include <QString>
#include <QStringList>

// Folder paths of the file store: folder names joined by "/", no "/" at either end; ""
// is the top level. A clean path has at most kMaxFolderDepth names, each at most
// kMaxFolderName UTF-16 units, with no control characters, none of \ / # ? [ ] *, no runs
// of white space and no blanks at its ends.
inline constexpr int kMaxFolderDepth = 8;
inline constexpr int kMaxFolderName = 60;

QString cleanFolderName(const QString& name);
QString cleanFolderPath(const QString& path);
QString parentFolder(const QString& path);  // "" for a path of one name
QString folderName(const QString& path);    // the last name
QString joinFolder(const QString& parent, const QString& name);
// True when `folder` is the top level, when the path is the folder or lies below it.
bool isInFolder(const QString& path, const QString& folder);
// Every clean path with all its parents, each once, sorted by the lower-cased form.
QStringList withParentFolders(const QStringList& paths);
// The direct sub-folders of `parent` among the paths and their parents, sorted.
QStringList childFolders(const QStringList& paths, const QString& parent);

// `name`, or the first of "base (1).ext", "base (2).ext", ... that no taken name equals
// without regard to case: Report.PDF beside report.pdf is Report (1).PDF.
QString freeName(const QString& name, const QStringList& taken);

// A byte count as a short text: 0 B, 1023 B, 1.5 KB, 100 KB, 1.0 MB, ... up to TB.
QString formatBytes(qint64 bytes);
// The same held left to right inside right-to-left text (LRI ... PDI).
QString shownBytes(qint64 bytes);
