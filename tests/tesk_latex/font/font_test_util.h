#pragma once
// Helpers of the font reader tests: big-endian byte builders for hand-made tables, an sfnt
// assembler, and the paths of the real fonts and the committed variable fixtures.
#include "tesk_latex/font/opentype.h"
#include "tesk_latex/font/reader.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace tesk::latex::test {

// Appends big-endian values.
struct Bytes {
    QByteArray b;

    Bytes &u8(int v)
    {
        b.append(char(v & 0xFF));
        return *this;
    }
    Bytes &u16(int v) { return u8(v >> 8).u8(v); }
    Bytes &i16(int v) { return u16(v & 0xFFFF); }
    Bytes &u24(std::uint32_t v) { return u8(int(v >> 16)).u8(int(v >> 8)).u8(int(v)); }
    Bytes &u32(std::uint32_t v) { return u16(int(v >> 16)).u16(int(v & 0xFFFF)); }
    Bytes &tag(const char *t)
    {
        b.append(t, 4);
        return *this;
    }
    Bytes &raw(const QByteArray &data)
    {
        b.append(data);
        return *this;
    }
    Bytes &bytes(std::initializer_list<int> list)
    {
        for (int v : list) u8(v);
        return *this;
    }
    Bytes &zeros(int n)
    {
        b.append(QByteArray(n, '\0'));
        return *this;
    }
    int size() const { return int(b.size()); }
    // Writes a 16-bit value over bytes already there.
    Bytes &put16(int at, int v)
    {
        b[at] = char((v >> 8) & 0xFF);
        b[at + 1] = char(v & 0xFF);
        return *this;
    }
    Bytes &put32(int at, std::uint32_t v)
    {
        put16(at, int(v >> 16));
        return put16(at + 2, int(v & 0xFFFF));
    }
    operator QByteArray() const { return b; }
};

inline Bytes bytes(std::initializer_list<int> list) { return Bytes().bytes(list); }

// An sfnt with the tables in the given order, each at a 4-byte boundary.
inline QByteArray sfnt(
    const std::vector<std::pair<const char *, QByteArray>> &tables, std::uint32_t version = 0x00010000)
{
    Bytes out;
    out.u32(version).u16(int(tables.size())).u16(0).u16(0).u16(0);
    int offset = 12 + 16 * int(tables.size());
    std::vector<int> offsets;
    for (const auto &[tag, data] : tables) {
        offsets.push_back(offset);
        out.tag(tag).u32(0).u32(std::uint32_t(offset)).u32(std::uint32_t(data.size()));
        offset += (int(data.size()) + 3) / 4 * 4;
    }
    for (const auto &[tag, data] : tables) {
        out.raw(data);
        while (out.size() % 4) out.u8(0);
    }
    return out;
}

// head with unitsPerEm and indexToLocFormat; maxp with numGlyphs; hhea with numberOfHMetrics.
inline QByteArray headTable(int unitsPerEm = 1000, int indexToLocFormat = 0)
{
    Bytes b;
    b.zeros(54);
    b.put16(18, unitsPerEm).put16(50, indexToLocFormat);
    return b;
}
inline QByteArray maxpTable(int glyphs) { return Bytes().u32(0x00005000).u16(glyphs); }
inline QByteArray hheaTable(int hMetrics)
{
    Bytes b;
    b.zeros(36);
    b.put16(34, hMetrics);
    return b;
}

// An item variation store: regions (per region, per axis start, peak, end in F2DOT14) and
// item variation data (region indexes and rows of 16-bit deltas).
struct DeltaSet {
    std::vector<int> regionIndexes;
    std::vector<std::vector<int>> rows;
};
inline QByteArray itemVariationStore(
    const std::vector<std::vector<std::array<int, 3>>> &regions, const std::vector<DeltaSet> &data, int axisCount = 1)
{
    Bytes list;
    list.u16(axisCount).u16(int(regions.size()));
    for (const auto &region : regions)
        for (const auto &axis : region) list.i16(axis[0]).i16(axis[1]).i16(axis[2]);
    std::vector<QByteArray> sets;
    for (const DeltaSet &d : data) {
        Bytes b;
        b.u16(int(d.rows.size())).u16(int(d.regionIndexes.size())).u16(int(d.regionIndexes.size()));
        for (int r : d.regionIndexes) b.u16(r);
        for (const auto &row : d.rows)
            for (int v : row) b.i16(v);
        sets.push_back(b);
    }
    Bytes out;
    const int header = 8 + 4 * int(data.size());
    out.u16(1).u32(std::uint32_t(header)).u16(int(data.size()));
    int at = header + list.size();
    for (const QByteArray &set : sets) {
        out.u32(std::uint32_t(at));
        at += int(set.size());
    }
    out.raw(list);
    for (const QByteArray &set : sets) out.raw(set);
    return out;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline QString latinModernPath()
{
    return QStringLiteral("/usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf");
}
inline QString stixMathPath() { return QStringLiteral("/usr/share/fonts/opentype/stix-word/STIXMath-Regular.otf"); }
inline QString dejaVuPath() { return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }
inline QString fixturePath(const char *name)
{
    return QStringLiteral(KESTROVE_FIXTURES_DIR "/tesk_latex/fonts/") + QLatin1String(name);
}

// Runs f and returns the message of the FontFormatException it throws ("" when none).
template <class F> QString formatError(F &&f)
{
    try {
        f();
    } catch (const FontFormatException &e) {
        return e.message();
    }
    return {};
}

} // namespace tesk::latex::test
