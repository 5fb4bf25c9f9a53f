#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <utility>

// Reads an HTTP/1.x answer from a device as it arrives: the status line and the headers,
// then the body as the head frames it (a length, chunks, or the connection's end), decoded
// into a window of kWindow bytes that the caller takes from. It reads only while the window
// has room, so what is not taken stays in the device, where a socket's bounded buffer holds
// the server back. The head is bounded by kMaxHead together with the interim answers before
// it, and so are a chunked body's trailers together; a chunk's size line or a trailer by
// kMaxChunkLine. An answer that does not read as HTTP (a bad status line, a length that is
// not plain digits, a chunk size that is not plain hex digits, a transfer coding other
// than chunked, a line past its bound) is refused whole: bad() holds and nothing more is read.
class HttpAnswerReader {
 public:
  static constexpr qsizetype kWindow = 64 * 1024;
  static constexpr qsizetype kMaxHead = 64 * 1024;  // the status line and the headers together
  static constexpr qsizetype kMaxChunkLine = 1024;  // a chunk's size line, or a trailer's

  // `headOnly`: the answer to a HEAD, which has no body whatever its headers say.
  explicit HttpAnswerReader(bool headOnly = false) : headOnly_(headOnly) {}

  // Moves what `device` holds into the head or the body's window, until the window is full,
  // the device has no more, the body has ended or the answer turned out bad. True when
  // anything moved.
  bool pump(QIODevice& device);
  // The connection has ended and `device` holds what it still held. False while there is
  // more to read first; else the body has ended (bodyDone()) when the answer was framed by
  // the close, or it was cut short (cut()).
  bool connectionEnded(const QIODevice& device);

  bool headSeen() const { return headSeen_; }
  int status() const { return status_; }
  // A header by name (any letter case), several joined by ", "; empty when absent.
  QByteArray header(const QByteArray& name) const;
  bool bodyDone() const { return bodyDone_; }
  // The last chunk has come and its trailers are being read: what comes now is no body.
  bool inTrailers() const { return framing_ == Framing::chunked && chunk_ == Chunk::trailer && !bodyDone_; }
  bool bad() const { return bad_; }
  bool cut() const { return cut_; }

  // The decoded body not taken yet (at most kWindow bytes).
  qsizetype buffered() const { return body_.size(); }
  // Up to `most` bytes of it, in order.
  QByteArray take(qsizetype most);

 private:
  enum class Framing { none, length, chunked, untilClose };
  enum class Chunk { size, data, dataEnd, trailer };

  bool parseHead();
  // Whether what is read next is a line (the head's, a chunk's size or a trailer).
  bool readingLines() const { return !headSeen_ || (framing_ == Framing::chunked && chunk_ != Chunk::data); }

  bool headOnly_;
  QByteArray head_;          // the answer's head as it comes, up to its blank line
  qsizetype headBytes_ = 0;  // the heads read, the interim answers' included
  qsizetype trailerBytes_ = 0;
  int status_ = 0;
  QList<std::pair<QByteArray, QByteArray>> headers_;  // names in lower case
  Framing framing_ = Framing::none;
  Chunk chunk_ = Chunk::size;
  qint64 remaining_ = 0;  // bytes left of the body (length) or of the chunk (chunked)
  QByteArray body_;       // decoded, not taken yet
  bool headSeen_ = false;
  bool bodyDone_ = false;
  bool bad_ = false;
  bool cut_ = false;
};
