#include "features/shared/export/schematic_picture.h"

#include "features/shared/painters/well_schematic_painter.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <png.h>

namespace {

constexpr double kScale = 3;

WellSchematicPainter reportPainter(const QList<SchematicCasing>& casings, const QList<SchematicDrillString>& drillStrings,
                                   const QList<SchematicHole>& holes, DrillStringOrder order) {
  return WellSchematicPainter(casings, true, order, drillStrings, holes, WellSchematicMode::engineering,
                              SchematicScale::exaggerated);
}

bool allEmpty(const QList<SchematicCasing>& casings, const QList<SchematicDrillString>& drillStrings,
              const QList<SchematicHole>& holes) {
  return casings.isEmpty() && drillStrings.isEmpty() && holes.isEmpty();
}

// PNG bytes of an opaque picture: 8-bit RGB rows with the "up" filter and run-length
// deflate. The schematic is mostly flat colour, so this is both small and several times
// faster than a general encoder's adaptive filtering (the report path has a budget).
// None when the encoder fails.
std::optional<QByteArray> encodeOpaquePng(const QImage& image) {
  if (image.format() != QImage::Format_RGB32 || image.isNull()) return std::nullopt;
  struct Sink {
    QByteArray bytes;
  } sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::nullopt;
  }
  // libpng reports failures by a long jump back here; nothing between has a destructor
  // that must run (the sink outlives this scope).
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::nullopt;
  }
  png_set_write_fn(
      png, &sink,
      [](png_structp p, png_bytep data, png_size_t length) {
        static_cast<Sink*>(png_get_io_ptr(p))->bytes.append(reinterpret_cast<const char*>(data),
                                                             static_cast<qsizetype>(length));
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_strategy(png, 3 /* Z_RLE */);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  // QImage::Format_RGB32 holds 0xffRRGGBB words: on a little-endian machine the bytes
  // run B, G, R, filler.
  if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) png_set_bgr(png);
  png_set_filler(png, 0, QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
  for (int y = 0; y < image.height(); ++y)
    png_write_row(png, const_cast<png_bytep>(reinterpret_cast<const png_byte*>(image.constScanLine(y))));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return sink.bytes;
}

}  // namespace

std::optional<QByteArray> renderSchematicPng(const QList<SchematicCasing>& casings,
                                             const QList<SchematicDrillString>& drillStrings,
                                             const QList<SchematicHole>& holes, DrillStringOrder order) {
  if (allEmpty(casings, drillStrings, holes)) return std::nullopt;
  const QSize pixels(static_cast<int>(std::lround(kSchematicPictureWidth * kScale)),
                     static_cast<int>(std::lround(kSchematicPictureHeight * kScale)));
  // The picture is opaque (drawn on white), so it is painted and encoded without alpha.
  QImage image(pixels, QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  {
    QPainter p(&image);
    p.scale(kScale, kScale);
    p.fillRect(QRectF(0, 0, kSchematicPictureWidth, kSchematicPictureHeight), Qt::white);
    reportPainter(casings, drillStrings, holes, order).paint(p, QSizeF(kSchematicPictureWidth, kSchematicPictureHeight));
  }
  return encodeOpaquePng(image);  // the image is released on return, encoded or not
}

void paintSchematicPicture(QPainter& p, const QRectF& box, const QList<SchematicCasing>& casings,
                           const QList<SchematicDrillString>& drillStrings, const QList<SchematicHole>& holes,
                           DrillStringOrder order) {
  if (allEmpty(casings, drillStrings, holes) || !(box.width() > 0) || !(box.height() > 0)) return;
  const double s = std::min(box.width() / kSchematicPictureWidth, box.height() / kSchematicPictureHeight);
  p.save();
  p.translate(box.center().x() - kSchematicPictureWidth * s / 2, box.center().y() - kSchematicPictureHeight * s / 2);
  p.scale(s, s);
  p.fillRect(QRectF(0, 0, kSchematicPictureWidth, kSchematicPictureHeight), Qt::white);
  reportPainter(casings, drillStrings, holes, order).paint(p, QSizeF(kSchematicPictureWidth, kSchematicPictureHeight));
  p.restore();
}
