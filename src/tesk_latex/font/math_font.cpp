/*
 * Presents a font's MATH data, glyph metrics and script variants in units of the em instead of
 * font units. Constants are converted at construction, while metrics, script variants and
 * instances are worked out on first request and cached. A MathFont either owns its parsed font or
 * borrows the font and table of an instance that lives in another font's cache. Instances are made
 * and kept by the base, so borrowed pointers depend on the base staying alive.
 */
#include "tesk_latex/font/math_font.h"

#include "tesk_latex/font/gsub.h"

namespace tesk::latex {

namespace {

const MathTable &requireMath(const OpenTypeFont &font)
{
    const MathTable *t = font.math();
    if (!t)
        throw FontFormatException(QStringLiteral("'%1' has no MATH table; it cannot be used as a math font")
                                      .arg(font.familyName().value_or(QStringLiteral("null"))));
    return *t;
}

std::unique_ptr<MathFont> embedded(const char *name, const char *shown)
{
    const QByteArray bytes = font_detail::embeddedMathFontBytes(name);
    if (bytes.isEmpty())
        throw FontFormatException(
            QStringLiteral("The %1 font was not built into the library").arg(QLatin1String(shown)));
    return MathFont::fromBytes(bytes);
}

} // namespace

// These initializers build on one another, so the class must declare ownFont_ before font_, and
// font_ before table_ and em_.
MathFont::MathFont(std::unique_ptr<OpenTypeFont> font)
    : ownFont_(std::move(font)), font_(ownFont_.get()), table_(&requireMath(*font_)), em_(font_->unitsPerEm())
{
    readConstants();
}

// Takes no ownership of font or table; whoever calls this must keep both alive for as long as the
// object.
MathFont::MathFont(const OpenTypeFont *font, const MathTable *table, const MathFont *base)
    : base_(base), font_(font), table_(table), em_(font->unitsPerEm())
{
    readConstants();
}

void MathFont::readConstants()
{
    const QHash<QString, int> &values = table_->constants().values();
    constants_.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &name = it.key();
        const int v = it.value();
        // Percentages become plain factors, 80 turning into 0.8, and must not be divided by the em
        // as lengths are.
        const bool percent =
            name.endsWith(QLatin1String("Percent")) || name.endsWith(QLatin1String("PercentScaleDown"));
        constants_.insert(name, percent ? v / 100.0 : em(v));
    }
    if (const auto it = constants_.constFind(QStringLiteral("scriptPercentScaleDown")); it != constants_.cend())
        scriptScale_ = *it;
    if (const auto it = constants_.constFind(QStringLiteral("scriptScriptPercentScaleDown")); it != constants_.cend())
        scriptScriptScale_ = *it;
}

MathFont::~MathFont() = default;

std::unique_ptr<MathFont> MathFont::fromBytes(const QByteArray &bytes, const AxisValues &userCoordinates)
{
    auto font = std::make_unique<MathFont>(OpenTypeFont::parse(bytes));
    if (userCoordinates.empty()) return font;
    // The instance lives in the parsed font's cache; the math font over it keeps the parsed
    // one alive.
    const MathFont &inst = font->instance(userCoordinates);
    // The instance can be the parsed font itself, and then no wrapper is needed.
    if (&inst == font.get()) return font;
    auto held = std::unique_ptr<MathFont>(new MathFont(&inst.font(), &inst.table(), nullptr));
    // Moving the pointer leaves the MathFont where it is, so the font and table that held already
    // points to remain valid.
    held->keepBase_ = std::move(font);
    held->base_ = held->keepBase_.get();
    return held;
}

const MathFont &MathFont::latinModern()
{
    // Built once, on the first call. If embedded throws, the static stays uninitialized and the
    // next call tries again.
    static const std::unique_ptr<MathFont> font = embedded("latin_modern_math", "Latin Modern Math");
    return *font;
}

const MathFont &MathFont::stixTwo()
{
    static const std::unique_ptr<MathFont> font = embedded("stix_math", "STIX Math");
    return *font;
}

double MathFont::constant(const QString &name) const
{
    if (const auto it = constants_.constFind(name); it != constants_.cend()) return *it;
    return table_->constants()[name]; // throws for a name that is not a constant
}

GlyphMetrics MathFont::measure(int glyph) const
{
    const GlyphBounds &b = font_->outline(glyph).bounds();
    GlyphMetrics m;
    m.advance = em(font_->advance(glyph));
    m.height = b.yMax / em_;
    // Depth is positive below the baseline: yMin of -200 at 1000 units per em gives 0.2, and a
    // glyph wholly above the baseline gets a negative depth.
    m.depth = -b.yMin / em_;
    m.inkLeft = b.xMin / em_;
    m.inkRight = b.xMax / em_;
    m.italicCorrection = em(table_->italicsCorrection(glyph).value_or(0));
    // The table's own attachment point comes first, then the middle of the ink box, and half the
    // advance for a glyph without ink width.
    if (const auto a = table_->topAccentAttachment(glyph)) m.topAccentAttachment = em(*a);
    else if (b.xMin < b.xMax) m.topAccentAttachment = (b.xMin + b.xMax) / em_ / 2;
    else m.topAccentAttachment = m.advance / 2;
    return m;
}

