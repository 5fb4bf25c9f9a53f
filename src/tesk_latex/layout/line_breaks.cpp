#include "tesk_latex/layout/line_breaks.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tesk::latex {

namespace {

// The classes in the order of the range table.
enum Lb : std::uint8_t {
    // clang-format off
    CM, BA, LF, BK, CR, SP, EX, QU, AL, PR, PO, OP, CP, IS, HY, SY, NU, CL, NL, GL, AI, BB, XX, HL, SA, JL, JV, JT,
    NS, ZW, ZWJ, B2, IN, WJ, ID, EB, CJ, H2, H3, SG, CB, RI, EM
    // clang-format on
};

struct Range {
    char32_t start;
    std::uint8_t cls;
};

constexpr Range kRanges[] = {
#include "tesk_latex/layout/line_break_table.inc"
};

Lb searchedClass(char32_t c)
{
    const auto it = std::upper_bound(
        std::begin(kRanges), std::end(kRanges), c, [](char32_t v, const Range &r) { return v < r.start; });
    return it == std::begin(kRanges) ? XX : Lb(std::prev(it)->cls);
}

// Latin-1 from a table made once: most text is, and the range search costs a dozen steps.
Lb classOf(char32_t c)
{
    static const auto latin1 = [] {
        std::array<Lb, 256> t{};
        for (char32_t u = 0; u < 256; ++u) t[u] = searchedClass(u);
        return t;
    }();
    return c < 256 ? latin1[c] : searchedClass(c);
}

// Rule LB1: ambiguous, surrogate, unknown and complex-context classes count as letters;
// conditional Japanese starters as nonstarters.
Lb raw(Lb c)
{
    switch (c) {
    case AI:
    case SG:
    case XX:
    case SA: return AL;
    case CJ: return NS;
    default: return c;
    }
}

bool isHardOrSpace(Lb c) { return c == BK || c == CR || c == LF || c == NL || c == SP || c == ZW; }
bool in(Lb c, std::initializer_list<Lb> set) { return std::find(set.begin(), set.end(), c) != set.end(); }

enum class Verdict { mandatory, allowed, noBreak };

// The verdict before code point j. `bs` is the class before j once spaces are skipped
// (none when only spaces precede), `ri` the regional indicators in a row ending at j − 1.
Verdict pair(const std::vector<Lb> &resolved, const std::vector<Lb> &rawClasses, std::size_t j, Lb before, Lb after,
    const Lb *bs, std::size_t ri)
{
    using V = Verdict;
    auto isBs = [bs](std::initializer_list<Lb> set) { return bs && in(*bs, set); };
    if (before == BK) return V::mandatory;
    if (before == CR && after == LF) return V::noBreak;
    if (in(before, {CR, LF, NL})) return V::mandatory;
    if (in(after, {BK, CR, LF, NL})) return V::noBreak;
    if (in(after, {SP, ZW})) return V::noBreak;
    if (isBs({ZW})) return V::allowed;
    if (rawClasses[j - 1] == ZWJ) return V::noBreak;
    if (before == WJ || after == WJ) return V::noBreak;
    if (before == GL) return V::noBreak;
    if (after == GL && !in(before, {SP, BA, HY})) return V::noBreak;
    if (in(after, {CL, CP, EX, IS, SY})) return V::noBreak;
    if (isBs({OP})) return V::noBreak;
    if (isBs({QU}) && after == OP) return V::noBreak;
    if (isBs({CL, CP}) && after == NS) return V::noBreak;
    if (isBs({B2}) && after == B2) return V::noBreak;
    if (before == SP) return V::allowed;
    if (before == QU || after == QU) return V::noBreak;
    if (before == CB || after == CB) return V::allowed;
    if (in(after, {BA, HY, NS})) return V::noBreak;
    if (before == BB) return V::noBreak;
    if (j > 1 && resolved[j - 2] == HL && in(before, {HY, BA})) return V::noBreak;
    if (before == SY && after == HL) return V::noBreak;
    if (after == IN) return V::noBreak;
    const bool letterBefore = in(before, {AL, HL}), letterAfter = in(after, {AL, HL});
    if ((letterBefore && after == NU) || (before == NU && letterAfter)) return V::noBreak;
    if ((before == PR && in(after, {ID, EB, EM})) || (in(before, {ID, EB, EM}) && after == PO)) return V::noBreak;
    if ((in(before, {PR, PO}) && letterAfter) || (letterBefore && in(after, {PR, PO}))) return V::noBreak;
    static constexpr std::pair<Lb, Lb> numeric[] = {{CL, PO}, {CP, PO}, {CL, PR}, {CP, PR}, {NU, PO}, {NU, PR},
        {PO, OP}, {PO, NU}, {PR, OP}, {PR, NU}, {HY, NU}, {IS, NU}, {NU, NU}, {SY, NU}};
    for (const auto &[a, b] : numeric)
        if (before == a && after == b) return V::noBreak;
    if ((before == JL && in(after, {JL, JV, H2, H3})) || (in(before, {JV, H2}) && in(after, {JV, JT})) ||
        (in(before, {JT, H3}) && after == JT))
        return V::noBreak;
    if ((in(before, {JL, JV, JT, H2, H3}) && after == PO) || (before == PR && in(after, {JL, JV, JT, H2, H3})))
        return V::noBreak;
    if (letterBefore && letterAfter) return V::noBreak;
    if (before == IS && letterAfter) return V::noBreak;
    if ((in(before, {AL, HL, NU}) && after == OP) || (before == CP && in(after, {AL, HL, NU}))) return V::noBreak;
    if (before == RI && after == RI && ri % 2 == 1) return V::noBreak;
    if (before == EB && after == EM) return V::noBreak;
    return V::allowed;
}

} // namespace

