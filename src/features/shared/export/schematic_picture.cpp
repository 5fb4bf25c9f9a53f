#include "features/shared/export/schematic_picture.h"

#include "features/shared/painters/well_schematic_painter.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <QFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <vector>
#include <zlib.h>

namespace {

constexpr double kScale = 3;

WellSchematicPainter reportPainter(const QList<SchematicCasing>& casings,
                                   const QList<SchematicDrillString>& drillStrings, const QList<SchematicHole>& holes,
                                   DrillStringOrder order) {
  return WellSchematicPainter(casings, true, order, drillStrings, holes, WellSchematicMode::engineering,
                              SchematicScale::exaggerated);
}

bool allEmpty(const QList<SchematicCasing>& casings, const QList<SchematicDrillString>& drillStrings,
              const QList<SchematicHole>& holes) {
  return casings.isEmpty() && drillStrings.isEmpty() && holes.isEmpty();
}

void putBig(QByteArray& out, quint32 v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(b, 4);
}

void putChunk(QByteArray& out, const char* type, const QByteArray& data) {
  putBig(out, static_cast<quint32>(data.size()));
  const qsizetype start = out.size();
  out.append(type, 4);
  out.append(data);
  putBig(out, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start),
                                         static_cast<uInt>(out.size() - start))));
}

// One band of rows as PNG scanlines (8-bit RGB, each row "up"-filtered against the row
// above it in the picture), deflated on its own: its compressed bytes and the Adler-32 of
// the scanlines. The last band ends the deflate stream; the others end on a byte boundary
// so that the bands join into one stream.
struct Band {
  QByteArray deflated;
  uLong adler = 1;
  uLong length = 0;
  bool ok = false;
};

Band deflateBand(const QImage& image, int firstRow, int endRow, bool last) {
  Band band;
  const int w = image.width();
  const qsizetype stride = 3 * qsizetype(w) + 1;
  QByteArray raw(stride * (endRow - firstRow), Qt::Uninitialized);
  auto* out = reinterpret_cast<unsigned char*>(raw.data());
  for (int y = firstRow; y < endRow; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const QRgb* above = y > 0 ? reinterpret_cast<const QRgb*>(image.constScanLine(y - 1)) : nullptr;
    unsigned char* d = out + stride * (y - firstRow);
    *d++ = 2;  // filter type "up"
    for (int x = 0; x < w; ++x) {
      const QRgb a = above ? above[x] : 0;
      *d++ = static_cast<unsigned char>(qRed(row[x]) - qRed(a));
      *d++ = static_cast<unsigned char>(qGreen(row[x]) - qGreen(a));
      *d++ = static_cast<unsigned char>(qBlue(row[x]) - qBlue(a));
    }
  }
  band.length = static_cast<uLong>(raw.size());
  band.adler = adler32(1, reinterpret_cast<const Bytef*>(raw.constData()), static_cast<uInt>(raw.size()));
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return band;
  band.deflated.resize(static_cast<qsizetype>(deflateBound(&z, band.length)) + 16);
  z.next_in = reinterpret_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
  z.avail_out = static_cast<uInt>(band.deflated.size());
  const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  band.ok = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0);
  band.deflated.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  return band;
}

// PNG bytes of an opaque picture (8-bit RGB). The rows are filtered and deflated in
// bands on the worker threads and the bands joined into one stream: the picture is mostly
// flat colour, so a fast deflate keeps it small, and the report's picture has a time
// budget a single-threaded general encoder does not meet. None when deflate fails.
std::optional<QByteArray> encodeOpaquePng(const QImage& image) {
  if (image.format() != QImage::Format_RGB32 || image.isNull()) return std::nullopt;
  const int h = image.height();
  const int bands = std::clamp(QThread::idealThreadCount(), 1, 8);
  const int rowsPer = (h + bands - 1) / bands;
  std::vector<QFuture<Band>> work;
  for (int first = 0; first < h; first += rowsPer) {
    const int end = std::min(h, first + rowsPer);
    work.push_back(QtConcurrent::run(deflateBand, image, first, end, end == h));
  }
  QByteArray idat;
  idat.append(char(0x78)).append(char(0x01));  // zlib header: deflate, 32 KB window, fastest
  uLong adler = 1;
  for (QFuture<Band>& f : work) {
    const Band b = f.result();
    if (!b.ok) return std::nullopt;
    idat.append(b.deflated);
    adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.length));
  }
  putBig(idat, static_cast<quint32>(adler));

  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  putBig(header, static_cast<quint32>(image.width()));
  putBig(header, static_cast<quint32>(h));
  header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));  // 8-bit RGB
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", idat);
  putChunk(png, "IEND", {});
  return png;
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
    reportPainter(casings, drillStrings, holes, order)
        .paint(p, QSizeF(kSchematicPictureWidth, kSchematicPictureHeight));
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
