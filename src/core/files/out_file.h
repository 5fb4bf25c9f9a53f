#pragma once

#include <QByteArray>
#include <QString>

// A file leaving the app: its bytes, the name shown and suggested, and its MIME type.
struct OutFile {
  QByteArray bytes;
  QString name;
  QString mimeType;

  // The text after the last "." of the name, lower-cased, when that dot is not the
  // first character; else empty.
  QString extension() const;
  // The same bytes and type under safeFileName(newName).
  OutFile renamed(const QString& newName) const;
  bool operator==(const OutFile&) const = default;
};

// A name every desktop system accepts: no separators or forbidden characters, no
// reserved device name (also before a first dot, "con.tar.gz"), at most 120 UTF-16
// units, never cut inside a surrogate pair.
QString safeFileName(const QString& name);
// The name of the next copy: "Tally.pdf" -> "Tally (2).pdf" -> "Tally (3).pdf".
QString copyName(const QString& name);
// The first n UTF-16 units of the text, one less when the cut would split a pair.
QString cutUnits(const QString& text, int n);
