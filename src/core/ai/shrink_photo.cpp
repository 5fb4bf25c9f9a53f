#include "core/ai/shrink_photo.h"

#include "core/runtime/off_thread.h"
#include "core/utils/checked_image.h"

#include <QBuffer>
#include <QImage>

std::optional<QByteArray> PhotoShrink::shrinkPhotoNow(const QByteArray& bytes) {
  try {
    CheckedImageReader checked(bytes, ImageLimits{kMaxFileBytes, kMaxPixels, kMaxAllocationMb});
    const QSize natural = checked.size();
    const int longSide = std::max(natural.width(), natural.height());
    if (bytes.size() <= kKeepUpTo && longSide <= kLongSide) return std::nullopt;
    if (longSide > kLongSide) {
      // Scaled while decoding (the header's orientation is applied after), the other side
      // keeping the aspect ratio.
      const QSize target =
          natural.height() > natural.width()
              ? QSize(std::max(1, qRound(double(natural.width()) * kLongSide / natural.height())), kLongSide)
              : QSize(kLongSide, std::max(1, qRound(double(natural.height()) * kLongSide / natural.width())));
      checked.reader().setScaledSize(target);
      checked.reader().setQuality(100);  // the smooth scaler, not the fast one
    }
    const QImage image = checked.reader().read();
    if (image.isNull()) return std::nullopt;
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "JPEG", kQuality)) return std::nullopt;
    if (jpeg.size() >= bytes.size()) return std::nullopt;
    return jpeg;
  } catch (...) {
    return std::nullopt;
  }
}

QCoro::Task<std::optional<QByteArray>> PhotoShrink::shrinkPhoto(QByteArray bytes) {
  auto work = offThread([bytes] { return shrinkPhotoNow(bytes); });
  co_return co_await work;
}

QString PhotoShrink::shrunkName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return (dot > 0 ? name.left(dot) : name) + QStringLiteral(".jpg");
}
