#include "core/export/xlsx_sheet_stream.h"

#include "core/files/office_archive.h"

#include <cctype>

namespace {

bool nameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; }

// Where "<sheetData" or "<prefix:sheetData" opens in `text` (the "<"), from `from` on; -1.
qsizetype openTag(const QByteArray& text, qsizetype from, bool* prefixed) {
  for (qsizetype at = text.indexOf("sheetData", from); at >= 0; at = text.indexOf("sheetData", at + 1)) {
    const qsizetype end = at + 9;
    if (end < text.size() && nameChar(text[end])) continue;
    if (at > 0 && text[at - 1] == '<') {
      *prefixed = false;
      return at - 1;
    }
    if (at > 0 && text[at - 1] == ':') {
      qsizetype p = at - 2;
      while (p >= 0 && nameChar(text[p])) --p;
      if (p >= 0 && p < at - 2 && text[p] == '<') {
        *prefixed = true;
        return p;
      }
    }
  }
  return -1;
}

// Where "</sheetData>" or "</prefix:sheetData>" starts, from `from` on, and its length.
qsizetype closeTag(const QByteArray& text, qsizetype from, qsizetype* length) {
  for (qsizetype at = text.indexOf("sheetData", from); at >= 0; at = text.indexOf("sheetData", at + 1)) {
    qsizetype p = at - 1;
    if (p >= 0 && text[p] == ':') {
      --p;
      while (p >= 0 && nameChar(text[p])) --p;
    }
    if (p < 1 || text[p] != '/' || text[p - 1] != '<') continue;
    qsizetype end = at + 9;
    while (end < text.size() && text[end] == ' ') ++end;
    if (end >= text.size() || text[end] != '>') continue;
    *length = end + 1 - (p - 1);
    return p - 1;
  }
  return -1;
}

// The end (one past ">") of the last complete row element's closing tag in `text`, or 0.
qsizetype lastRowEnd(const QByteArray& text) {
  for (qsizetype at = text.lastIndexOf("row>"); at >= 0; at = at > 0 ? text.lastIndexOf("row>", at - 1) : -1) {
    qsizetype p = at - 1;
    if (p >= 0 && text[p] == ':') {
      --p;
      while (p >= 0 && nameChar(text[p])) --p;
    }
    if (p >= 1 && text[p] == '/' && text[p - 1] == '<') return at + 4;
  }
  return 0;
}

}  // namespace

XlsxSheetStream XlsxSheetStream::read(OfficePackage& zip, const QString& part,
                                      const std::function<bool(const QByteArray&)>& rows) {
  XlsxSheetStream out;
  enum { Head, Rows, Tail, Stopped } state = Head;
  QByteArray buffer;
  qsizetype scanned = 0;
  auto inRows = [&]() -> bool {
    // Whole rows go on; the cell data's end hands the rest to the tail.
    qsizetype length = 0;
    const qsizetype close = closeTag(buffer, std::max<qsizetype>(0, scanned - 32), &length);
    if (close >= 0) {
      const QByteArray last = buffer.left(close);
      out.outside += buffer.mid(close + length);
      buffer.clear();
      state = Tail;
      if (!last.isEmpty() && !rows(last)) state = Stopped;
      return state != Stopped;
    }
    scanned = buffer.size();
    const qsizetype end = lastRowEnd(buffer);
    if (end > 0) {
      const QByteArray whole = buffer.left(end);
      buffer.remove(0, end);
      scanned = buffer.size();
      if (!rows(whole)) {
        state = Stopped;
        return false;
      }
    }
    return true;
  };
  zip.stream(part, [&](const char* data, qsizetype size) {
    if (state == Tail) {
      out.outside.append(data, size);
      return true;
    }
    buffer.append(data, size);
    if (state == Head) {
      const qsizetype open = openTag(buffer, std::max<qsizetype>(0, scanned - 32), &out.prefixed);
      if (open < 0) {
        scanned = buffer.size();
        return true;
      }
      const qsizetype gt = buffer.indexOf('>', open);
      if (gt < 0) return true;  // the tag goes on in the next piece
      out.outside = buffer.left(open);
      if (buffer[gt - 1] == '/') {
        out.outside += buffer.mid(gt + 1);
        buffer.clear();
        state = Tail;
        return true;
      }
      buffer.remove(0, gt + 1);
      scanned = 0;
      state = Rows;
    }
    return inRows();
  });
  if (state == Stopped) return XlsxSheetStream{QByteArray(), out.prefixed};
  if (state == Rows && !buffer.isEmpty()) {
    // No closing tag: the rows read as far as they go, and the worksheet around them.
    rows(buffer);
  }
  if (state == Head) out.outside = buffer;
  return out;
}
