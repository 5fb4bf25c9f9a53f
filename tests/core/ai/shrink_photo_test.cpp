// Photos made small for the assistant, behind the picture guard.
#include "core/ai/shrink_photo.h"
#include "core/utils/checked_image.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <random>
#include "support/processor_time.h"

namespace {

// A photo-like picture: gradients and noise, so JPEG cannot make it tiny.
QImage photo(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  std::mt19937 random(3);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x)
      line[x] = qRgb((x * 255 / w + random() % 40) & 255, (y * 255 / h) & 255, (random() % 256));
  }
  return img;
}

QByteArray encode(const QImage& img, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, format, quality);
  return bytes;
}

quint32 crc32(QByteArrayView data) {
  quint32 c = 0xffffffffu;
  for (char ch : data) {
    c ^= uchar(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

QSize sizeOf(const QByteArray& jpeg) { return QImage::fromData(jpeg).size(); }

}  // namespace

TEST(ShrinkPhoto, LargePhotosGoToSixteenHundredAndSmallOnesStay) {
  const QByteArray big = encode(photo(4032, 3024), "JPEG", 95);
  ASSERT_GT(big.size(), 614400);
  testsupport::CpuTimer t;
  t.start();
  const auto shrunk = loop::run(PhotoShrink::shrinkPhoto(big));
  EXPECT_LT(t.elapsed(), 5000);  // a guard; the bench holds the figure
  ASSERT_TRUE(shrunk.has_value());
  EXPECT_EQ(sizeOf(*shrunk), QSize(1600, 1200));
  EXPECT_TRUE(shrunk->startsWith("\xff\xd8"));
  const auto portrait = PhotoShrink::shrinkPhotoNow(encode(photo(3000, 4000), "JPEG", 90));
  ASSERT_TRUE(portrait.has_value());
  EXPECT_EQ(sizeOf(*portrait), QSize(1200, 1600));

  const QByteArray small = encode(photo(1200, 900), "JPEG", 60);
  ASSERT_LE(small.size(), 614400);
  EXPECT_FALSE(PhotoShrink::shrinkPhotoNow(small).has_value());
  EXPECT_FALSE(PhotoShrink::shrinkPhotoNow("not a picture").has_value());
}

TEST(ShrinkPhoto, APngThatGrowsAsJpegStaysAndAHugeHeaderIsNeverDecoded) {
  // Four-level grey noise: deflate keeps it near 2 bits a pixel, JPEG cannot.
  QImage noise(1600, 1600, QImage::Format_Grayscale8);
  std::mt19937 random(5);
  for (int y = 0; y < noise.height(); ++y) {
    uchar* line = noise.scanLine(y);
    for (int x = 0; x < noise.width(); ++x) line[x] = uchar((random() % 4) * 85);
  }
  const QByteArray png = encode(noise, "PNG");
  ASSERT_GT(png.size(), 614400);
  ASSERT_GE(encode(noise, "JPEG", PhotoShrink::kQuality).size(), png.size());
  EXPECT_FALSE(PhotoShrink::shrinkPhotoNow(png).has_value());

  // A PNG header claiming 60000 x 60000 pixels (its checksum mended) is refused by the
  // guard before any decoding.
  QByteArray bomb = encode(QImage(1, 1, QImage::Format_RGB32), "PNG");
  auto put32 = [&](int at, quint32 v) {
    for (int i = 0; i < 4; ++i) bomb[at + i] = char(v >> (24 - 8 * i));
  };
  put32(16, 60000);
  put32(20, 60000);
  put32(29, crc32(QByteArrayView(bomb.constData() + 12, 17)));
  bomb += QByteArray(700 * 1024, '\0');
  try {
    CheckedImageReader reader(bomb);
    ADD_FAILURE() << "the header was not refused";
  } catch (const ImageRejected& e) {
    EXPECT_STREQ(e.what(), "the picture has more than 50 million pixels");
  }
  testsupport::CpuTimer t;
  t.start();
  EXPECT_FALSE(PhotoShrink::shrinkPhotoNow(bomb).has_value());
  EXPECT_LT(t.elapsed(), 5000);  // a hang guard: a loaded machine runs tests many times slower
}

TEST(ShrinkPhoto, ShrunkNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"scan.final.png", "scan.final.jpg"}, {"photo", "photo.jpg"}, {".png", ".png.jpg"}, {"IMG_1.JPEG", "IMG_1.jpg"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(PhotoShrink::shrunkName(in), out);
}
