#include "core/files/office_archive.h"

#include <zip.h>

#include <algorithm>

struct OfficeArchive::Impl {
  QByteArray bytes;
  zip_t* zip = nullptr;
  qint64 total = 0;
};

OfficeArchive::OfficeArchive(const QByteArray& bytes) : d_(std::make_unique<Impl>()) {
  d_->bytes = bytes;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src =
      zip_source_buffer_create(d_->bytes.constData(), static_cast<zip_uint64_t>(d_->bytes.size()), 0, &err);
  if (!src) {
    zip_error_fini(&err);
    throw std::runtime_error("not an archive");
  }
  d_->zip = zip_open_from_source(src, ZIP_RDONLY, &err);
  zip_error_fini(&err);
  if (!d_->zip) {
    zip_source_free(src);
    throw std::runtime_error("not an archive");
  }
  if (zip_get_num_entries(d_->zip, 0) > OfficeBounds::kMaxEntries) throw OfficePastBounds();
}

OfficeArchive::~OfficeArchive() {
  if (d_ && d_->zip) zip_discard(d_->zip);
}

bool OfficeArchive::has(const QString& name) const {
  return zip_name_locate(d_->zip, name.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS) >= 0;
}

QStringList OfficeArchive::names() const {
  QStringList out;
  const zip_int64_t n = zip_get_num_entries(d_->zip, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(d_->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!name) continue;
    const QString text = QString::fromUtf8(name);
    if (!text.endsWith(QLatin1Char('/'))) out << text;
  }
  return out;
}

QByteArray OfficeArchive::entry(const QString& name) {
  const zip_int64_t index = zip_name_locate(d_->zip, name.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
  if (index < 0) throw std::runtime_error("a part is missing");
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(d_->zip, static_cast<zip_uint64_t>(index), 0, &st) != 0) throw std::runtime_error("unreadable part");
  if ((st.valid & ZIP_STAT_SIZE) && st.size > static_cast<zip_uint64_t>(OfficeBounds::kMaxEntryBytes))
    throw OfficePastBounds();
  zip_file_t* file = zip_fopen_index(d_->zip, static_cast<zip_uint64_t>(index), 0);
  if (!file) throw std::runtime_error("unreadable part");
  QByteArray out;
  char buffer[64 * 1024];
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      zip_fclose(file);
      throw std::runtime_error("unreadable part");
    }
    if (n == 0) break;
    out.append(buffer, static_cast<qsizetype>(n));
    d_->total += n;
    // The stated size may lie: the bounds hold on what actually unpacks.
    const bool ratioTooHigh = out.size() > 1024 * 1024 && (st.valid & ZIP_STAT_COMP_SIZE) &&
                              static_cast<qint64>(out.size()) >
                                  OfficeBounds::kMaxRatio * std::max<qint64>(1, static_cast<qint64>(st.comp_size));
    if (out.size() > OfficeBounds::kMaxEntryBytes || d_->total > OfficeBounds::kMaxTotalBytes || ratioTooHigh) {
      zip_fclose(file);
      throw OfficePastBounds();
    }
  }
  zip_fclose(file);
  return out;
}

std::optional<QByteArray> OfficeArchive::tryEntry(const QString& name) {
  try {
    return entry(name);
  } catch (...) {
    return std::nullopt;
  }
}
