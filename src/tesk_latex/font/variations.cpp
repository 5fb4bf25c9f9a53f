/*
 * Places a variable font at a design location and evaluates what varies there. User values are
 * first scaled to -1..1 per axis, then bent by the avar segment maps and, where present, by avar's
 * own variation store. The resulting coordinates feed the item variation stores, which weigh
 * stored deltas by how near the location is to each region, and the conditions that select
 * replacement GSUB features. Normalized values are handled as whole units of 1/16384 until the
 * last step, so rounding happens at fixed points.
 */
#include "tesk_latex/font/variations.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tesk::latex {

using font_detail::roundHalfAway;
using font_detail::saturatedInt;
using font_detail::shortestText;

QString FontAxis::toString() const
{
    return QStringLiteral("FontAxis(%1, %2\u2026%3\u2026%4)")
        .arg(axisTag, shortestText(minValue), shortestText(defaultValue), shortestText(maxValue));
}

QString NamedInstance::toString() const
{
    QStringList parts;
    for (const auto &[tag, value] : userCoordinates) parts << tag + QStringLiteral(": ") + shortestText(value);
    // The arguments are replaced in one pass, so a name that itself contains "%2" is not expanded
    // again.
    return QStringLiteral("NamedInstance(%1, {%2})")
        .arg(name.value_or(QStringLiteral("null")), parts.join(QStringLiteral(", ")));
}

// ---- item variation store ----

FontOffset ItemVariationStore::regions() const
{
    // The stored offset counts from the start of the store; the cached one is absolute.
    if (!regions_) regions_ = offset_ + reader_.u32(offset_ + 2);
    return *regions_;
}

int ItemVariationStore::dataCount() const
{
    if (!dataCount_) dataCount_ = int(reader_.u16(offset_ + 6));
    return *dataCount_;
}

// Weight of one axis: 1 at the peak, falling linearly to 0 at start and end. With start 0, peak 1,
// end 1, a position of 0.5 gives 0.5. A peak of 0 means the axis has no say, hence 1. The strict
// test start < v < end keeps both divisors above zero.
double regionAxisFactor(double v, double start, double peak, double end)
{
    if (peak == 0 || v == peak) return 1;
    if (v == 0) return 0;
    if (start > peak || peak > end || (start < 0 && end > 0)) return 1;
    if (start < v && v < end) return v >= peak ? (end - v) / (end - peak) : (v - start) / (peak - start);
    return 0;
}

double ItemVariationStore::regionScalar(int region) const
{
    const FontOffset list = regions();
    const int axisCount = int(reader_.u16(list));
    const int regionCount = int(reader_.u16(list + 2));
    if (region < 0 || region >= regionCount) return 0;
    double product = 1;
    for (int a = 0; a < axisCount; ++a) {
        // An axis without a coordinate counts as being at its default.
        const double v = a < int(coordinates_.size()) ? coordinates_[a] : 0.0;
        // Each region takes 6 bytes per axis after a 4-byte header. With 3 axes, region 2 and axis
        // 1 start at 4 + 6 * (2 * 3 + 1) = 46.
        const FontOffset r = list + 4 + 6 * (FontOffset(region) * axisCount + a);
        const double start = reader_.i16(r) / 16384.0, peak = reader_.i16(r + 2) / 16384.0,
                     end = reader_.i16(r + 4) / 16384.0;
        product *= regionAxisFactor(v, start, peak, end);
        if (product == 0) return 0;
    }
    return product;
}

// The key is the region alone, so the cache relies on the store's coordinates staying fixed.
double ItemVariationStore::cachedScalar(int region) const
{
    if (const auto it = scalarCache_.find(region); it != scalarCache_.end()) return it->second;
    const double s = regionScalar(region);
    scalarCache_.emplace(region, s);
    return s;
}

