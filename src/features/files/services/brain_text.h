#pragma once

#include "core/files/office_archive.h"  // OfficeBounds, which callers and tests name

#include <QByteArray>
#include <QString>

// The searchable text of a stored file, "" when it has none: the text of Word, Excel and
// PowerPoint files, and of text files (CSV, TXT, MD, JSON, LOG, XML, HTML), with runs of
// blanks made one, blank lines dropped, and at most kBrainTextMax characters. Never throws;
// a damaged file gives "". Office files go through the layout readers, within OfficeBounds
// (past which the text is "") and a workbook sheet within XlsxSheetBounds. It parses whole
// documents: call it off the UI thread.
QString brainTextOf(const QString& name, const QByteArray& bytes);

inline constexpr int kBrainTextMax = 20000;

// Layout HTML to plain text: line breaks become blanks, cells end in " | ", rows,
// paragraphs, headings, list items and blocks end in a line feed, other tags go and the
// six common entities are decoded.
QString layoutHtmlToPlain(const QString& html);
