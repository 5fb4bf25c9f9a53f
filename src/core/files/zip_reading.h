#pragma once

#include <QByteArray>

#include <zip.h>

#include <memory>
#include <string>

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipReading = std::unique_ptr<zip_t, ZipDiscard>;

// An archive opened read-only over `bytes`, which must outlive it; none for bytes that are
// no ZIP archive, with libzip's reason in `why`.
ZipReading openZipReading(const QByteArray& bytes, std::string& why);