// Splits the index into a data block (high 16 bits) and a row (low 16 bits), then sums the row's
// deltas, each multiplied by the scalar of its region. The sum is not rounded; that is left to the
// caller. 0xFFFFFFFF marks an item without variation, and a block or row past the end also gives
// 0.
double ItemVariationStore::delta(std::uint32_t index) const
{
    if (index == 0xFFFFFFFFu || coordinates_.empty()) return 0;
    const int outer = int(index >> 16);
    if (outer >= dataCount()) return 0;
    const FontOffset data = offset_ + reader_.u32(offset_ + 8 + 4 * FontOffset(outer));
    const int inner = int(index & 0xFFFF);
    if (inner >= int(reader_.u16(data))) return 0;
    const std::uint32_t wordDeltaCount = reader_.u16(data + 2);
    const bool longWords = wordDeltaCount & 0x8000;
    const int regionCount = int(reader_.u16(data + 4));
    // A word count past the region count would give rows of negative size.
    const int wordCount = std::min(int(wordDeltaCount & 0x7FFF), regionCount);
    const int wide = longWords ? 4 : 2, narrow = longWords ? 2 : 1;
    // The first wordCount deltas are wide, the rest narrow. With 3 regions, one word and no long
    // words, a row takes 2 + 2 * 1 = 4 bytes, so row 5 starts 20 bytes after the region indexes.
    const FontOffset rowSize = FontOffset(wordCount) * wide + FontOffset(regionCount - wordCount) * narrow;
    FontOffset p = data + 6 + 2 * FontOffset(regionCount) + inner * rowSize;
    double sum = 0;
    for (int k = 0; k < regionCount; ++k) {
        double d;
        if (k < wordCount) {
            d = longWords ? reader_.i32(p) : reader_.i16(p);
            p += wide;
        } else {
            d = longWords ? reader_.i16(p) : reader_.i8(p);
            p += narrow;
        }
        // p has already moved on, so skipping a zero delta saves the region lookup without losing
        // the place in the row.
        if (d == 0) continue;
        const double s = cachedScalar(int(reader_.u16(data + 6 + 2 * k)));
        if (s != 0) sum += s * d;
    }
    return sum;
}

int ItemVariationStore::regionCount(int dataIndex) const
{
    if (dataIndex < 0 || dataIndex >= dataCount()) return 0;
    const FontOffset data = offset_ + reader_.u32(offset_ + 8 + 4 * FontOffset(dataIndex));
    return int(reader_.u16(data + 4));
}

// The scalars of one data block, in the order of its region indexes, so that position k belongs to
// the k-th delta of a row. An unknown block gives an empty list; without coordinates every scalar
// is 0.
const std::vector<double> &ItemVariationStore::regionScalars(int dataIndex) const
{
    if (const auto it = dataScalarCache_.find(dataIndex); it != dataScalarCache_.end()) return it->second;
    const int count = regionCount(dataIndex);
    std::vector<double> scalars;
    if (count > 0) {
        const FontOffset data = offset_ + reader_.u32(offset_ + 8 + 4 * FontOffset(dataIndex));
        // Tests the whole index list before memory is reserved for it.
        reader_.check(data + 6, 2 * FontOffset(count));
        scalars.reserve(count);
        for (int k = 0; k < count; ++k)
            scalars.push_back(coordinates_.empty() ? 0.0 : cachedScalar(int(reader_.u16(data + 6 + 2 * k))));
    }
    return dataScalarCache_.emplace(dataIndex, std::move(scalars)).first->second;
}

// Looks up an item in a delta set index map and returns the outer and inner index packed the way
// ItemVariationStore::delta() takes them. An empty map gives the "no variation" index.
std::uint32_t deltaSetIndex(const FontReader &reader, FontOffset m, std::int64_t item)
{
    const std::uint32_t format = reader.u8(m);
    const std::uint32_t entryFormat = reader.u8(m + 1);
    const std::int64_t mapCount = format != 0 ? reader.u32(m + 2) : reader.u16(m + 2);
    if (mapCount == 0) return 0xFFFFFFFFu;
    const int entrySize = int((entryFormat >> 4) & 3) + 1;
    const int innerBits = int(entryFormat & 0x0F) + 1;
    // Items past the end share the last entry.
    const std::int64_t at = std::clamp<std::int64_t>(item, 0, mapCount - 1);
    const std::uint32_t entry = reader.uN(m + (format != 0 ? 6 : 4) + entrySize * at, entrySize);
    // The entry's low innerBits are the inner index, the rest the outer one. An entryFormat of
    // 0x13 means 2-byte entries with 4 inner bits, so entry 0x0025 has outer 2 and inner 5 and
    // returns 0x00020005.
    return ((entry >> innerBits) << 16) | (entry & ((1u << innerBits) - 1));
}

