/*
 * Escapes text for XML and packs, rewrites and unpacks ZIP packages in memory with libzip. The two
 * appendXmlText overloads produce the same escaped text, one as a QString and one directly as
 * UTF-8 bytes. zipParts and replaceParts build the new archive in a memory source: contents are
 * lent to libzip, closing the archive reads and compresses them, and the result is read back
 * through an extra reference to that source. The caller's buffers therefore have to stay unchanged
 * until the call returns. A failed open, add or close is thrown as std::runtime_error with
 * libzip's message.
 */
#include "core/export/office_tools.h"

#include <zip.h>

#include <memory>
#include <stdexcept>

bool isRtl(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF)) return true;
  }
  return false;
}

QString xmlText(const QString& text) {
  QString out;
  out.reserve(text.size() + 16);
  appendXmlText(out, text);
  return out;
}

void appendXmlText(QString& out, QStringView text) {
  forEachXmlChar(text, [&out](QChar c) {
    switch (c.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      default: out += c;
    }
  });
}

// Encodes by hand instead of going through forEachXmlChar, so its filter has to drop the same
// characters as that template. If one changes without the other, the QString and byte forms of the
// same text no longer match.
void appendXmlText(QByteArray& out, QStringView text) {
  const qsizetype n = text.size();
  const char16_t* s = text.utf16();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = s[i];
    if (u < 0x80) {
      if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) continue;
      switch (u) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += static_cast<char>(u);
      }
    } else if (u < 0x800) {
      // Two bytes carry 5 and 6 bits: U+00E9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (QChar::isHighSurrogate(u)) {
      if (i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
        // The ++i consumes the low half together with the high one, so the loop does not meet it
        // again as a lone surrogate. D83D DE00 joins to U+1F600 and is written as F0 9F 98 80.
        const char32_t cp = QChar::surrogateToUcs4(u, s[++i]);
        const char bytes[4] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                               static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(bytes, 4);
      }
    } else if (QChar::isLowSurrogate(u) || u == 0xFFFE || u == 0xFFFF) {
      continue;
    } else {
      // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
      const char bytes[3] = {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                             static_cast<char>(0x80 | (u & 0x3F))};
      out.append(bytes, 3);
    }
  }
}

namespace {

// Discarding drops an archive without writing it, which is what an exception needs. A successful
// zip_close has already freed the handle, so the writers release the pointer after it; without
// that it would be freed twice.
struct ArchiveCloser {
  void operator()(zip_t* z) const {
    if (z) zip_discard(z);
  }
};

// Uses up the error: the message belongs to `e`, so it is copied before zip_error_fini releases
// it. The exception is returned, and the caller throws it.
std::runtime_error zipError(zip_error_t* e) {
  const std::string text = zip_error_strerror(e);
  zip_error_fini(e);
  return std::runtime_error(text);
}

}  // namespace

QByteArray zipParts(const PackageParts& parts) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!mem) throw zipError(&err);
  // The archive owns one reference to the memory source and gives it up when closed. This second
  // one keeps the finished bytes readable afterwards, and has to be freed here.
  zip_source_keep(mem);
  std::unique_ptr<zip_t, ArchiveCloser> z(zip_open_from_source(mem, ZIP_TRUNCATE, &err));
  if (!z) {
    zip_source_free(mem);
    throw zipError(&err);
  }
  // A large package is long runs of repeated markup (a table of thousands of cells): the
  // faster level deflates it in half the time for a file about a third larger.
  constexpr qsizetype kLargePackage = 1024 * 1024;
  qsizetype total = 0;
  for (const auto& part : parts) total += part.second.size();
  // Exactly 1048576 bytes of content already takes level 3; one byte less takes level 6.
  const zip_uint32_t level = total >= kLargePackage ? 3 : 6;
  for (const auto& [name, bytes] : parts) {
    // The archive reads the buffers only while it is closed, below, and the parts outlive
    // that: they are lent, not copied.
    zip_source_t* src = zip_source_buffer(z.get(), bytes.isEmpty() ? nullptr : bytes.constData(),
                                          static_cast<zip_uint64_t>(bytes.size()), 0);
    if (!src) {
      zip_source_free(mem);
      throw std::runtime_error(zip_strerror(z.get()));
    }
    const QByteArray utf8 = name.toUtf8();
    // A name that occurs twice does not fail: the later part takes the place of the earlier. Once
    // added, the source belongs to the archive, so it is freed by hand only when the add fails.
    const zip_int64_t idx = zip_file_add(z.get(), utf8.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
      zip_source_free(src);
      const std::string e = zip_strerror(z.get());
      zip_source_free(mem);
      throw std::runtime_error(e);
    }
    zip_set_file_compression(z.get(), static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, level);
  }
  if (zip_close(z.get()) < 0) {
    const std::string e = zip_strerror(z.get());
    zip_source_free(mem);
    throw std::runtime_error(e);
  }
  z.release();
  QByteArray out;
  if (zip_source_open(mem) == 0) {
    // The size is found by seeking to the end and asking for the position; the second seek goes
    // back so that the read starts at the first byte.
    zip_source_seek(mem, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(mem);
    zip_source_seek(mem, 0, SEEK_SET);
    if (size > 0) {
      out.resize(size);
      zip_source_read(mem, out.data(), static_cast<zip_uint64_t>(size));
    }
    zip_source_close(mem);
  }
  zip_source_free(mem);
  if (out.isEmpty()) throw std::runtime_error("the archive came out empty");
  return out;
}

