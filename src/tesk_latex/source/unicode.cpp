/*
 * Brings text to Unicode Form C while tracking the UTF-16 offsets its code points came from. toNfc
 * flattens the input into a list of items, sorts runs of combining marks, folds marks into their
 * starters, then writes the text and adds a map pair wherever the shift against the input changes.
 * mapOffset reads such a map back. The lookup tables are built once, on first use, and only read
 * afterwards; Hangul syllables bypass them and are computed by arithmetic.
 */
#include "tesk_latex/source/unicode.h"

#include <algorithm>
#include <unordered_map>

namespace tesk::latex {
namespace {

#include "tesk_latex/source/unicode_tables.inc"

// Hash maps unpacked from flat arrays: (code point, class) pairs, (code point, first part, second
// part) triples and (first, second, composite) triples.
struct Tables {
    std::unordered_map<char32_t, int> ccc;
    std::unordered_map<char32_t, std::pair<char32_t, char32_t>> decomp;
    std::unordered_map<quint64, char32_t> comp;
    Tables()
    {
        constexpr size_t nc = sizeof(kCombiningClasses) / sizeof(kCombiningClasses[0]);
        ccc.reserve(nc / 2);
        for (size_t i = 0; i + 1 < nc; i += 2) ccc.emplace(kCombiningClasses[i], int(kCombiningClasses[i + 1]));
        constexpr size_t nd = sizeof(kDecompositions) / sizeof(kDecompositions[0]);
        decomp.reserve(nd / 3);
        for (size_t i = 0; i + 2 < nd; i += 3)
            decomp.emplace(
                kDecompositions[i], std::make_pair(char32_t(kDecompositions[i + 1]), char32_t(kDecompositions[i + 2])));
        constexpr size_t nk = sizeof(kCompositions) / sizeof(kCompositions[0]);
        comp.reserve(nk / 3);
        // 0x110000 is one more than the highest code point, so each ordered pair gets its own
        // 64-bit key. The look-up in compose must form the key the same way.
        for (size_t i = 0; i + 2 < nk; i += 3)
            comp.emplace(quint64(kCompositions[i]) * 0x110000u + kCompositions[i + 1], char32_t(kCompositions[i + 2]));
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

constexpr char32_t SBase = 0xAC00, LBase = 0x1100, VBase = 0x1161, TBase = 0x11A7;
constexpr int LCount = 19, VCount = 21, TCount = 28, NCount = VCount * TCount, SCount = LCount * NCount;

// A code point in flight. Parts of one decomposed character share its input offset; cls 0 marks a
// starter.
struct Item {
    char32_t cp;
    int offset;
    int cls;
};

void decompose(const Tables &t, char32_t cp, int offset, std::vector<Item> &out)
{
    // Hangul by rule: U+AC01 gives s = 1, hence U+1100, U+1161 and, as s % TCount is 1, U+11A8.
    // For U+AC00 the remainder is 0 and no trailing consonant is added.
    if (cp >= SBase && cp < SBase + SCount) {
        const int s = int(cp - SBase);
        out.push_back({LBase + s / NCount, offset, 0});
        out.push_back({VBase + (s % NCount) / TCount, offset, 0});
        if (s % TCount) out.push_back({TBase + s % TCount, offset, 0});
        return;
    }
    const auto it = t.decomp.find(cp);
    if (it == t.decomp.end()) {
        const auto c = t.ccc.find(cp);
        out.push_back({cp, offset, c == t.ccc.end() ? 0 : c->second});
        return;
    }
    decompose(t, it->second.first, offset, out);
    // A zero second part marks a character that maps to a single other one.
    if (it->second.second) decompose(t, it->second.second, offset, out);
}

bool compose(const Tables &t, char32_t l, char32_t v, char32_t &out)
{
    if (l >= LBase && l < LBase + LCount && v >= VBase && v < VBase + VCount) {
        out = SBase + ((l - LBase) * VCount + (v - VBase)) * TCount;
        return true;
    }
    // Only a syllable without a trailing consonant (remainder 0) can take one. TBase itself stands
    // for "no trailing consonant", so v must lie above it: U+AC00 with U+11A8 gives U+AC01.
    if (l >= SBase && l < SBase + SCount && (l - SBase) % TCount == 0 && v > TBase && v < TBase + TCount) {
        out = l + (v - TBase);
        return true;
    }
    const auto it = t.comp.find(quint64(l) * 0x110000u + v);
    if (it == t.comp.end()) return false;
    out = it->second;
    return true;
}

} // namespace

int combiningClass(char32_t cp)
{
    const auto &t = tables();
    const auto it = t.ccc.find(cp);
    return it == t.ccc.end() ? 0 : it->second;
}

std::vector<char32_t> canonicalDecomposition(char32_t cp)
{
    std::vector<Item> items;
    decompose(tables(), cp, 0, items);
    std::vector<char32_t> out;
    out.reserve(items.size());
    for (const auto &i : items) out.push_back(i.cp);
    return out;
}

NfcResult toNfc(const QString &text)
{
    const int n = int(text.size());
    const QChar *s = text.constData();
    int first = 0;
    while (first < n && s[first].unicode() < 0x300) ++first;
    // Characters below U+0300 are already in Form C and do not combine with each other, so the
    // empty map here means offsets are unchanged.
    if (first == n) return {text, {}};

    const auto &t = tables();
    // The prefix below U+0300 is copied as it is, except its last character, which may
    // decompose and recompose with what follows (A with grave before a dot below).
    const int start = first > 0 ? first - 1 : 0;
    std::vector<Item> work;
    work.reserve(size_t(n - start) + 8);
    for (int i = start; i < n;) {
        char32_t cp = s[i].unicode();
        int len = 1;
        if (QChar::isHighSurrogate(cp) && i + 1 < n && s[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(s[i], s[i + 1]);
            len = 2;
        }
        // Nothing below U+00C0 decomposes or has a non-zero class, so the look-ups can be skipped.
        if (cp < 0xC0) work.push_back({cp, i, 0});
        else decompose(t, cp, i, work);
        i += len;
    }
    // Canonical ordering: stable sort of each run of non-starters.
    for (size_t i = 0; i < work.size();) {
        if (work[i].cls == 0) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < work.size() && work[j].cls != 0) ++j;
        if (j - i > 1) {
            // Stability matters: the order of marks with equal class is significant and must
            // survive.
            std::stable_sort(work.begin() + qsizetype(i), work.begin() + qsizetype(j),
                [](const Item &a, const Item &b) { return a.cls < b.cls; });
            // The marks keep their input offsets in ascending order, so the offset map never
            // runs backwards (a mapped span never ends before it starts).
            std::vector<int> offsets;
            for (size_t k = i; k < j; ++k) offsets.push_back(work[k].offset);
            std::sort(offsets.begin(), offsets.end());
            for (size_t k = i; k < j; ++k) work[k].offset = offsets[k - i];
        }
        i = j;
    }
    // Canonical composition.
    std::vector<Item> out;
    out.reserve(work.size());
    long starter = -1;
    int lastClass = -1; // -1: nothing appended after the starter
    for (const Item &c : work) {
        // A mark reaches the starter only past kept marks of lower class: after a kept mark of
        // class 220, one of 230 may compose but another 220 may not. A starter (class 0) can join
        // the previous one only when no mark was kept between them.
        const bool blocked = starter < 0 || (lastClass != -1 && (lastClass == 0 || lastClass >= c.cls));
        char32_t composite = 0;
        if (!blocked && compose(t, out[size_t(starter)].cp, c.cp, composite)) {
            Item &st = out[size_t(starter)];
            st.cp = composite;
            st.offset = std::min(st.offset, c.offset);
            // lastClass stays as it was, so an absorbed mark does not block the next one.
            continue;
        }
        out.push_back(c);
        lastClass = c.cls;
        if (c.cls == 0) {
            starter = long(out.size()) - 1;
            lastClass = -1;
        }
    }
    NfcResult r;
    r.text.reserve(n);
    r.text.append(s, start);
    int diff = 0;
    for (const Item &c : out) {
        const int outLen = int(r.text.size());
        if (c.offset - outLen != diff) {
            diff = c.offset - outLen;
            r.map.emplace_back(outLen, c.offset);
        }
        if (c.cp > 0xFFFF) {
            r.text.append(QChar(QChar::highSurrogate(c.cp)));
            r.text.append(QChar(QChar::lowSurrogate(c.cp)));
        } else {
            r.text.append(QChar(char16_t(c.cp)));
        }
    }
    const int outLen = int(r.text.size());
    // Maps the end of the text too. For e followed by U+0301, the composite sits at 0 on both
    // sides and this adds (1, 2), so a span ending at 1 ends at 2 in the input.
    if (n - outLen != diff) r.map.emplace_back(outLen, n);
    return r;
}

int mapOffset(const OffsetMap &map, int offset)
{
    if (map.empty()) return offset;
    auto it = std::upper_bound(
        map.begin(), map.end(), offset, [](int o, const std::pair<int, int> &p) { return o < p.first; });
    if (it == map.begin()) return offset;
    --it;
    return offset + (it->second - it->first);
}

} // namespace tesk::latex