// ---- axes and normalization ----

FontVariationAxes::FontVariationAxes(
    FontReader reader, FontOffset f, std::optional<FontOffset> avar, const NameLookup &name)
    : reader_(reader)
{
    const FontOffset axesStart = f + reader.u16(f + 4);
    const int axisCount = int(reader.u16(f + 8));
    const int axisSize = int(reader.u16(f + 10));
    const int instanceCount = int(reader.u16(f + 12));
    const int instanceSize = int(reader.u16(f + 14));
    // Records shorter than their fields would overlap their neighbours, and could make the
    // instance loop read one byte range axisCount x instanceCount times.
    if (axisCount > 0 && axisSize < 20)
        throw FontFormatException(QStringLiteral("fvar axis records of %1 bytes are too short").arg(axisSize));
    // An instance record has 4 bytes before its coordinates and 4 per axis, so two axes need at
    // least 12. Longer records are allowed, as the loops step by the declared size.
    if (instanceCount > 0 && instanceSize < 4 + 4 * axisCount)
        throw FontFormatException(QStringLiteral("fvar instance records of %1 bytes are too short").arg(instanceSize));
    // One test for both arrays, ahead of the reserves, so the counts are known to fit the file
    // before memory is taken.
    reader.check(axesStart, FontOffset(axisCount) * axisSize + FontOffset(instanceCount) * instanceSize);
    axes_.reserve(axisCount);
    for (int i = 0; i < axisCount; ++i) {
        const FontOffset r = axesStart + FontOffset(i) * axisSize;
        axes_.push_back({reader.tag(r), reader.fixed(r + 4), reader.fixed(r + 8), reader.fixed(r + 12)});
    }
    const FontOffset instancesStart = axesStart + FontOffset(axisCount) * axisSize;
    instances_.reserve(instanceCount);
    for (int j = 0; j < instanceCount; ++j) {
        const FontOffset r = instancesStart + FontOffset(j) * instanceSize;
        NamedInstance inst;
        inst.name = name ? name(int(reader.u16(r))) : std::nullopt;
        for (int k = 0; k < axisCount; ++k)
            inst.userCoordinates.emplace_back(axes_[k].axisTag, reader.fixed(r + 4 + 4 * k));
        instances_.push_back(std::move(inst));
    }
    // Segment maps belong to axes by position, so an avar with another axis count is ignored;
    // avarMapped() then returns its input.
    if (!avar || int(reader.u16(*avar + 6)) != axisCount) return;
    const FontOffset v = *avar;
    FontOffset p = v + 8;
    std::vector<std::vector<std::pair<int, int>>> maps;
    for (int a = 0; a < axisCount; ++a) {
        const int count = int(reader.u16(p));
        reader.check(p + 2, 4 * FontOffset(count));
        std::vector<std::pair<int, int>> pairs;
        pairs.reserve(count);
        for (int j = 0; j < count; ++j) pairs.emplace_back(reader.i16(p + 2 + 4 * j), reader.i16(p + 4 + 4 * j));
        maps.push_back(std::move(pairs));
        p += 2 + 4 * FontOffset(count);
    }
    // These two offsets follow the segment maps, whose lengths vary, so they can be read only once
    // p has passed the last map. They count from the start of avar, and 0 means absent.
    if (reader.u16(v) == 2) {
        const std::uint32_t axisIndexMap = reader.u32(p), varStore = reader.u32(p + 4);
        if (axisIndexMap != 0) axisIndexMapOffset_ = v + axisIndexMap;
        if (varStore != 0) varStoreOffset_ = v + varStore;
    }
    segmentMaps_ = std::move(maps);
}

