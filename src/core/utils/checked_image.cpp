#include "core/utils/checked_image.h"

const QList<QByteArray>& CheckedImageReader::acceptedFormats() {
  static const QList<QByteArray> f = {"png", "jpeg", "jpg", "webp", "gif", "bmp"};
  return f;
}

CheckedImageReader::CheckedImageReader(const QByteArray& bytes, const ImageLimits& limits) {
  if (bytes.size() > limits.maxFileBytes)
    throw ImageRejected(
        QStringLiteral("the picture is larger than %1 MB").arg(limits.maxFileBytes / (1024 * 1024)).toStdString());
  buffer_.setData(bytes);
  buffer_.open(QIODevice::ReadOnly);
  reader_.setDevice(&buffer_);
  reader_.setAutoTransform(true);
  reader_.setAllocationLimit(limits.maxAllocationMb);
  format_ = reader_.format().toLower();
  if (!acceptedFormats().contains(format_)) throw ImageRejected("not a PNG, JPEG, WebP, GIF or BMP picture");
  size_ = reader_.size();
  if (!size_.isValid() || size_.isEmpty()) throw ImageRejected("the picture's size cannot be read");
  if (qint64(size_.width()) * size_.height() > limits.maxPixels)
    throw ImageRejected(
        QStringLiteral("the picture has more than %1 million pixels").arg(limits.maxPixels / 1000000).toStdString());
}