const GlyphMetrics &MathFont::metrics(int glyph) const
{
    if (glyph >= 0 && size_t(glyph) < metrics_.size() && metrics_[size_t(glyph)]) return *metrics_[size_t(glyph)];
    // Sized once for the whole font, so references handed out earlier are not moved by a later
    // resize. Ids outside the font go to the separate map below.
    if (metrics_.empty()) metrics_.resize(size_t(std::max(0, font_->glyphCount())));
    if (glyph >= 0 && size_t(glyph) < metrics_.size()) return metrics_[size_t(glyph)].emplace(measure(glyph));
    if (const auto it = otherMetrics_.find(glyph); it != otherMetrics_.end()) return it->second;
    return otherMetrics_.emplace(glyph, measure(glyph)).first->second;
}

double MathFont::xHeight() const
{
    if (!xHeight_) xHeight_ = em(font_->xHeight());
    return *xHeight_;
}

double MathFont::minConnectorOverlap() const
{
    if (!minConnectorOverlap_) minConnectorOverlap_ = em(table_->minConnectorOverlap());
    return *minConnectorOverlap_;
}

StretchInfo MathFont::stretch(const GlyphConstruction &c) const
{
    StretchInfo s;
    s.variants.reserve(c.variants.size());
    for (const GlyphVariant &v : c.variants) s.variants.emplace_back(v.glyph, v.advanceMeasurement / em_);
    s.parts.reserve(c.parts.size());
    for (const GlyphPart &p : c.parts)
        s.parts.push_back(
            {p.glyph, p.startConnectorLength / em_, p.endConnectorLength / em_, p.fullAdvance / em_, p.extender});
    s.italicCorrection = em(c.italicsCorrection);
    return s;
}

std::optional<StretchInfo> MathFont::verticalStretch(int glyph) const
{
    const GlyphConstruction *c = table_->verticalConstruction(glyph);
    if (!c) return std::nullopt;
    return stretch(*c);
}

std::optional<StretchInfo> MathFont::horizontalStretch(int glyph) const
{
    const GlyphConstruction *c = table_->horizontalConstruction(glyph);
    if (!c) return std::nullopt;
    return stretch(*c);
}

double MathFont::kernAt(int glyph, MathKernCorner corner, double height) const
{
    const MathKernInfo *info = table_->kernInfo(glyph);
    if (!info) return 0;
    const std::optional<MathKern> &k = info->corner(corner);
    if (!k) return 0;
    // The height arrives in ems, is looked up in font units, and the kern goes back in ems: at
    // 1000 units per em, 0.45 is looked up as 450.
    return em(k->at(height * em_));
}

int MathFont::scriptVariant(int glyph, int level) const
{
    if (!sstyRead_) {
        if (const GsubTable *gsub = font_->gsub()) ssty_ = &gsub->feature(QStringLiteral("ssty"));
        // A separate flag, because a null ssty_ is also the lasting answer for a font without
        // GSUB.
        sstyRead_ = true;
    }
    if (!ssty_) return glyph;
    // Both script levels of every glyph asked for, kept (each glyph of a script asks).
    const bool cached = glyph >= 0 && (level == 1 || level == 2) && glyph < font_->glyphCount();
    if (cached) {
        if (sstyCache_.empty()) sstyCache_.resize(2 * size_t(font_->glyphCount()), -1);
        // Two slots per glyph, with -1 for not yet asked: glyph 7 at level 2 uses slot 15.
        if (const int v = sstyCache_[2 * size_t(glyph) + size_t(level - 1)]; v >= 0) return v;
    }
    const auto &ssty = *ssty_;
    const auto it = ssty.find(glyph);
    // Level 1 takes the first alternate and level 2 the second; a level beyond the list takes the
    // last one. Levels below 1, and glyphs without alternates, give the glyph itself.
    const int v = it == ssty.end() || it->second.empty() || level < 1
                      ? glyph
                      : it->second[size_t(std::clamp(level - 1, 0, int(it->second.size()) - 1))];
    if (cached) sstyCache_[2 * size_t(glyph) + size_t(level - 1)] = v;
    return v;
}

const MathFont &MathFont::instance(const AxisValues &userCoordinates) const
{
    // Called on an instance, this goes back to the base, so coordinates apply to the original font
    // and not on top of an earlier instance.
    const MathFont &b = base_ ? *base_ : *this;
    const OpenTypeFont &i = b.font_->instance(userCoordinates);
    if (&i == b.font_) return b;
    // Keyed by the font object's address, so different coordinates that lead to the same
    // OpenTypeFont share one MathFont.
    if (const auto it = b.instanceCache_.find(&i); it != b.instanceCache_.end()) return *it->second;
    const MathTable *table = i.math();
    // An instance without a MATH table of its own uses the base's.
    if (!table) table = b.table_;
    auto made = std::unique_ptr<MathFont>(new MathFont(&i, table, &b));
    return *b.instanceCache_.emplace(&i, std::move(made)).first->second;
}

} // namespace tesk::latex
