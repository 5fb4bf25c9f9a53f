#pragma once
// Font copies: a math font's file with a cmap that also maps U+F0000 + glyph id to every
// glyph, so Qt's text engine (which reaches glyphs only through characters) can draw size
// variants, assembly pieces and script alternates as text. Building the copy is a pure
// function of plain data, run off the UI thread.
#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace tesk::latex {
class OpenTypeFont;
}

namespace tesk::latex::view {

struct FontCopyRequest {
    QByteArray bytes;
    std::vector<std::uint32_t> tables;     // (tag, offset, length) triples, sorted by tag
    std::vector<std::uint32_t> codePoints; // (code point, glyph) pairs below U+F0000, sorted
    int glyphCount = 0;

    // None when the font has no maxp table.
    static std::optional<FontCopyRequest> of(const OpenTypeFont &font);
};

inline constexpr std::uint32_t fontCopyBase = 0xF0000;

// The copy's bytes; empty when a table range of the request lies outside the font's bytes
// (the directory of a damaged font), so no half-copied font reaches the text engine.
QByteArray buildFontCopy(const FontCopyRequest &request);

namespace font_copy_detail {
QByteArray cmapTable(const std::vector<std::uint32_t> &codePoints, int glyphCount);
std::uint32_t checksum(const QByteArray &bytes, qsizetype start, qsizetype length);
std::uint32_t tagOf(const char *tag);
} // namespace font_copy_detail

} // namespace tesk::latex::view