// Scales each side of the default separately. On an axis 100, 400, 900 a user value of 650 gives
// 250 / 500 = 0.5, or 8192 units, and 250 gives -150 / 300, or -8192.
int FontVariationAxes::defaultNormalized(const FontAxis &axis, std::optional<double> user)
{
    if (!user) return 0;
    const double v = std::clamp(*user, axis.minValue, axis.maxValue);
    double g = 0;
    if (v < axis.defaultValue)
        g = axis.minValue == axis.defaultValue ? 0 : (v - axis.defaultValue) / (axis.defaultValue - axis.minValue);
    else if (v > axis.defaultValue)
        g = axis.maxValue == axis.defaultValue ? 0 : (v - axis.defaultValue) / (axis.maxValue - axis.defaultValue);
    return saturatedInt(roundHalfAway(g * 16384));
}

// Applies the piecewise linear segment map of one axis. With the pairs 0 to 0 and 8192 to 4096
// next to each other, 4096 becomes 2048. Outside the first and last pair the value shifts by that
// pair's difference, so the result can leave the normalized range; normalize() clamps it.
int FontVariationAxes::avarMapped(int axis, int n) const
{
    if (axis < 0 || axis >= int(segmentMaps_.size()) || segmentMaps_[axis].empty()) return n;
    const auto &m = segmentMaps_[axis];
    const int k = int(m.size());
    if (k == 1 || n <= m[0].first) return n - m[0].first + m[0].second;
    // Searches the inner pairs only; if none reaches n, the last pair ends the segment.
    int i = k - 1;
    for (int j = 1; j <= k - 2; ++j)
        if (n <= m[j].first) {
            i = j;
            break;
        }
    // Either an exact hit on a pair or a value beyond the last one.
    if (n >= m[i].first) return n - m[i].first + m[i].second;
    const auto p = m[i - 1];
    if (p.first == m[i].first) return p.second;
    return saturatedInt(
        roundHalfAway(p.second + double(n - p.first) * (m[i].second - p.second) / double(m[i].first - p.first)));
}

// Gives one coordinate per axis in font order. Axes missing from the request take their default,
// tags the font lacks are ignored, and the first of repeated tags wins.
std::vector<double> FontVariationAxes::normalize(const AxisValues &user) const
{
    std::vector<int> units;
    units.reserve(axes_.size());
    for (size_t i = 0; i < axes_.size(); ++i) {
        std::optional<double> value;
        for (const auto &[tag, v] : user)
            if (tag == axes_[i].axisTag) {
                value = v;
                break;
            }
        units.push_back(std::clamp(avarMapped(int(i), defaultNormalized(axes_[i], value)), -16384, 16384));
    }
    std::vector<double> result;
    result.reserve(units.size());
    if (!varStoreOffset_) {
        for (int n : units) result.push_back(n / 16384.0);
        return result;
    }
    std::vector<double> c0;
    for (int n : units) c0.push_back(n / 16384.0);
    // The store is evaluated at the coordinates from before this step for every axis, so one
    // axis's adjustment cannot influence another's.
    const ItemVariationStore store(reader_, *varStoreOffset_, c0);
    for (size_t i = 0; i < units.size(); ++i) {
        // Without an index map, axis i uses row i of data block 0.
        const std::uint32_t index =
            axisIndexMapOffset_ ? deltaSetIndex(reader_, *axisIndexMapOffset_, std::int64_t(i)) : std::uint32_t(i);
        // Halves round up here, not away from zero: -2.5 becomes -2, where roundHalfAway() gives
        // -3.
        const int d = saturatedInt(std::floor(store.delta(index) + 0.5));
        // Added in 64 bits, because d may be saturated at the int limit.
        result.push_back(std::clamp<std::int64_t>(std::int64_t(units[i]) + d, -16384, 16384) / 16384.0);
    }
    return result;
}

// ---- GSUB feature variations ----

namespace {

// Thrown to leave the nested evaluation at once; featureVariationSubstitutions() catches it.
struct ConditionBudgetSpent { };

// Evaluates conditions at one location. It keeps references, so the reader and the coordinates
// must outlive it. steps_ is never reset, so the step limit covers all conditions tested through
// the same object.
class Conditions {
public:
    Conditions(const FontReader &reader, const std::vector<double> &coordinates, const ItemVariationStore *store)
        : r_(reader), coordinates_(coordinates), store_(store)
    { }

