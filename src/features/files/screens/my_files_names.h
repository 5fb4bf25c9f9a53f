#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The largest file the store screen adds (the store itself sets no bound).
inline constexpr qint64 kMaxAddedFileBytes = 100ll * 1024 * 1024;

// `count` new names for photos saved at `time` into a folder holding `taken`:
// "Photo 2025-03-07 0905.jpg", then " (1)", " (2)" ... before the extension, no name
// equal (without regard to case) to a taken one or to each other.
QStringList photoNames(const QDateTime& time, int count, const QStringList& taken);
// The same with each photo's own extension (".jpg", ".png", ...).
QStringList photoNamesWith(const QDateTime& time, const QStringList& extensions, const QStringList& taken);
// The MIME type of a chosen file the dialog gave none for, by the lower-cased name's
// ending; "application/octet-stream" when nothing fits.
QString mimeForAddedFile(const QString& name);
// The name a chosen file is stored under: the file name of its path, without any folder
// of this computer, whichever separator the path uses.
QString addedFileName(const QString& path);
