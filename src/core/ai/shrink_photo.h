#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <optional>

// Photos made small enough to send to the assistant: at most 1600 px on the long side,
// JPEG at quality 82, orientation applied. None when the photo stays as it is (small
// already, not smaller as JPEG, not a picture, or refused by the picture guard before
// decoding: a header claiming more than kMaxPixels, a file over kMaxFileBytes).
namespace PhotoShrink {
constexpr int kLongSide = 1600;
constexpr qsizetype kKeepUpTo = 614400;
constexpr int kQuality = 82;
constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
constexpr qint64 kMaxPixels = 100'000'000;
constexpr int kMaxAllocationMb = 512;

// On a background worker.
QCoro::Task<std::optional<QByteArray>> shrinkPhoto(QByteArray bytes);
// The same on the calling thread.
std::optional<QByteArray> shrinkPhotoNow(const QByteArray& bytes);
// The name of a shrunk file: the part before the last dot (the whole name when there is
// none or it is the first character) + ".jpg".
QString shrunkName(const QString& name);
}  // namespace PhotoShrink
