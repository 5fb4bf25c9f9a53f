/*
 * Turns the lookups behind one feature tag into a glyph-to-glyphs map. A tag not yet cached goes
 * to read, which gathers lookup indexes from the matching feature records and then passes each
 * subtable to a FeatureReader that fills the map. That reader's visit count and its set of seen
 * subtables span all lookups of the one read. The first entry added for a glyph stays, so the
 * order of lookups matters.
 */
#include "tesk_latex/font/gsub.h"

#include <set>
#include <unordered_set>

namespace tesk::latex {

namespace {

// Reading one feature visits at most this many coverage entries and alternates; past it
// the reading ends as a broken table does.
constexpr std::int64_t visitBudget = std::int64_t(1) << 22;

struct BudgetSpent { };

class FeatureReader {
public:
    FeatureReader(const FontReader &r, int glyphCount, GsubTable::SubstitutionMap &map)
        : r_(r), glyphCount_(glyphCount), map_(map)
    { }

    void subtable(std::uint32_t type, FontOffset s, int extensionDepth = 0)
    {
        // The same subtable twice adds nothing (a glyph keeps its first entry).
        if (!seen_.insert((std::uint64_t(type) << 48) ^ std::uint64_t(s)).second) return;
        // An extension holds the real lookup type at offset 2 and a 32-bit offset at 4, counted
        // from the extension subtable itself rather than from the lookup.
        if (type == 7) {
            if (extensionDepth > 0) return; // an extension of an extension is not allowed
            subtable(r_.u16(s + 2), s + r_.u32(s + 4), extensionDepth + 1);
            return;
        }
        if (type == 1) {
            const std::uint32_t format = r_.u16(s);
            const std::vector<int> covered = coverage(s + r_.u16(s + 2));
            if (format == 1) {
                const int delta = r_.i16(s + 4);
                // The sum wraps modulo 65,536: glyph 5 with delta -10 becomes 65531.
                for (int g : covered) add(g, {(g + delta) & 0xFFFF});
            } else if (format == 2) {
                for (size_t i = 0; i < covered.size(); ++i) add(covered[i], {int(r_.u16(s + 6 + 2 * FontOffset(i)))});
            }
        } else if (type == 3) {
            const std::vector<int> covered = coverage(s + r_.u16(s + 2));
            for (size_t i = 0; i < covered.size(); ++i) {
                const FontOffset set = s + r_.u16(s + 6 + 2 * FontOffset(i));
                const int n = int(r_.u16(set));
                // Charged before the alternates are read, because several covered glyphs may point
                // at the same set and each of them costs its full length again.
                spend(n);
                r_.check(set + 2, 2 * FontOffset(n));
                std::vector<int> alternates;
                alternates.reserve(n);
                for (int j = 0; j < n; ++j) alternates.push_back(int(r_.u16(set + 2 + 2 * j)));
                add(covered[i], std::move(alternates));
            }
        }
    }

private:
    void spend(std::int64_t n)
    {
        visits_ += n;
        if (visits_ > visitBudget) throw BudgetSpent{};
    }

    void add(int glyph, std::vector<int> glyphs) { map_.try_emplace(glyph, std::move(glyphs)); }

    // The coverage as a list; a range stops at the glyph count, and a list never grows
    // past 65,536 entries (coverage indexes are 16-bit).
    std::vector<int> coverage(FontOffset c)
    {
        // A glyph's position in this list is its coverage index, by which subtable finds the
        // matching substitute or alternate set, so order and duplicates are kept.
        std::vector<int> out;
        if (r_.u16(c) == 1) {
            const int n = int(r_.u16(c + 2));
            r_.check(c + 4, 2 * FontOffset(n));
            spend(n);
            out.reserve(n);
            for (int i = 0; i < n; ++i) out.push_back(int(r_.u16(c + 4 + 2 * i)));
            return out;
        }
        const int ranges = int(r_.u16(c + 2));
        r_.check(c + 4, 6 * FontOffset(ranges));
        for (int i = 0; i < ranges && out.size() < 65536; ++i) {
            const int start = int(r_.u16(c + 4 + 6 * i));
            // With 100 glyphs, a range from 90 to 200 yields 90 to 99; a range starting at 100 or
            // later ends up reversed and adds nothing.
            const int end = std::min(int(r_.u16(c + 6 + 6 * i)), glyphCount_ - 1);
            if (end >= start) spend(end - start + 1);
            for (int g = start; g <= end && out.size() < 65536; ++g) out.push_back(g);
        }
        return out;
    }

    const FontReader &r_;
    int glyphCount_;
    GsubTable::SubstitutionMap &map_;
    std::unordered_set<std::uint64_t> seen_;
    std::int64_t visits_ = 0;
};

} // namespace

GsubTable GsubTable::parse(
    FontReader reader, FontOffset offset, std::map<int, FontOffset> substitutions, int glyphCount)
{
    return GsubTable(reader, offset, std::move(substitutions), glyphCount);
}

const GsubTable::SubstitutionMap &GsubTable::feature(const QString &tag) const
{
    const std::uint32_t code = tagCode(tag);
    if (const auto it = featureCache_.find(code); it != featureCache_.end()) return it->second;
    // References to values of an unordered_map survive later insertions, so a caller may hold the
    // returned map while other tags are read.
    return featureCache_.emplace(code, read(code)).first->second;
}

GsubTable::SubstitutionMap GsubTable::read(std::uint32_t tag) const
{
    // Declared outside the try block and filled by reference, so entries added before an exception
    // are still returned.
    SubstitutionMap map;
    try {
        const FontOffset featureList = offset_ + reader_.u16(offset_ + 6);
        const FontOffset lookupList = offset_ + reader_.u16(offset_ + 8);
        std::vector<int> lookups;
        // Several feature records may name the same lookup; it is kept once, at its first mention.
        std::set<int> listed;
        const int featureCount = int(reader_.u16(featureList));
        for (int i = 0; i < featureCount; ++i) {
            const FontOffset rec = featureList + 2 + 6 * i;
            if (reader_.tagCode(rec) != tag) continue;
            const auto sub = substitutions_.find(i);
            // A substituted feature is found by record index and its offset is used as it stands,
            // whereas the record's own offset counts from the feature list.
            const FontOffset feature = sub != substitutions_.end() ? sub->second : featureList + reader_.u16(rec + 4);
            const int n = int(reader_.u16(feature + 2));
            for (int k = 0; k < n; ++k) {
                const int index = int(reader_.u16(feature + 4 + 2 * k));
                if (listed.insert(index).second) lookups.push_back(index);
            }
        }
        FeatureReader features(reader_, glyphCount_, map);
        for (int index : lookups) {
            const FontOffset lookup = lookupList + reader_.u16(lookupList + 2 + 2 * FontOffset(index));
            const std::uint32_t type = reader_.u16(lookup);
            const int subtables = int(reader_.u16(lookup + 4));
            for (int i = 0; i < subtables; ++i) features.subtable(type, lookup + reader_.u16(lookup + 6 + 2 * i));
        }
    } catch (const FontFormatException &) {
    } catch (const BudgetSpent &) { }
    return map;
}

} // namespace tesk::latex
