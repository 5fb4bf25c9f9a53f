#include "core/config/http_answer_reader.h"

#include <QByteArrayList>
#include <QByteArrayView>
#include <algorithm>
#include <optional>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A Content-Length: decimal digits and nothing else (no sign, no blank, no "0x"), small
// enough for a file; none when it is anything else.
std::optional<qint64> plainLength(QByteArrayView text) {
  if (text.isEmpty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

// A chunk's size line without its line end: hex digits from its first byte (no sign, no
// blank before them, no "0x"), then nothing, or its extensions after ";" with blanks
// allowed before it. None when it is anything else.
std::optional<qint64> chunkSize(QByteArrayView line) {
  qsizetype digits = 0;
  while (digits < line.size() && isHexDigit(line[digits])) ++digits;
  if (digits == 0 || digits > 15) return std::nullopt;  // 15 hex digits stay inside qint64
  qsizetype at = digits;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at < line.size() && line[at] != ';') return std::nullopt;
  bool ok = false;
  const qint64 n = line.first(digits).toLongLong(&ok, 16);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

QByteArrayView withoutLineEnd(QByteArrayView line) {
  if (line.endsWith('\n')) line.chop(1);
  if (line.endsWith('\r')) line.chop(1);
  return line;
}

}  // namespace

QByteArray HttpAnswerReader::header(const QByteArray& name) const {
  const QByteArray lower = name.toLower();
  QByteArrayList values;
  for (const auto& [n, v] : headers_)
    if (n == lower) values << v;
  return values.join(", ");
}

QByteArray HttpAnswerReader::take(qsizetype most) {
  if (body_.size() <= most) return std::exchange(body_, QByteArray());
  QByteArray piece = body_.left(most);
  body_.remove(0, most);
  return piece;
}

// The head read so far is whole: its status and how its body is framed.
bool HttpAnswerReader::parseHead() {
  const QList<QByteArray> lines = head_.split('\n');
  const QByteArray statusLine = lines.value(0).trimmed();
  const QList<QByteArray> parts = statusLine.split(' ');
  bool ok = false;
  const int code = parts.value(1).toInt(&ok);
  if (!statusLine.startsWith("HTTP/1.") || !ok || code < 100 || code > 999) return false;
  QList<std::pair<QByteArray, QByteArray>> named;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return false;
    named.push_back({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
  }
  head_.clear();
  if (code == 101) return false;  // no protocol switch was asked for
  if (code < 200) return true;    // an interim answer; the real one follows
  status_ = code;
  headers_ = std::move(named);
  headSeen_ = true;
  const QByteArray encoding = header("transfer-encoding").toLower();
  const QByteArray length = header("content-length");
  if (headOnly_ || code == 204 || code == 304) {
    framing_ = Framing::none;
  } else if (!encoding.isEmpty()) {
    // Identity is asked for: chunks are the only coding this reader takes off, and a body
    // under any other would read as what the server sent, not as the answer.
    if (encoding != "chunked") return false;
    framing_ = Framing::chunked;
  } else if (!length.isEmpty()) {
    // Several lengths come joined with ", ", which is no plain number either.
    const std::optional<qint64> n = plainLength(length);
    if (!n) return false;
    remaining_ = *n;
    framing_ = Framing::length;
  } else {
    framing_ = Framing::untilClose;
  }
  if (framing_ == Framing::none || (framing_ == Framing::length && remaining_ == 0)) bodyDone_ = true;
  return true;
}

bool HttpAnswerReader::pump(QIODevice& device) {
  bool moved = false;
  while (!bad_ && !cut_ && !bodyDone_) {
    if (!headSeen_) {
      if (!device.canReadLine()) {
        // A socket holds at most its buffer: a line that has not ended by the time the
        // head's room is taken never will within it.
        if (headBytes_ + device.bytesAvailable() >= kMaxHead) bad_ = true;
        break;
      }
      const QByteArray line = device.readLine(kMaxHead + 1);
      moved = true;
      head_ += line;
      // Interim answers count too: a server that sends "100 Continue" for ever sends no answer.
      headBytes_ += line.size();
      if (headBytes_ > kMaxHead) bad_ = true;
      else if ((line == "\r\n" || line == "\n") && !parseHead()) bad_ = true;
      continue;
    }
    const qsizetype room = kWindow - body_.size();
    if (room <= 0) break;  // the reader's turn
    if (framing_ == Framing::chunked && chunk_ != Chunk::data) {
      if (!device.canReadLine()) {
        if (device.bytesAvailable() >= kMaxChunkLine) bad_ = true;
        break;
      }
      // A line longer than the limit is refused whole, never read as its first part.
      const QByteArray raw = device.readLine(kMaxChunkLine + 1);
      moved = true;
      if (raw.size() > kMaxChunkLine || !raw.endsWith('\n')) {
        bad_ = true;
        break;
      }
      if (chunk_ == Chunk::size) {
        const std::optional<qint64> size = chunkSize(withoutLineEnd(raw));
        if (!size) {
          bad_ = true;
          break;
        }
        remaining_ = *size;
        chunk_ = *size == 0 ? Chunk::trailer : Chunk::data;
      } else if (chunk_ == Chunk::dataEnd) {
        if (!raw.trimmed().isEmpty()) bad_ = true;
        chunk_ = Chunk::size;
      } else if (raw.trimmed().isEmpty()) {
        bodyDone_ = true;  // the blank line after the last chunk's trailers
      } else if ((trailerBytes_ += raw.size()) > kMaxHead) {
        bad_ = true;  // trailers for ever
      }
      continue;
    }
    qint64 want = std::min<qint64>(room, device.bytesAvailable());
    if (framing_ != Framing::untilClose) want = std::min(want, remaining_);
    if (want <= 0) break;
    const QByteArray part = device.read(want);
    if (part.isEmpty()) break;
    moved = true;
    body_ += part;
    if (framing_ == Framing::untilClose) continue;
    remaining_ -= part.size();
    if (remaining_ == 0) {
      if (framing_ == Framing::length) bodyDone_ = true;
      else chunk_ = Chunk::dataEnd;
    }
  }
  return moved;
}

bool HttpAnswerReader::connectionEnded(const QIODevice& device) {
  if (bodyDone_ || bad_ || cut_) return true;
  // What is left is read first, unless it is part of a line whose end can no longer come.
  if (device.bytesAvailable() > 0 && !(readingLines() && !device.canReadLine())) return false;
  if (headSeen_ && framing_ == Framing::untilClose) bodyDone_ = true;
  else cut_ = true;
  return true;
}