std::vector<LineBreakOpportunity> lineBreaks(QStringView text)
{
    std::vector<int> index;
    std::vector<Lb> rawClasses;
    index.reserve(std::size_t(text.size()));
    rawClasses.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        index.push_back(int(i));
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        }
        rawClasses.push_back(raw(classOf(c)));
    }
    const std::size_t n = rawClasses.size();
    // Combining marks and joiners take the class of their base (a letter when there is none).
    std::vector<Lb> resolved = rawClasses;
    for (std::size_t j = 0; j < n; ++j)
        if (rawClasses[j] == CM || rawClasses[j] == ZWJ)
            resolved[j] = j == 0 || isHardOrSpace(resolved[j - 1]) ? AL : resolved[j - 1];

    std::vector<LineBreakOpportunity> out;
    // Kept while walking forward rather than found by walking back from each position, so
    // long runs of spaces or regional indicators stay linear: the last class that is not a
    // space, and the regional indicators in a row before the current position.
    std::size_t riRun = 0;
    bool haveNonSpace = false;
    Lb lastNonSpace = XX;
    for (std::size_t j = 1; j < n; ++j) {
        const Lb before = resolved[j - 1];
        riRun = before == RI ? riRun + 1 : 0;
        if (before != SP) {
            haveNonSpace = true;
            lastNonSpace = before;
        }
        if ((rawClasses[j] == CM || rawClasses[j] == ZWJ) && !isHardOrSpace(before)) continue;
        const Lb after = resolved[j];
        // The common pairs settled before the rules are walked, with the rules' own verdicts:
        // inside a word (two letters, the first not a joiner) and before a space (nothing
        // before it is a hard break).
        if (after == SP && !in(before, {BK, CR, LF, NL})) continue;
        if ((before == AL || before == HL) && (after == AL || after == HL) && rawClasses[j - 1] != ZWJ) continue;
        const Verdict v =
            pair(resolved, rawClasses, j, before, resolved[j], haveNonSpace ? &lastNonSpace : nullptr, riRun);
        if (v != Verdict::noBreak) out.push_back({index[j], v == Verdict::mandatory});
    }
    return out;
}

} // namespace tesk::latex