// Walks the entries of `original`, not the map, so a name in `replaced` that matches no entry adds
// nothing. `in` is declared before `out` and so outlives it: entries copied whole are read from it
// while the new archive closes.
QByteArray replaceParts(const QByteArray& original, const std::map<QString, QByteArray>& replaced) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src =
      zip_source_buffer_create(original.constData(), static_cast<zip_uint64_t>(original.size()), 0, &err);
  if (!src) throw zipError(&err);
  std::unique_ptr<zip_t, ArchiveCloser> in(zip_open_from_source(src, ZIP_RDONLY, &err));
  if (!in) {
    zip_source_free(src);
    throw zipError(&err);
  }
  zip_error_fini(&err);
  zip_error_init(&err);
  zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!mem) throw zipError(&err);
  zip_source_keep(mem);
  std::unique_ptr<zip_t, ArchiveCloser> out(zip_open_from_source(mem, ZIP_TRUNCATE, &err));
  if (!out) {
    zip_source_free(mem);
    throw zipError(&err);
  }
  zip_error_fini(&err);
  // The message is copied before the archive that owns it goes. `part` is passed only while libzip
  // has not taken it over; after a successful add it would be freed twice.
  auto fail = [&](zip_source_t* part) {
    const std::string why = zip_strerror(out.get());
    if (part) zip_source_free(part);
    out.reset();
    zip_source_free(mem);
    throw std::runtime_error(why);
  };
  const zip_int64_t count = zip_get_num_entries(in.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(in.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) continue;
    const QString name = QString::fromUtf8(st.name);
    if (name.endsWith(QLatin1Char('/'))) continue;
    const auto change = replaced.find(name);
    // The new bytes are lent: the archive reads them while it is closed, below. An entry
    // copied whole keeps its compressed bytes.
    zip_source_t* part =
        change != replaced.end()
            ? zip_source_buffer(out.get(), change->second.isEmpty() ? nullptr : change->second.constData(),
                                static_cast<zip_uint64_t>(change->second.size()), 0)
            : zip_source_zip(out.get(), in.get(), static_cast<zip_uint64_t>(i), 0, 0, -1);
    if (!part) fail(nullptr);
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t idx = zip_file_add(out.get(), utf8.constData(), part, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) fail(part);
    // An entry that was stored without compression, as pictures often are, is marked as stored in
    // the new package too.
    const bool stored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
    if (change != replaced.end())
      zip_set_file_compression(out.get(), static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 6);
    else if (stored) zip_set_file_compression(out.get(), static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
  }
  if (zip_close(out.get()) < 0) fail(nullptr);
  out.release();
  QByteArray bytes;
  if (zip_source_open(mem) == 0) {
    zip_source_seek(mem, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(mem);
    zip_source_seek(mem, 0, SEEK_SET);
    if (size > 0) {
      bytes.resize(size);
      // A short read empties the result, so half a package ends in the exception below instead of
      // being returned.
      if (zip_source_read(mem, bytes.data(), static_cast<zip_uint64_t>(size)) != size) bytes.clear();
    }
    zip_source_close(mem);
  }
  zip_source_free(mem);
  if (bytes.isEmpty()) throw std::runtime_error("the archive came out empty");
  return bytes;
}

PackageParts unzipParts(const QByteArray& bytes) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &err);
  if (!src) throw zipError(&err);
  std::unique_ptr<zip_t, ArchiveCloser> z(zip_open_from_source(src, ZIP_CHECKCONS | ZIP_RDONLY, &err));
  if (!z) {
    zip_source_free(src);
    throw zipError(&err);
  }
  PackageParts out;
  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0)
      throw std::runtime_error(zip_strerror(z.get()));
    const QString name = QString::fromUtf8(st.name);
    if (name.endsWith(QLatin1Char('/'))) continue;
    // A bomb guard: report parts are small, and a claimed size is checked again while reading.
    constexpr zip_uint64_t kMaxPart = 256ull * 1024 * 1024;
    if (st.size > kMaxPart) throw std::runtime_error("an entry is too large");
    zip_file_t* f = zip_fopen_index(z.get(), static_cast<zip_uint64_t>(i), 0);
    if (!f) throw std::runtime_error(zip_strerror(z.get()));
    QByteArray data;
    data.resize(static_cast<qsizetype>(st.size));
    const zip_int64_t got = st.size ? zip_fread(f, data.data(), st.size) : 0;
    char extra;
    // Reading one byte past the claimed size brings libzip to the end of the entry, where it
    // checks the CRC. The result is 0 for a sound entry, 1 when there is more data than claimed
    // and negative when the check fails.
    const zip_int64_t more = zip_fread(f, &extra, 1);
    const bool failed = got < 0 || static_cast<zip_uint64_t>(got) != st.size || more != 0;
    // The message belongs to the open entry, so it is taken before zip_fclose.
    std::string why = failed ? zip_file_strerror(f) : std::string();
    zip_fclose(f);
    if (failed) throw std::runtime_error(why.empty() ? "an entry does not read" : why);
    out.emplace_back(name, std::move(data));
  }
  return out;
}
