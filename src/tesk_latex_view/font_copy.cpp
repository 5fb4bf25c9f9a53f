/*
 * Rewrites a font file in memory with a new cmap and a matching table directory.
 * FontCopyRequest::of flattens the parsed font into numbers and bytes, and buildFontCopy works
 * from these alone. It gathers the table data first, since the offsets depend on the sizes, then
 * writes directory and data, and last the checksum of the whole file. It does not sort: tables and
 * code points are written in the order the request gives.
 */
#include "tesk_latex_view/font_copy.h"

#include "tesk_latex/font/opentype.h"

#include <algorithm>

namespace tesk::latex::view {

namespace font_copy_detail {

// Reads exactly four characters, the first one highest: "head" gives 0x68656164. A shorter name
// needs its padding space, as in "CFF ".
std::uint32_t tagOf(const char *tag)
{
    std::uint32_t t = 0;
    for (int i = 0; i < 4; ++i) t = (t << 8) | std::uint8_t(tag[i]);
    return t;
}

// Adds big-endian 32-bit words modulo 2^32, with the length rounded up to whole words: 5 bytes are
// summed as 8. Bytes after the table count too, so the caller must have zeroed the padding.
std::uint32_t checksum(const QByteArray &bytes, qsizetype start, qsizetype length)
{
    std::uint32_t sum = 0;
    const auto *d = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const qsizetype end = start + ((length + 3) & ~qsizetype(3));
    for (qsizetype i = start; i < end; i += 4) {
        std::uint32_t w = 0;
        for (int k = 0; k < 4; ++k) w = (w << 8) | (i + k < bytes.size() ? d[i + k] : 0);
        sum += w;
    }
    return sum;
}

namespace {
void put16(QByteArray &b, qsizetype at, std::uint32_t v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
void put32(QByteArray &b, qsizetype at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) b[at + k] = char(v >> (24 - 8 * k));
}
} // namespace

QByteArray cmapTable(const std::vector<std::uint32_t> &codePoints, int glyphCount)
{
    struct Group {
        std::uint32_t start, end, glyph;
    };
    std::vector<Group> groups;
    for (size_t i = 0; i + 1 < codePoints.size(); i += 2) {
        const std::uint32_t c = codePoints[i], g = codePoints[i + 1];
        if (!groups.empty()) {
            Group &last = groups.back();
            // A group grows only when code point and glyph both go on by one: the pairs (65, 10),
            // (66, 11), (67, 20) give 65 to 66 from glyph 10, and 67 alone.
            if (c == last.end + 1 && g == last.glyph + (c - last.start)) {
                last.end = c;
                continue;
            }
        }
        groups.push_back({c, c, g});
    }
    // With 3 glyphs this maps U+F0000 to U+F0002 onto glyphs 0 to 2. It is added last because
    // format 12 wants its groups in ascending order.
    if (glyphCount > 0)
        groups.push_back({fontCopyBase, std::min<std::uint32_t>(fontCopyBase + glyphCount - 1, 0x10FFFD), 0});
    // The 36 bytes are the table header (4), two encoding records (16) and the subtable header
    // (16). Both records point to the one subtable at offset 20.
    QByteArray t(36 + 12 * qsizetype(groups.size()), '\0');
    put16(t, 0, 0);
    put16(t, 2, 2);
    put16(t, 4, 0);
    put16(t, 6, 4);
    put32(t, 8, 20);
    put16(t, 12, 3);
    put16(t, 14, 10);
    put32(t, 16, 20);
    put16(t, 20, 12);
    put16(t, 22, 0);
    put32(t, 24, 16 + 12 * std::uint32_t(groups.size()));
    put32(t, 28, 0);
    put32(t, 32, std::uint32_t(groups.size()));
    for (size_t j = 0; j < groups.size(); ++j) {
        put32(t, 36 + 12 * qsizetype(j), groups[j].start);
        put32(t, 40 + 12 * qsizetype(j), groups[j].end);
        put32(t, 44 + 12 * qsizetype(j), groups[j].glyph);
    }
    return t;
}

} // namespace font_copy_detail

using namespace font_copy_detail;

std::optional<FontCopyRequest> FontCopyRequest::of(const OpenTypeFont &font)
{
    const auto maxp = font.tableOffset(tagOf("maxp"));
    if (!maxp) return std::nullopt;
    FontCopyRequest r;
    r.bytes = font.bytes();
    const auto *d = reinterpret_cast<const std::uint8_t *>(r.bytes.constData());
    // The glyph count sits in bytes 4 and 5 of maxp, so six bytes must exist before it is read.
    if (*maxp + 6 > r.bytes.size()) return std::nullopt;
    r.glyphCount = (d[*maxp + 4] << 8) | d[*maxp + 5];
    std::vector<char32_t> cps;
    for (char32_t c : font.codePoints())
        if (c < fontCopyBase) cps.push_back(c);
    std::sort(cps.begin(), cps.end());
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    for (char32_t c : cps) {
        r.codePoints.push_back(c);
        r.codePoints.push_back(std::uint32_t(font.glyphForCodePoint(c)));
    }
    auto records = font.tables();
    // Font readers may search the directory by bisection, so the tags must ascend.
    std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) { return a.tag < b.tag; });
    for (const auto &t : records) {
        r.tables.push_back(t.tag);
        r.tables.push_back(std::uint32_t(t.offset));
        r.tables.push_back(std::uint32_t(t.length));
    }
    return r;
}

