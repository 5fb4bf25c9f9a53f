#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

struct ColorScheme;

// The icons that stand for a file's type wherever files are listed.
enum class FileGlyph { pdf, document, table, slides, image, archive, article, attachment };

struct FileIconChoice {
  FileGlyph glyph = FileGlyph::attachment;
  QColor color;
  bool operator==(const FileIconChoice&) const = default;
};

// The glyph and accent of a MIME type, tested in order on the type as it stands: PDF,
// Word, Excel, PowerPoint, pictures, ZIP, text/JSON/XML, anything else.
FileIconChoice fileIconFor(const QString& mimeType, const ColorScheme& scheme);
// A MIME type guessed from the name's extension (the older Office types for the newer
// formats); "application/octet-stream" when nothing fits.
QString mimeOfFileName(const QString& name);
// The glyph drawn in `color`, `size` logical pixels square.
QIcon fileGlyphIcon(FileGlyph glyph, const QColor& color, int size = 26);