    bool holds(FontOffset c, int depth)
    {
        // An offset of 0 leads a condition back to itself, so the nesting has to be bounded.
        if (depth > 16) return false;
        // Nested and/or conditions may share sub-conditions; without a bound an evaluation
        // could take 255^16 steps.
        if (++steps_ > 65536) throw ConditionBudgetSpent{};
        switch (r_.u16(c)) {
        case 1: {
            const int axis = int(r_.u16(c + 2));
            const double v = axis < int(coordinates_.size()) ? coordinates_[axis] : 0.0;
            // Both ends of the range belong to it.
            return r_.i16(c + 4) / 16384.0 <= v && v <= r_.i16(c + 6) / 16384.0;
        }
        case 2: {
            const double delta = store_ ? store_->delta(r_.u32(c + 4)) : 0.0;
            // The sum is rounded before the test: 0.5 becomes 1 and holds, 0.4 becomes 0 and does
            // not.
            return roundHalfAway(r_.i16(c + 2) + delta) > 0;
        }
        // Holds when all children hold, so an empty list is true; in the next case one child is
        // enough and an empty list is false.
        case 3: {
            const int n = int(r_.u8(c + 2));
            for (int k = 0; k < n; ++k)
                if (!holds(c + r_.u24(c + 3 + 3 * k), depth + 1)) return false;
            return true;
        }
        case 4: {
            const int n = int(r_.u8(c + 2));
            for (int k = 0; k < n; ++k)
                if (holds(c + r_.u24(c + 3 + 3 * k), depth + 1)) return true;
            return false;
        }
        case 5: return !holds(c + r_.u24(c + 2), depth + 1);
        // An unknown format does not hold.
        default: return false;
        }
    }

private:
    const FontReader &r_;
    const std::vector<double> &coordinates_;
    const ItemVariationStore *store_;
    int steps_ = 0;
};

} // namespace

// Returns the replacement feature tables for a location, as feature index to absolute offset.
// Records are tried in file order and the first match decides, even if later ones would match too.
std::map<int, FontOffset> featureVariationSubstitutions(const FontReader &reader, std::optional<FontOffset> gsub,
    const std::vector<double> &coordinates, const ItemVariationStore *gdefStore)
{
    std::map<int, FontOffset> result;
    if (!gsub) return result;
    try {
        const FontOffset g = *gsub;
        // The offset at g + 10 exists only from minor version 1 on.
        if (reader.u16(g + 2) == 0) return result;
        const std::uint32_t fvOffset = reader.u32(g + 10);
        if (fvOffset == 0) return result;
        const FontOffset fv = g + fvOffset;
        const std::int64_t count = reader.u32(fv + 4);
        Conditions conditions(reader, coordinates, gdefStore);
        for (std::int64_t i = 0; i < count; ++i) {
            const FontOffset rec = fv + 8 + 8 * i;
            const std::uint32_t setOffset = reader.u32(rec);
            bool match = true;
            // A record without a condition set matches everywhere, as does one whose set is empty.
            if (setOffset != 0) {
                const FontOffset set = fv + setOffset;
                const int n = int(reader.u16(set));
                for (int j = 0; j < n && match; ++j) match = conditions.holds(set + reader.u32(set + 2 + 4 * j), 0);
            }
            if (!match) continue;
            const std::uint32_t ftsOffset = reader.u32(rec + 4);
            // The match still ends the search, here without any replacement.
            if (ftsOffset == 0) return result;
            const FontOffset t = fv + ftsOffset;
            const int n = int(reader.u16(t + 4));
            // Filled apart from the return value, so a read that fails halfway yields no
            // replacements instead of some of them.
            std::map<int, FontOffset> found;
            for (int j = 0; j < n; ++j) found[int(reader.u16(t + 6 + 6 * j))] = t + reader.u32(t + 8 + 6 * j);
            return found;
        }
    } catch (const FontFormatException &) {
    } catch (const ConditionBudgetSpent &) { }
    // Damaged data, a spent step limit and no matching record all give the same empty map.
    return {};
}

} // namespace tesk::latex
