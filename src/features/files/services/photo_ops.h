#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

// The picture work of the photo editor and the desktop photo picker. Each function
// decodes in any format the image codec reads, stands the picture upright by its
// orientation tag, and throws std::runtime_error("Not a photo") for bytes that are no
// picture (or one too large to decode). Safe off the UI thread.

// A crop as fractions 0..1 of the picture's width and height.
struct CropRect {
  double left = 0.05, top = 0.05, right = 0.95, bottom = 0.95;
  bool operator==(const CropRect&) const = default;
};

enum class CropGrab { none, whole, topLeft, topRight, bottomRight, bottomLeft };

inline constexpr double kMinCrop = 0.08;    // the smallest width or height of a crop
inline constexpr double kCornerReach = 32;  // logical pixels around a corner that grab it
inline constexpr int kPhotoJpegQuality = 90;
inline constexpr int kPickerMaxSide = 3000;    // the picker's contract: at most 3000 x 3000,
inline constexpr int kPickerJpegQuality = 92;  // upright, JPEG at 92

// What a touch at `touch` grabs of `crop` drawn over the picture rectangle `picture`:
// the first corner within reach (top-left, top-right, bottom-right, bottom-left), else the
// whole rectangle when inside it, else nothing.
CropGrab cropGrabAt(const CropRect& crop, const QRectF& picture, QPointF touch);
// The crop after a drag of (dx, dy) as fractions of the picture; it never leaves the
// picture and never gets narrower or lower than kMinCrop.
CropRect dragCrop(const CropRect& crop, CropGrab grab, double dx, double dy);
// The pixel block a crop cuts from a W x H picture: at least one pixel each way.
QRect cropPixels(const CropRect& crop, int width, int height);

QImage decodePhoto(const QByteArray& bytes);
QByteArray encodeJpeg(const QImage& image, int quality = kPhotoJpegQuality);
QByteArray rotatePhoto(const QByteArray& bytes);
QByteArray cropPhoto(const QByteArray& bytes, const CropRect& crop);
QByteArray blackAndWhite(const QByteArray& bytes);
// Greyscale by BT.601 luma, then contrast 1.4 about middle grey.
QImage greyWithContrast(const QImage& image);

// A picked picture as the picker hands it on: upright, at most 3000 x 3000, JPEG at 92.
// A picture the codec cannot read keeps its bytes, its type and its extension.
struct PickedPhoto {
  QByteArray bytes;
  QString mimeType;   // "image/jpeg" when re-encoded
  QString extension;  // ".jpg" when re-encoded, else the file's own (lower case), may be ""
};
PickedPhoto pickerPhoto(const QByteArray& bytes, const QString& fileName);
