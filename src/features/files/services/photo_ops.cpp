#include "features/files/services/photo_ops.h"

#include "core/widgets/file_icons.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

CropGrab cropGrabAt(const CropRect& c, const QRectF& pic, QPointF touch) {
  const QPointF tl(pic.left() + c.left * pic.width(), pic.top() + c.top * pic.height());
  const QPointF br(pic.left() + c.right * pic.width(), pic.top() + c.bottom * pic.height());
  const QPointF tr(br.x(), tl.y()), bl(tl.x(), br.y());
  const std::pair<QPointF, CropGrab> corners[] = {
      {tl, CropGrab::topLeft}, {tr, CropGrab::topRight}, {br, CropGrab::bottomRight}, {bl, CropGrab::bottomLeft}};
  for (const auto& [at, grab] : corners)
    if (QLineF(at, touch).length() <= kCornerReach) return grab;
  if (QRectF(tl, br).contains(touch)) return CropGrab::whole;
  return CropGrab::none;
}

CropRect dragCrop(const CropRect& c, CropGrab g, double dx, double dy) {
  CropRect r = c;
  if (g == CropGrab::none) return r;
  if (g == CropGrab::whole) {
    const double w = c.right - c.left, h = c.bottom - c.top;
    r.left = std::clamp(c.left + dx, 0.0, 1.0 - w);
    r.top = std::clamp(c.top + dy, 0.0, 1.0 - h);
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
  }
  if (g == CropGrab::topLeft || g == CropGrab::bottomLeft) r.left = std::clamp(c.left + dx, 0.0, c.right - kMinCrop);
  if (g == CropGrab::topRight || g == CropGrab::bottomRight) r.right = std::clamp(c.right + dx, r.left + kMinCrop, 1.0);
  if (g == CropGrab::topLeft || g == CropGrab::topRight) r.top = std::clamp(c.top + dy, 0.0, c.bottom - kMinCrop);
  if (g == CropGrab::bottomRight || g == CropGrab::bottomLeft)
    r.bottom = std::clamp(c.bottom + dy, r.top + kMinCrop, 1.0);
  return r;
}

QRect cropPixels(const CropRect& c, int W, int H) {
  const auto near = [](double v) { return static_cast<long long>(std::round(v)); };  // halves away from zero
  const long long x = std::clamp<long long>(near(W * c.left), 0, W - 1);
  const long long y = std::clamp<long long>(near(H * c.top), 0, H - 1);
  const long long w = std::clamp<long long>(near((c.right - c.left) * W), 1, W - x);
  const long long h = std::clamp<long long>(near((c.bottom - c.top) * H), 1, H - y);
  return QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
}

namespace {
[[noreturn]] void notAPhoto() { throw std::runtime_error("Not a photo"); }

QImage readUpright(const QByteArray& bytes, std::optional<int> maxSide = std::nullopt) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  if (maxSide) {
    QSize size = reader.size();
    if (size.isValid() && (size.width() > *maxSide || size.height() > *maxSide)) {
      // Decoding straight to the smaller size keeps a huge picture within memory.
      const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
      QSize box(*maxSide, *maxSide);
      size.scale(box, Qt::KeepAspectRatio);
      reader.setScaledSize(turned ? size.transposed() : size);
    }
  }
  QImage image = reader.read();
  if (image.isNull()) notAPhoto();
  return image;
}
}  // namespace

QImage decodePhoto(const QByteArray& bytes) { return readUpright(bytes); }

QByteArray encodeJpeg(const QImage& image, int quality) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  // JPEG has no alpha: a transparent picture is laid on white.
  QImage flat = image;
  if (image.hasAlphaChannel()) {
    flat = QImage(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
  }
  if (!writer.write(flat)) throw std::runtime_error("The photo could not be written");
  return out;
}

QByteArray rotatePhoto(const QByteArray& bytes) {
  return encodeJpeg(decodePhoto(bytes).transformed(QTransform().rotate(90)));
}

QByteArray cropPhoto(const QByteArray& bytes, const CropRect& crop) {
  const QImage image = decodePhoto(bytes);
  return encodeJpeg(image.copy(cropPixels(crop, image.width(), image.height())));
}

QImage greyWithContrast(const QImage& source) {
  QImage img = source.convertToFormat(QImage::Format_RGB32);
  // One table: luma 0..255 to the contrasted grey.
  uchar table[256];
  for (int v = 0; v < 256; ++v)
    table[v] = static_cast<uchar>(std::clamp(std::lround((1.4 * v / 255.0 - 0.2) * 255.0), 0L, 255L));
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = line[x];
      const int luma = static_cast<int>(std::lround(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p)));
      const uchar g = table[std::clamp(luma, 0, 255)];
      line[x] = qRgb(g, g, g);
    }
  }
  return img;
}

QByteArray blackAndWhite(const QByteArray& bytes) { return encodeJpeg(greyWithContrast(decodePhoto(bytes))); }

PickedPhoto pickerPhoto(const QByteArray& bytes, const QString& fileName) {
  try {
    const QImage image = readUpright(bytes, kPickerMaxSide);
    QImage fitted = image;
    if (image.width() > kPickerMaxSide || image.height() > kPickerMaxSide)
      fitted = image.scaled(kPickerMaxSide, kPickerMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return PickedPhoto{encodeJpeg(fitted, kPickerJpegQuality), QStringLiteral("image/jpeg"), QStringLiteral(".jpg")};
  } catch (const std::exception&) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return PickedPhoto{bytes, mimeOfFileName(fileName), suffix.isEmpty() ? QString() : u'.' + suffix};
  }
}
