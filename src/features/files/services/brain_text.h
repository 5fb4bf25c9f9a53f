#pragma once

#include <QByteArray>
#include <QString>

// The searchable text of a stored file, "" when it has none: the text of Word, Excel and
// PowerPoint files, and of text files (CSV, TXT, MD, JSON, LOG, XML, HTML), with runs of
// blanks made one, blank lines dropped, and at most kBrainTextMax characters. Never throws;
// a damaged file gives "". Office files are read within the bounds below, past which the
// text is "". It parses whole documents: call it off the UI thread.
QString brainTextOf(const QString& name, const QByteArray& bytes);

inline constexpr int kBrainTextMax = 20000;

// Bounds of the office archives read for text: an archive past any of them gives "".
struct OfficeBounds {
  static constexpr qint64 kMaxEntries = 10000;
  static constexpr qint64 kMaxEntryBytes = 16LL * 1024 * 1024;
  static constexpr qint64 kMaxTotalBytes = 64LL * 1024 * 1024;
  // Unpacked over packed size, checked for entries that unpack to more than 1 MB.
  static constexpr qint64 kMaxRatio = 200;
};

// Layout HTML to plain text: line breaks become blanks, cells end in " | ", rows,
// paragraphs, headings, list items and blocks end in a line feed, other tags go and the
// six common entities are decoded.
QString layoutHtmlToPlain(const QString& html);
