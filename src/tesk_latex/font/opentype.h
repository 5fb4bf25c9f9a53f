#pragma once
// One OpenType font held in memory: the table directory at once, every table on first use.
// Answers what the math font and the layout need: units per em, glyph count, the glyph of
// a code point, advances, the x-height, outlines, MATH and GSUB, and variable instances.
#include "tesk_latex/font/path.h"
#include "tesk_latex/font/reader.h"
#include "tesk_latex/font/variations.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tesk::latex {

class CffFont;
class Cff2Font;
class GlyfOutlines;
class GsubTable;
class MathTable;

class OpenTypeFont {
public:
    struct TableRecord {
        std::uint32_t tag;
        FontOffset offset;
        FontOffset length;
    };

    // The default instance of an OpenType or TrueType file, or of the first font of a
    // collection. Reads only the table directory.
    static std::unique_ptr<OpenTypeFont> parse(QByteArray bytes);
    ~OpenTypeFont();
    OpenTypeFont(const OpenTypeFont &) = delete;
    OpenTypeFont &operator=(const OpenTypeFont &) = delete;

    const QByteArray &bytes() const { return bytes_; }
    const FontReader &reader() const { return reader_; }
    // In directory order; a repeated tag keeps the values of its last record.
    const std::vector<TableRecord> &tables() const { return tables_; }
    std::optional<FontOffset> tableOffset(std::uint32_t tag) const;
    std::optional<FontOffset> tableOffset(const QString &tag) const { return tableOffset(tagCode(tag)); }

    // For an instance, the parsed font it was made from; null for a parsed font.
    const OpenTypeFont *base() const { return base_; }
    // Normalized, one per axis; empty for the default instance.
    const std::vector<double> &coordinates() const { return coordinates_; }
    const AxisValues &userCoordinates() const { return userCoordinates_; }

    int unitsPerEm() const;
    int glyphCount() const;
    std::optional<QString> familyName() const;
    // Font units: OS/2 sxHeight (with the MVAR "xhgt" delta), else the top of "x".
    int xHeight() const;

    // 0 when the code point is not mapped.
    int glyphForCodePoint(char32_t codePoint) const;
    // In the order the chosen cmap subtable lists them.
    const std::vector<char32_t> &codePoints() const;
    // Font units; 0 outside the font.
    int advance(int glyph) const;
    // Font units, y up; kept per glyph with its bounds.
    const GlyphPath &outline(int glyph) const;

    const MathTable *math() const;
    const GsubTable *gsub() const;

    // The instance at user coordinates (the parsed font itself at the default location or
    // without axes), made once per normalized location.
    const OpenTypeFont &instance(const AxisValues &userCoordinates = {}) const;
    const std::vector<FontAxis> &axes() const;
    const std::vector<NamedInstance> &namedInstances() const;
    // Each axis's user value at this instance (its default where none was asked for).
    AxisValues variations() const;

    // Used by the table readers of this folder.
    std::optional<QString> name(int nameId) const;
    // Font units; 0 outside the font.
    int leftSideBearing(int glyph) const;
    std::unique_ptr<ItemVariationStore> store(FontOffset offset) const;
    const ItemVariationStore *gdefStore() const;
    int metricDelta() const;

private:
    OpenTypeFont(QByteArray bytes, std::vector<TableRecord> tables, const OpenTypeFont *base = nullptr,
        std::vector<double> coordinates = {}, AxisValues userCoordinates = {});
    const OpenTypeFont &root() const { return base_ ? *base_ : *this; }
    FontOffset table(std::uint32_t tag) const;
    bool has(std::uint32_t tag) const { return tableOffset(tag).has_value(); }
    int numberOfHMetrics() const;
    int indexToLocFormat() const;
    int hmtxAdvance(int glyph) const;
    int variedAdvance(int glyph, int hmtx) const;
    void readCmap() const;
    const FontVariationAxes *variationAxes() const;
    const CffFont *cff() const;
    const Cff2Font *cff2() const;
    const GlyfOutlines *glyf() const;
    const ItemVariationStore *cff2Store() const;
    const ItemVariationStore *hvar() const;
    GlyphPath loadOutline(int glyph) const;

    QByteArray bytes_;
    FontReader reader_;
    std::vector<TableRecord> tables_;
    const OpenTypeFont *base_;
    std::vector<double> coordinates_;
    AxisValues userCoordinates_;

    mutable std::optional<int> unitsPerEm_, indexToLocFormat_, numberOfHMetrics_, glyphCount_, xHeight_;
    mutable std::optional<std::optional<QString>> familyName_;
    struct Cmap {
        std::unordered_map<char32_t, int> glyphs;
        std::vector<char32_t> order;
        std::array<int, 256> latin1{}; // the glyphs of U+0000 to U+00FF, read without the map
    };
    mutable std::optional<Cmap> cmap_;
    mutable std::optional<std::unique_ptr<FontVariationAxes>> axes_;
    mutable std::map<QString, std::unique_ptr<OpenTypeFont>> instanceCache_;
    mutable std::optional<std::unordered_map<std::uint32_t, int>> mvar_;
    mutable std::unordered_map<int, int> advanceCache_;
    mutable std::optional<std::unique_ptr<ItemVariationStore>> hvar_;
    mutable std::optional<std::unique_ptr<CffFont>> cff_;
    mutable std::optional<std::unique_ptr<Cff2Font>> cff2_;
    mutable std::optional<std::unique_ptr<GlyfOutlines>> glyf_;
    mutable std::optional<std::unique_ptr<ItemVariationStore>> cff2Store_;
    mutable std::optional<std::unique_ptr<ItemVariationStore>> gdefStore_;
    mutable std::unordered_map<int, GlyphPath> outlineCache_;
    mutable std::optional<const GsubTable *> gsub_;
    mutable std::unique_ptr<GsubTable> ownGsub_;
    mutable std::optional<const MathTable *> math_;
    mutable std::unique_ptr<MathTable> ownMath_;
};

} // namespace tesk::latex
