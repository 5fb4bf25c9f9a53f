#pragma once

#include <QByteArray>
#include <QString>
#include <map>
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

// Hands `keep` each character of `text` that XML 1.0 can carry, in order: the forbidden
// controls (all below U+0020 but tab, line feed and carriage return), U+FFFE, U+FFFF and
// lone surrogates are left out; a surrogate pair comes as its two halves.
template <class Keep>
void forEachXmlChar(QStringView text, Keep&& keep) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    const char16_t u = c.unicode();
    if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) continue;
    if (u == 0xFFFE || u == 0xFFFF) continue;
    if (c.isHighSurrogate()) {
      if (i + 1 < n && text[i + 1].isLowSurrogate()) {
        keep(c);
        keep(text[++i]);
      }
      continue;
    }
    if (c.isLowSurrogate()) continue;
    keep(c);
  }
}

// The named parts of an OPC package (DOCX, XLSX), in archive order.
using PackageParts = std::vector<std::pair<QString, QByteArray>>;

// Zips the parts in their order (deflated; a package of a MiB or more at a faster level). Throws std::runtime_error
// when the archive cannot be made.
QByteArray zipParts(const PackageParts& parts);
// The package `original` with the contents of the named parts replaced (deflated), every
// other file entry copied through as it is stored, without being unpacked, in the stored
// order; folder entries are left out. A part of a large picture costs no more than its
// copy. Throws std::runtime_error when the archive cannot be read or made.
QByteArray replaceParts(const QByteArray& original, const std::map<QString, QByteArray>& replaced);
// Reads every file entry in archive order, verifying checksums. Throws
// std::runtime_error with the codec's message when the archive does not read.
PackageParts unzipParts(const QByteArray& bytes);
