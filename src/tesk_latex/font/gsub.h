#pragma once
// A small GSUB reader: for one feature tag, the glyph-to-glyphs maps of its single and
// alternate substitution lookups (through extension lookups), with the feature tables a
// feature variation replaces. Scripts and languages are not consulted; no shaping.
#include "tesk_latex/font/reader.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace tesk::latex {

class GsubTable {
public:
    using SubstitutionMap = std::unordered_map<int, std::vector<int>>;

    // Reads nothing yet. `glyphCount` bounds the coverage ranges.
    static GsubTable parse(
        FontReader reader, FontOffset offset, std::map<int, FontOffset> substitutions, int glyphCount);

    // The glyph maps of every feature record with the tag, read once and kept. A broken
    // table ends the reading silently and what was read by then is the answer.
    const SubstitutionMap &feature(const QString &tag) const;
    const std::map<int, FontOffset> &substitutions() const { return substitutions_; }

private:
    GsubTable(FontReader reader, FontOffset offset, std::map<int, FontOffset> substitutions, int glyphCount)
        : reader_(reader), offset_(offset), substitutions_(std::move(substitutions)), glyphCount_(glyphCount)
    { }
    SubstitutionMap read(std::uint32_t tag) const;

    FontReader reader_;
    FontOffset offset_;
    std::map<int, FontOffset> substitutions_;
    int glyphCount_;
    mutable std::unordered_map<std::uint32_t, SubstitutionMap> featureCache_;
};

} // namespace tesk::latex
