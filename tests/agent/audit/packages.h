#pragma once

// Packages made in the tests: ZIP archives written with libzip from named parts, and
// the smallest workbooks and Word documents around a sheet or a body.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

using Parts = QList<std::pair<QString, QByteArray>>;

// The archive of the parts, deflated.
QByteArray zipOf(const Parts& parts);

// A workbook package of sheets (name, worksheet XML) with optional shared strings XML.
QByteArray workbookOf(const QList<std::pair<QString, QByteArray>>& sheets, const QByteArray& sharedStrings = {});
// The worksheet XML around the rows' XML.
QByteArray sheetXml(const QByteArray& rows);
// A Word package whose document body is the given XML.
QByteArray docxOf(const QByteArray& body);
// Shared strings XML of the texts.
QByteArray sharedStringsXml(const QStringList& texts);

// A workbook written by the app's own writer (libxlsxwriter): one sheet of rows, each cell
// a number, a text or a formula when it starts with "=".
QByteArray xlsxWriterBook(const QString& sheetName, const QList<QStringList>& rows);
