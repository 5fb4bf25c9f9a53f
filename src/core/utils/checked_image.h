#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QList>
#include <QSize>
#include <stdexcept>

// A picture refused before it was decoded (too large a file, an unknown format, a header
// that claims too many pixels), or one that would not decode. The text says which.
class ImageRejected : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a picture from outside may cost before any pixel is decoded.
struct ImageLimits {
  qint64 maxFileBytes = 20 * 1024 * 1024;
  qint64 maxPixels = 50'000'000;
  int maxAllocationMb = 256;
};

// A reader over the bytes that has checked the format and the size the header claims
// without decoding, and decodes under an allocation limit with the orientation applied,
// so that a small file claiming 60000 x 60000 pixels is refused, not decoded. For every
// picture that comes from a user or a server.
class CheckedImageReader {
 public:
  // Throws ImageRejected.
  CheckedImageReader(const QByteArray& bytes, const ImageLimits& limits = {});
  QImageReader& reader() { return reader_; }
  // The size the header claims, before orientation.
  QSize size() const { return size_; }
  QByteArray format() const { return format_; }
  static const QList<QByteArray>& acceptedFormats();  // png, jpeg, jpg, webp, gif, bmp

 private:
  QBuffer buffer_;
  QImageReader reader_;
  QSize size_;
  QByteArray format_;
};