QByteArray buildFontCopy(const FontCopyRequest &request)
{
    const std::uint32_t cmapTag = tagOf("cmap"), headTag = tagOf("head");
    const size_t n = request.tables.size() / 3;
    std::vector<QByteArray> data(n);
    bool cff = false;
    for (size_t i = 0; i < n; ++i) {
        const std::uint32_t tag = request.tables[3 * i], offset = request.tables[3 * i + 1],
                            length = request.tables[3 * i + 2];
        if (tag == tagOf("CFF ") || tag == tagOf("CFF2")) cff = true;
        if (tag == cmapTag) {
            data[i] = cmapTable(request.codePoints, request.glyphCount);
            continue;
        }
        // The directory of an untrusted file may point anywhere: a range outside the bytes
        // refuses the whole copy.
        if (qint64(offset) + qint64(length) > request.bytes.size()) return {};
        data[i] = request.bytes.mid(offset, length);
        // The adjustment field at offset 8 has to be zero while the checksums are taken.
        if (tag == headTag && data[i].size() >= 12) put32(data[i], 8, 0);
    }
    // p becomes the largest power of two not above n: 10 tables give p = 8 and log = 3, so the
    // three search fields hold 128, 3 and 32.
    std::uint32_t p = 1, log = 0;
    while (p * 2 <= n) {
        p *= 2;
        ++log;
    }
    qsizetype size = 12 + 16 * qsizetype(n);
    for (const auto &d : data) size += (d.size() + 3) & ~qsizetype(3);
    QByteArray out(size, '\0');
    put32(out, 0, cff ? tagOf("OTTO") : 0x00010000u);
    put16(out, 4, std::uint32_t(n));
    put16(out, 6, n ? 16 * p : 0);
    put16(out, 8, n ? log : 0);
    put16(out, 10, std::uint32_t(16 * n) - (n ? 16 * p : 0));
    qsizetype at = 12 + 16 * qsizetype(n);
    qsizetype headAt = -1;
    for (size_t i = 0; i < n; ++i) {
        const QByteArray &d = data[i];
        std::copy(d.begin(), d.end(), out.begin() + at);
        const qsizetype rec = 12 + 16 * qsizetype(i);
        put32(out, rec, request.tables[3 * i]);
        put32(out, rec + 4, checksum(out, at, d.size()));
        put32(out, rec + 8, std::uint32_t(at));
        put32(out, rec + 12, std::uint32_t(d.size()));
        if (request.tables[3 * i] == headTag && d.size() >= 12) headAt = at;
        at += (d.size() + 3) & ~qsizetype(3);
    }
    // Must stay the last write, as it sums the finished file with the adjustment field still zero.
    // Storing the difference brings the file's total to 0xB1B0AFBA. The directory checksum of head
    // is left alone, being defined with that field at zero.
    if (headAt >= 0) put32(out, headAt + 8, 0xB1B0AFBAu - checksum(out, 0, out.size()));
    return out;
}

} // namespace tesk::latex::view
