#pragma once
// The math font as the layout engine sees it: an OpenType font with a MATH table, every
// answer in em. The library carries two: Latin Modern Math (the engine's font) and, in
// the role of STIX Two Math, the fallback for code points Latin Modern Math lacks.
#include "tesk_latex/font/math_table.h"
#include "tesk_latex/font/opentype.h"

#include <QByteArray>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tesk::latex {

struct GlyphMetrics {
    double advance = 0;
    double height = 0; // top of the ink
    double depth = 0;  // bottom of the ink below the baseline
    double inkLeft = 0;
    double inkRight = 0;
    double italicCorrection = 0;
    double topAccentAttachment = 0; // x from the glyph origin
};

struct StretchPart {
    int glyph = 0;
    double startConnectorLength = 0;
    double endConnectorLength = 0;
    double fullAdvance = 0;
    bool extender = false;
};

struct StretchInfo {
    std::vector<std::pair<int, double>> variants; // (glyph, advance measurement), smallest first
    std::vector<StretchPart> parts;
    double italicCorrection = 0;
};

class MathFont {
public:
    // The math font of a parsed font; fails when it has no MATH table.
    explicit MathFont(std::unique_ptr<OpenTypeFont> font);
    MathFont(const MathFont &) = delete;
    MathFont &operator=(const MathFont &) = delete;
    ~MathFont();

    static std::unique_ptr<MathFont> fromBytes(const QByteArray &bytes, const AxisValues &userCoordinates = {});

    // The embedded fonts, decoded and parsed once per process on first use.
    static const MathFont &latinModern();
    // The fallback role; filled by STIX Math (see the library's README).
    static const MathFont &stixTwo();

    const OpenTypeFont &font() const { return *font_; }
    const MathTable &table() const { return *table_; }

    double em(double designUnits) const { return designUnits / em_; }
    // 0 when the font lacks the code point.
    int glyph(char32_t codePoint) const { return font_->glyphForCodePoint(codePoint); }
    // A MATH constant in em, or as a fraction for the percentages; std::invalid_argument
    // for a name that is not one of the 56.
    double constant(const QString &name) const;
    // The two script sizes as fractions (scriptPercentScaleDown, scriptScriptPercentScaleDown):
    // every glyph of a script asks for its scale.
    double scriptScale() const { return scriptScale_; }
    double scriptScriptScale() const { return scriptScriptScale_; }
    const GlyphMetrics &metrics(int glyph) const;
    const GlyphPath &outline(int glyph) const { return font_->outline(glyph); }
    AxisValues variations() const { return font_->variations(); }
    double xHeight() const;
    double minConnectorOverlap() const;
    std::optional<StretchInfo> verticalStretch(int glyph) const;
    std::optional<StretchInfo> horizontalStretch(int glyph) const;
    double kernAt(int glyph, MathKernCorner corner, double height) const;
    // The "ssty" alternate for a script level (1 script, 2 scriptscript); the glyph itself
    // without one.
    int scriptVariant(int glyph, int level) const;
    const MathFont &instance(const AxisValues &userCoordinates) const;
    const MathFont *base() const { return base_; }

private:
    MathFont(const OpenTypeFont *font, const MathTable *table, const MathFont *base);
    GlyphMetrics measure(int glyph) const;
    void readConstants();
    StretchInfo stretch(const GlyphConstruction &c) const;

    const MathFont *base_ = nullptr;
    std::unique_ptr<MathFont> keepBase_;
    std::unique_ptr<OpenTypeFont> ownFont_;
    const OpenTypeFont *font_;
    const MathTable *table_;
    double em_;
    // The constants in em or as fractions, converted once: layout asks for them by name
    // for every script, fraction and radical it builds.
    QHash<QString, double> constants_;
    double scriptScale_ = 0.7, scriptScriptScale_ = 0.5;
    mutable const std::unordered_map<int, std::vector<int>> *ssty_ = nullptr;
    mutable bool sstyRead_ = false;
    mutable std::vector<int> sstyCache_; // two levels a glyph, -1 until asked
    mutable std::map<const OpenTypeFont *, std::unique_ptr<MathFont>> instanceCache_;
    mutable std::vector<std::optional<GlyphMetrics>> metrics_;
    mutable std::unordered_map<int, GlyphMetrics> otherMetrics_;
    mutable std::optional<double> xHeight_, minConnectorOverlap_;
};

namespace font_detail {
// The bytes of an embedded math font file ("latin_modern_math" or "stix_math"); empty
// when the build had no such file.
QByteArray embeddedMathFontBytes(const char *name);
} // namespace font_detail

} // namespace tesk::latex
