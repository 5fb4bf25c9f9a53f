#pragma once

// The two writers of the file tools' own: a CSV file and a flowing PDF of a document
// description. The Word, PowerPoint and Excel writers are the office writers'.

#include <QByteArray>

struct OfficeDocument;

// UTF-8 with a byte order mark, CR LF between lines and none after the last: every table in
// turn (an empty line between tables), or the document's texts when it has no table rows.
QByteArray buildCsv(const OfficeDocument& document);
// A4 portrait, 32-point margins: title, subtitle, then each section's heading, paragraphs,
// bullets and ruled table, flowing over as many pages as it needs; each text right to left
// when it holds a right-to-left script. Throws std::runtime_error when the writer fails.
QByteArray buildPdf(const OfficeDocument& document);
