#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// True when the text holds a character of the right-to-left blocks U+0590..U+08FF or
// the presentation forms U+FB1D..U+FDFF, U+FE70..U+FEFF.
bool isRtl(const QString& text);

// Run text for XML: the control characters XML 1.0 forbids removed, lone surrogates
// and U+FFFE/U+FFFF dropped (they cannot be written as UTF-8), then "&", "<", ">" and
// the double quote escaped. The apostrophe stays.
QString xmlText(const QString& text);
// The same text appended to `out`; and appended as UTF-8, for parts written straight into bytes.
void appendXmlText(QString& out, QStringView text);
void appendXmlText(QByteArray& out, QStringView text);

// The named parts of an OPC package (DOCX, XLSX), in archive order.
using PackageParts = std::vector<std::pair<QString, QByteArray>>;

// Zips the parts in their order (deflated; a package of a MiB or more at a faster level). Throws std::runtime_error when the
// archive cannot be made.
QByteArray zipParts(const PackageParts& parts);
// Reads every file entry in archive order, verifying checksums. Throws
// std::runtime_error with the codec's message when the archive does not read.
PackageParts unzipParts(const QByteArray& bytes);
