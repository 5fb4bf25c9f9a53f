#include "vellum/plusparse/chars.h"

#include <QChar>
#include <algorithm>
#include <cstring>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

namespace vellum {

#if defined(__x86_64__)
bool g_wideScans = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#else
bool g_wideScans = false;
#endif

bool isUnicodeWhitespaceSlow(int c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

bool isAsciiPunctuation(int c)
{
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

bool isUnicodePunctuation(int c)
{
    if (c < 0) return false;
    if (c < 128) return isAsciiPunctuation(c);
    switch (QChar::category(char32_t(c))) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other: return true;
    default: return false;
    }
}

int codePointAt(QStringView t, qsizetype i)
{
    if (i < 0 || i >= t.size()) return -1;
    const char16_t u = t[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < t.size() && QChar::isLowSurrogate(t[i + 1].unicode()))
        return int(QChar::surrogateToUcs4(u, t[i + 1].unicode()));
    return u;
}

int codePointBefore(QStringView t, qsizetype i)
{
    if (i < 1 || i > t.size()) return -1;
    const char16_t u = t[i - 1].unicode();
    if (QChar::isLowSurrogate(u) && i >= 2 && QChar::isHighSurrogate(t[i - 2].unicode()))
        return int(QChar::surrogateToUcs4(t[i - 2].unicode(), u));
    return u;
}

bool isTrimCharSlow(char16_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {
inline bool continuation(uchar c) { return (c & 0xC0) == 0x80; }
// Noncharacters are left to Qt, whatever it makes of them.
inline bool nonCharacter(char32_t cp) { return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE; }

// The UTF-16 units of valid UTF-8: one for every byte that is not a continuation byte, and a
// second for every lead of four bytes (a surrogate pair). Of other text it counts no fewer
// units than the decoder writes before it leaves the text to Qt.
qsizetype utf16Units(const uchar *s, qsizetype n)
{
    qsizetype units = n;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Continuation bytes are 0x80..0xBF: as signed bytes, below -64. Each byte lane counts
    // its leads of four bytes up and its continuation bytes down (a comparison gives -1),
    // for at most 127 steps before the lanes are summed.
    const __m128i below = _mm_set1_epi8(-64), four = _mm_set1_epi8(char(0xF0)), zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        __m128i up = zero, down = zero;
        for (int step = 0; step < 127 && i + 16 <= n; ++step, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            down = _mm_sub_epi8(down, _mm_cmplt_epi8(v, below));
            up = _mm_sub_epi8(up, _mm_cmpeq_epi8(_mm_max_epu8(v, four), v));
        }
        const __m128i u = _mm_sad_epu8(up, zero), d = _mm_sad_epu8(down, zero);
        units += qsizetype(_mm_cvtsi128_si32(u) + _mm_extract_epi16(u, 4)) -
                 qsizetype(_mm_cvtsi128_si32(d) + _mm_extract_epi16(d, 4));
    }
#endif
    for (; i < n; ++i) {
        if ((s[i] & 0xC0) == 0x80) --units;
        else if (s[i] >= 0xF0) ++units;
    }
    return units;
}
} // namespace

QString textFromUtf8(QByteArrayView utf8)
{
    const uchar *s = reinterpret_cast<const uchar *>(utf8.data());
    const qsizetype n = utf8.size();
    // A byte order mark is left to Qt as well.
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
        QString t = QString::fromUtf8(utf8);
        t.squeeze();
        return t;
    }
    // The string is made at its final size: a string cut down after decoding leaves a block
    // of another size than the next text of the same length asks for, and the allocator then
    // maps (and the decoder faults in) fresh pages for every text above its mapping threshold.
    const qsizetype units = utf16Units(s, n);
    QString out(units, Qt::Uninitialized);
    char16_t *const d = reinterpret_cast<char16_t *>(out.data());
    char16_t *const dEnd = d + units;
    char16_t *o = d;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
#endif
    while (i < n) {
        const uchar c = s[i];
        if (c < 0x80) {
            *o++ = c;
            ++i;
#if defined(__SSE2__)
            // ASCII sixteen bytes a step, to the first other byte. A step writes all sixteen
            // units, so it runs only while they fit (valid text before an invalid byte never
            // makes more units than the count). A lone byte (the space between two words of
            // another script) is not worth a step.
            if (i + 16 <= n && o + 16 <= dEnd && s[i] < 0x80) {
                do {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, zero));
                    const unsigned high = unsigned(_mm_movemask_epi8(v));
                    if (high) {
                        const int ascii = __builtin_ctz(high);
                        i += ascii;
                        o += ascii;
                        break;
                    }
                    i += 16;
                    o += 16;
                } while (i + 16 <= n && o + 16 <= dEnd);
            }
#endif
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF && i + 1 < n && continuation(s[i + 1])) {
#if defined(__SSE2__)
            // Two-byte letters come in words (Cyrillic, Arabic, Greek): eight byte pairs a
            // step, each a lead in C2..DF and a continuation byte, up to the first pair that is
            // not. A step writes eight units, while they fit as above.
            if (i + 16 <= n && o + 8 <= dEnd) {
                const __m128i shape = _mm_set1_epi16(short(0xC0E0)), want = _mm_set1_epi16(short(0x80C0));
                const __m128i overlong = _mm_set1_epi16(0x1E), low5 = _mm_set1_epi16(0x1F), low6 = _mm_set1_epi16(0x3F);
                int pairs;
                do {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
                    const __m128i ok = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(v, overlong), zero),
                        _mm_cmpeq_epi16(_mm_and_si128(v, shape), want));
                    const __m128i units = _mm_or_si128(
                        _mm_slli_epi16(_mm_and_si128(v, low5), 6), _mm_and_si128(_mm_srli_epi16(v, 8), low6));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), units);
                    const unsigned bad = ~unsigned(_mm_movemask_epi8(ok)) & 0xFFFFu;
                    pairs = bad ? __builtin_ctz(bad) / 2 : 8;
                    i += 2 * pairs;
                    o += pairs;
                } while (pairs == 8 && i + 16 <= n && o + 8 <= dEnd);
                continue;
            }
#endif
            *o++ = char16_t(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if (c >= 0xE0 && c <= 0xEF && i + 2 < n && continuation(s[i + 1]) && continuation(s[i + 2]) &&
            !(c == 0xE0 && s[i + 1] < 0xA0) && !(c == 0xED && s[i + 1] > 0x9F)) {
            const char32_t cp = char32_t(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            if (!nonCharacter(cp)) {
                *o++ = char16_t(cp);
                i += 3;
                continue;
            }
        } else if (c >= 0xF0 && c <= 0xF4 && i + 3 < n && continuation(s[i + 1]) && continuation(s[i + 2]) &&
                   continuation(s[i + 3]) && !(c == 0xF0 && s[i + 1] < 0x90) && !(c == 0xF4 && s[i + 1] > 0x8F)) {
            const char32_t cp =
                char32_t(((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F));
            if (!nonCharacter(cp)) {
                *o++ = QChar::highSurrogate(cp);
                *o++ = QChar::lowSurrogate(cp);
                i += 4;
                continue;
            }
        }
        // Not valid UTF-8 (or a noncharacter): Qt's decoder decides what stands for it.
        QString t = QString::fromUtf8(utf8);
        t.squeeze();
        return t;
    }
    // Valid text makes exactly the units counted.
    if (o != dEnd) out.truncate(o - d);
    return out;
}

#if defined(__x86_64__)
// Where a stands and b after it among the 16 units at p, two bits a unit.
__attribute__((target("avx2"))) inline unsigned widePairs(const char16_t *p, __m256i va, __m256i vb)
{
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1));
    return unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi16(x, va), _mm256_cmpeq_epi16(y, vb))));
}

// The pair search 32 places a step while none is found, then 16: the place found (*found),
// or where the narrower search goes on.
__attribute__((target("avx2"))) qsizetype pairsWide(
    const char16_t *p, qsizetype n, qsizetype k, char16_t a, char16_t b, qsizetype *found)
{
    const __m256i va = _mm256_set1_epi16(short(a)), vb = _mm256_set1_epi16(short(b));
    for (; k + 33 <= n; k += 32) {
        // Where no a stands (most of a text) the b after it is not looked for.
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + k));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + k + 16));
        if (!_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi16(x, va), _mm256_cmpeq_epi16(y, va)))) continue;
        if (widePairs(p + k, va, vb) | widePairs(p + k + 16, va, vb)) break;
    }
    for (; k + 17 <= n; k += 16)
        if (const unsigned m = widePairs(p + k, va, vb)) {
            *found = k + __builtin_ctz(m) / 2;
            return k;
        }
    return k;
}
#endif

qsizetype indexOfPair(QStringView s, char16_t a, char16_t b, qsizetype from)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(s.data());
    const qsizetype n = s.size();
    qsizetype k = std::max<qsizetype>(0, from);
#if defined(__x86_64__)
    if (g_wideScans) {
        qsizetype found = -1;
        k = pairsWide(p, n, k, a, b, &found);
        if (found >= 0) return found;
    }
#endif
#if defined(__SSE2__)
    // Eight places a step (32 while none is found): where a stands and b after it, both
    // compared at once.
    const __m128i va = _mm_set1_epi16(short(a)), vb = _mm_set1_epi16(short(b));
    auto pairs = [&](qsizetype at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at + 1));
        return _mm_and_si128(_mm_cmpeq_epi16(x, va), _mm_cmpeq_epi16(y, vb));
    };
    for (; k + 33 <= n; k += 32)
        if (_mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(pairs(k), pairs(k + 8)), _mm_or_si128(pairs(k + 16), pairs(k + 24)))))
            break;
    for (; k + 9 <= n; k += 8)
        if (const unsigned m = unsigned(_mm_movemask_epi8(pairs(k)))) return k + __builtin_ctz(m) / 2;
#endif
    for (; k + 1 < n; ++k)
        if (p[k] == a && p[k + 1] == b) return k;
    return -1;
}

bool containsPair(QStringView s, char16_t a, char16_t b) { return indexOfPair(s, a, b, 0) >= 0; }

QString mdTrim(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && isTrimChar(s[a])) ++a;
    while (b > a && isTrimChar(s[b - 1])) --b;
    return s.mid(a, b - a).toString();
}

QString mdTrimLeft(QStringView s)
{
    qsizetype a = 0;
    while (a < s.size() && isTrimChar(s[a])) ++a;
    return s.mid(a).toString();
}

QString mdTrimRight(QStringView s)
{
    qsizetype b = s.size();
    while (b > 0 && isTrimChar(s[b - 1])) --b;
    return s.left(b).toString();
}

namespace {
// Length of the run of characters at the start of [p, p + n) that are space or tab (or ">",
// with quotes), and how many tabs and ">" it holds. Eight characters (or sixteen bytes) a
// step where the processor allows: deep indents and long quote-marker runs are scanned at
// every nesting level.
inline int pop16(unsigned x)
{
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return int((x + (x >> 8)) & 0x1Fu);
}

#if defined(__SSE2__)
inline int lanesSum(__m128i acc)
{
    alignas(16) short lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes), acc);
    int sum = 0;
    for (short l : lanes) sum += l;
    return sum;
}
// Byte lanes: the sum of the sixteen counts (each at most 255 before they are summed).
inline int byteLanesSum(__m128i acc)
{
    const __m128i s = _mm_sad_epu8(acc, _mm_setzero_si128());
    return _mm_cvtsi128_si32(s) + _mm_extract_epi16(s, 4);
}
#endif

qsizetype leadingRun(const char16_t *p, qsizetype n, bool quotes, int *tabs, int *gts)
{
    qsizetype i = 0;
    int t = 0, g = 0;
#if defined(__SSE2__)
    const __m128i sp = _mm_set1_epi16(u' '), tab = _mm_set1_epi16(u'\t'), gt = _mm_set1_epi16(u'>');
    __m128i tabAcc = _mm_setzero_si128(), gtAcc = _mm_setzero_si128();
    int steps = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i isTab = _mm_cmpeq_epi16(v, tab);
        const __m128i isGt = quotes ? _mm_cmpeq_epi16(v, gt) : _mm_setzero_si128();
        const __m128i in = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, sp), isTab), isGt);
        const unsigned inMask = unsigned(_mm_movemask_epi8(in));
        if (inMask != 0xFFFFu) {
            const int stop = __builtin_ctz(~inMask & 0xFFFFu); // byte index of the first other character
            const unsigned keep = (1u << stop) - 1u;
            t += lanesSum(tabAcc) * -1 + pop16(unsigned(_mm_movemask_epi8(isTab)) & keep) / 2;
            g += lanesSum(gtAcc) * -1 + pop16(unsigned(_mm_movemask_epi8(isGt)) & keep) / 2;
            if (tabs) *tabs = t;
            if (gts) *gts = g;
            return i + stop / 2;
        }
        // Matches are -1 per lane; subtracting counts them lane by lane.
        tabAcc = _mm_add_epi16(tabAcc, isTab);
        gtAcc = _mm_add_epi16(gtAcc, isGt);
        if (++steps == 4096) {
            t -= lanesSum(tabAcc);
            g -= lanesSum(gtAcc);
            tabAcc = gtAcc = _mm_setzero_si128();
            steps = 0;
        }
    }
    t -= lanesSum(tabAcc);
    g -= lanesSum(gtAcc);
#endif
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c == u'\t') ++t;
        else if (quotes && c == u'>') ++g;
        else if (c != u' ') break;
    }
    if (tabs) *tabs = t;
    if (gts) *gts = g;
    return i;
}

qsizetype leadingRun(const uchar *p, qsizetype n, bool quotes, int *tabs, int *gts)
{
    qsizetype i = 0;
    int t = 0, g = 0;
#if defined(__SSE2__)
    const __m128i sp = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), gt = _mm_set1_epi8('>');
    __m128i tabAcc = _mm_setzero_si128(), gtAcc = _mm_setzero_si128();
    int steps = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i isTab = _mm_cmpeq_epi8(v, tab);
        const __m128i isGt = quotes ? _mm_cmpeq_epi8(v, gt) : _mm_setzero_si128();
        const __m128i in = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, sp), isTab), isGt);
        const unsigned inMask = unsigned(_mm_movemask_epi8(in));
        if (inMask != 0xFFFFu) {
            const int stop = __builtin_ctz(~inMask & 0xFFFFu);
            const unsigned keep = (1u << stop) - 1u;
            t += byteLanesSum(tabAcc) + pop16(unsigned(_mm_movemask_epi8(isTab)) & keep);
            g += byteLanesSum(gtAcc) + pop16(unsigned(_mm_movemask_epi8(isGt)) & keep);
            if (tabs) *tabs = t;
            if (gts) *gts = g;
            return i + stop;
        }
        // Matches are 0xFF per lane; subtracting counts them lane by lane, up to 255.
        tabAcc = _mm_sub_epi8(tabAcc, isTab);
        gtAcc = _mm_sub_epi8(gtAcc, isGt);
        if (++steps == 255) {
            t += byteLanesSum(tabAcc);
            g += byteLanesSum(gtAcc);
            tabAcc = gtAcc = _mm_setzero_si128();
            steps = 0;
        }
    }
    t += byteLanesSum(tabAcc);
    g += byteLanesSum(gtAcc);
#endif
    for (; i < n; ++i) {
        const uchar c = p[i];
        if (c == '\t') ++t;
        else if (quotes && c == '>') ++g;
        else if (c != ' ') break;
    }
    if (tabs) *tabs = t;
    if (gts) *gts = g;
    return i;
}

inline const char16_t *units(QStringView s) { return reinterpret_cast<const char16_t *>(s.data()); }
inline const uchar *units(Utf8View s) { return s.bytes(); }

// Runs at least this long are looked up; shorter ones cost less to scan than to look up.
constexpr qsizetype kShortRun = 32;

template <class U> struct RunCache {
    const U *begin = nullptr, *end = nullptr;
    // The runs of the view of a line that was asked about last, by the line's end: where
    // the view starts, where its run of spaces and tabs ends and how many tabs it holds, and
    // where its run of spaces, tabs and ">" ends and how many ">" it holds.
    // And from where on the line holds no "|", once that was asked.
    struct Entry {
        const U *from;
        const U *spaceEnd;
        int tabs;
        const U *quoteEnd;
        int markers;
        const U *barFreeFrom = nullptr;
    };
    std::unordered_map<const U *, Entry> entries;
};

thread_local RunCache<char16_t> *t_runs16 = nullptr;
thread_local RunCache<uchar> *t_runs8 = nullptr;
inline RunCache<char16_t> *&current(const char16_t *) { return t_runs16; }
inline RunCache<uchar> *&current(const uchar *) { return t_runs8; }

template <class U> struct LeadingRuns {
    using Entry = typename RunCache<U>::Entry;

    static Entry scan(const U *p, qsizetype n)
    {
        int tabs = 0, markers = 0;
        const qsizetype space = leadingRun(p, n, false, &tabs, nullptr);
        qsizetype quote = space;
        if (space < n && p[space] == U('>')) quote += leadingRun(p + space, n - space, true, nullptr, &markers);
        return {p, p + space, tabs, p + quote, markers, nullptr};
    }

    // The runs of [p, p + n) from what was learnt about the same line, or false when the
    // view is not of the text being parsed.
    static bool lookUp(const U *p, qsizetype n, Entry &out)
    {
        RunCache<U> *c = current(p);
        if (!c || p < c->begin || p + n > c->end) return false;
        auto [it, fresh] = c->entries.try_emplace(p + n);
        Entry &e = it->second;
        if (fresh || p < e.from || p > e.quoteEnd) {
            const U *barFree = e.barFreeFrom; // a fact about the line, kept
            e = scan(p, n);
            e.barFreeFrom = fresh ? nullptr : barFree;
        } else if (p != e.from) {
            // A nested block took a few characters off the front.
            int tabs = 0, markers = 0;
            for (const U *q = e.from; q < p; ++q) {
                if (*q == U('>')) ++markers;
                else if (*q == U('\t')) ++tabs;
            }
            e.markers -= markers;
            if (p <= e.spaceEnd) {
                e.tabs -= tabs;
            } else {
                int t = 0;
                e.spaceEnd = p + leadingRun(p, n, false, &t, nullptr);
                e.tabs = t;
            }
            e.from = p;
        }
        out = e;
        return true;
    }

    // leadingRun, with long runs of the parsed text looked up.
    static qsizetype run(const U *p, qsizetype n, bool quotes, int *tabs, int *markers)
    {
        if (n > kShortRun && current(p)) {
            int t = 0, g = 0;
            const qsizetype head = leadingRun(p, kShortRun, quotes, &t, &g);
            if (head < kShortRun) {
                if (tabs) *tabs = t;
                if (markers) *markers = g;
                return head;
            }
            Entry e;
            if (lookUp(p, n, e)) {
                if (quotes) {
                    // (tabs are not counted along with quote markers: no caller asks)
                    if (markers) *markers = e.markers;
                    return e.quoteEnd - p;
                }
                if (tabs) *tabs = e.tabs;
                return e.spaceEnd - p;
            }
        }
        return leadingRun(p, n, quotes, tabs, markers);
    }
};

template <class U> qsizetype runOf(const U *p, qsizetype n, bool quotes, int *tabs, int *markers)
{
    return LeadingRuns<U>::run(p, n, quotes, tabs, markers);
}

template <class V> bool containsBarT(V v)
{
    const auto *p = units(v), *e = p + v.size();
    auto *c = current(p);
    // Only a line whose leading run was looked up has an entry; most texts have none.
    if (c && v.size() > kShortRun && !c->entries.empty() && p >= c->begin && e <= c->end) {
        const auto it = c->entries.find(e);
        if (it != c->entries.end()) {
            auto &en = it->second;
            if (en.barFreeFrom && p >= en.barFreeFrom) return false;
            const bool bar = v.contains(QChar(u'|'));
            if (!bar) en.barFreeFrom = p;
            return bar;
        }
    }
    return v.contains(QChar(u'|'));
}
} // namespace

LeadingRunScope::LeadingRunScope(QStringView text) : m_utf8(false)
{
    auto *c = new RunCache<char16_t>;
    c->begin = units(text);
    c->end = c->begin + text.size();
    m_outer = t_runs16;
    m_cache = c;
    t_runs16 = c;
}

LeadingRunScope::LeadingRunScope(Utf8View text) : m_utf8(true)
{
    auto *c = new RunCache<uchar>;
    c->begin = units(text);
    c->end = c->begin + text.size();
    m_outer = t_runs8;
    m_cache = c;
    t_runs8 = c;
}

LeadingRunScope::~LeadingRunScope()
{
    if (m_utf8) {
        t_runs8 = static_cast<RunCache<uchar> *>(m_outer);
        delete static_cast<RunCache<uchar> *>(m_cache);
    } else {
        t_runs16 = static_cast<RunCache<char16_t> *>(m_outer);
        delete static_cast<RunCache<char16_t> *>(m_cache);
    }
}

bool containsBar(QStringView v) { return containsBarT(v); }
bool containsBar(Utf8View v) { return containsBarT(v); }

qsizetype quoteRun(QStringView s, int *markers) { return runOf(units(s), s.size(), true, nullptr, markers); }
qsizetype quoteRun(Utf8View s, int *markers) { return runOf(units(s), s.size(), true, nullptr, markers); }

bool isBlankSlow(QStringView s)
{
    for (qsizetype i = runOf(units(s), s.size(), false, nullptr, nullptr); i < s.size(); ++i)
        if (!isTrimChar(s[i])) return false;
    return true;
}

// The spaces and tabs that start s and the tabs among them, when no more than eight of them
// stand before another character (as the lines of a tab-indented text start); else -1. Such
// a run costs less to count here than to hand to the scanner of long runs.
inline qsizetype shortIndentRun(Utf8View s, int *tabs)
{
    const unsigned char *b = s.bytes();
    const qsizetype n = s.size() < 9 ? s.size() : 9;
    qsizetype k = 0;
    int t = 0;
    for (; k < n; ++k) {
        if (b[k] == '\t') ++t;
        else if (b[k] != ' ') break;
    }
    *tabs = t;
    return k < n ? k : -1;
}

bool isBlankSlow(Utf8View s)
{
    int tabs = 0;
    if (const qsizetype k = shortIndentRun(s, &tabs); k >= 0 && s.bytes()[k] > 0x20 && s.bytes()[k] < 0x80)
        return false;
    for (qsizetype i = runOf(units(s), s.size(), false, nullptr, nullptr); i < s.size();) {
        const int k = trimCharAt(s, i);
        if (!k) return false;
        i += k;
    }
    return true;
}

int indentationSlow(QStringView s)
{
    int tabs = 0;
    const qsizetype run = runOf(units(s), s.size(), false, &tabs, nullptr);
    return int(run) + 3 * tabs;
}

int indentationSlow(Utf8View s)
{
    int tabs = 0;
    if (const qsizetype k = shortIndentRun(s, &tabs); k >= 0) return int(k) + 3 * tabs;
    const qsizetype run = runOf(units(s), s.size(), false, &tabs, nullptr);
    return int(run) + 3 * tabs;
}

qsizetype firstNonSpaceTabSlow(QStringView s) { return runOf(units(s), s.size(), false, nullptr, nullptr); }
qsizetype firstNonSpaceTabSlow(Utf8View s)
{
    int tabs = 0;
    if (const qsizetype k = shortIndentRun(s, &tabs); k >= 0) return k;
    return runOf(units(s), s.size(), false, nullptr, nullptr);
}

// ---- UTF-8 ----------------------------------------------------------------------------

namespace {
// The code point of the sequence at p (n bytes available) and its length; an ill-formed
// sequence is U+FFFD of one byte (the text is checked before it is parsed, so this is rare).
inline char32_t decodeAt(const uchar *p, qsizetype n, int *len)
{
    const uchar c = p[0];
    *len = 1;
    if (c < 0x80) return c;
    if (c >= 0xC2 && c <= 0xDF && n >= 2 && continuation(p[1])) {
        *len = 2;
        return char32_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
    }
    if (c >= 0xE0 && c <= 0xEF && n >= 3 && continuation(p[1]) && continuation(p[2])) {
        *len = 3;
        return char32_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    }
    if (c >= 0xF0 && c <= 0xF4 && n >= 4 && continuation(p[1]) && continuation(p[2]) && continuation(p[3])) {
        *len = 4;
        return char32_t(((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F));
    }
    return 0xFFFD;
}

// The start of the sequence that ends just before index i.
inline qsizetype sequenceStart(const uchar *p, qsizetype i)
{
    qsizetype s = i - 1;
    while (s > 0 && i - s < 4 && continuation(p[s])) --s;
    return s;
}
} // namespace

int codePointAt(Utf8View t, qsizetype i)
{
    if (i < 0 || i >= t.size()) return -1;
    int len;
    return int(decodeAt(t.bytes() + i, t.size() - i, &len));
}

int codePointBefore(Utf8View t, qsizetype i)
{
    if (i < 1 || i > t.size()) return -1;
    const uchar *p = t.bytes();
    if (p[i - 1] < 0x80) return p[i - 1];
    const qsizetype s = sequenceStart(p, i);
    int len;
    const char32_t cp = decodeAt(p + s, i - s, &len);
    return s + len == i ? int(cp) : 0xFFFD;
}

qsizetype nextCodePoint(Utf8View t, qsizetype i)
{
    int len;
    decodeAt(t.bytes() + i, t.size() - i, &len);
    return i + len;
}

int trimCharAtSlow(Utf8View s, qsizetype i)
{
    const uchar c = s.bytes()[i];
    if (c < 0x80) return isTrimCharSlow(c) ? 1 : 0;
    // NEL, NBSP (C2), U+1680 (E1), U+2000.. (E2), U+3000 (E3), the byte order mark (EF).
    if (c != 0xC2 && c != 0xE1 && c != 0xE2 && c != 0xE3 && c != 0xEF) return 0;
    int len;
    const char32_t cp = decodeAt(s.bytes() + i, s.size() - i, &len);
    return cp <= 0xFFFF && isTrimCharSlow(char16_t(cp)) ? len : 0;
}

int trimCharBeforeSlow(Utf8View s, qsizetype i)
{
    const uchar *p = s.bytes();
    if (p[i - 1] < 0x80) return isTrimCharSlow(p[i - 1]) ? 1 : 0;
    const qsizetype st = sequenceStart(p, i);
    int len;
    const char32_t cp = decodeAt(p + st, i - st, &len);
    return st + len == i && cp <= 0xFFFF && isTrimCharSlow(char16_t(cp)) ? len : 0;
}

namespace {
inline bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

#if defined(__SSE2__)
// Whether the sixteen units at p are all ASCII.
inline bool ascii16(const char16_t *p)
{
    const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128())) ==
           0xFFFF;
}
// Sixteen ASCII units at p written as their sixteen bytes at o.
inline void packAscii16(const char16_t *p, uchar *o)
{
    const __m128i packed = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), packed);
}
#endif
} // namespace

namespace {
// The first unit in [i, n) that is a surrogate, or n; sixteen units a step.
qsizetype nextSurrogate(const char16_t *p, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi16(short(0xF800)), sur = _mm_set1_epi16(short(0xD800));
    for (; i + 16 <= n; i += 16) {
        const __m128i a =
            _mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)), mask), sur);
        const __m128i b =
            _mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 8)), mask), sur);
        if (_mm_movemask_epi8(_mm_or_si128(a, b))) break;
    }
#endif
    while (i < n && (p[i] & 0xF800) != 0xD800) ++i;
    return i;
}
// Whether every surrogate of the text stands in a pair.
bool pairedThroughout(const char16_t *p, qsizetype n)
{
    for (qsizetype i = nextSurrogate(p, 0, n); i < n; i = nextSurrogate(p, i, n)) {
        if (!(isHigh(p[i]) && i + 1 < n && isLow(p[i + 1]))) return false;
        i += 2;
    }
    return true;
}
} // namespace

namespace {
// The bytes of one unit (or of the pair at i) at o; the units it took.
inline qsizetype encodeUnit(const char16_t *p, qsizetype i, qsizetype n, uchar *&o, bool &anyLone)
{
    const char16_t u = p[i];
    if (u < 0x80) {
        *o++ = uchar(u);
    } else if (u < 0x800) {
        *o++ = uchar(0xC0 | (u >> 6));
        *o++ = uchar(0x80 | (u & 0x3F));
    } else if (isHigh(u) && i + 1 < n && isLow(p[i + 1])) {
        const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(p[i + 1]) - 0xDC00);
        *o++ = uchar(0xF0 | (c >> 18));
        *o++ = uchar(0x80 | ((c >> 12) & 0x3F));
        *o++ = uchar(0x80 | ((c >> 6) & 0x3F));
        *o++ = uchar(0x80 | (c & 0x3F));
        return 2;
    } else {
        // Any other unit of the plane, a lone surrogate too (as the three bytes its code
        // would take, so the text decodes to the very units it was made of).
        anyLone |= u >= 0xD800 && u <= 0xDFFF;
        *o++ = uchar(0xE0 | (u >> 12));
        *o++ = uchar(0x80 | ((u >> 6) & 0x3F));
        *o++ = uchar(0x80 | (u & 0x3F));
    }
    return 1;
}

QByteArray encodeCounted(QStringView s, bool *lone);
} // namespace

#if defined(__x86_64__)
// A run of ASCII units from i on written as its bytes at o, 64 and then 32 a step while there
// is room before end: where the run stops.
__attribute__((target("avx2"))) qsizetype asciiRunWide(
    const char16_t *p, qsizetype n, qsizetype i, uchar *&o, const uchar *end)
{
    const __m256i high = _mm256_set1_epi16(short(0xFF80));
    for (; i + 64 <= n && end - o >= 64; i += 64, o += 64) {
        const __m256i *v = reinterpret_cast<const __m256i *>(p + i);
        const __m256i a = _mm256_loadu_si256(v), b = _mm256_loadu_si256(v + 1), c = _mm256_loadu_si256(v + 2),
                      d = _mm256_loadu_si256(v + 3);
        if (!_mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d)), high)) break;
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o), _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(o + 32), _mm256_permute4x64_epi64(_mm256_packus_epi16(c, d), 0xD8));
    }
    for (; i + 32 <= n && end - o >= 32; i += 32, o += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 16));
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), high)) break;
        // The packing works lane by lane; the quarters put back in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o), _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
    }
    return i;
}
#endif

QByteArray encodeTextChecked(QStringView s, bool *lone)
{
    const char16_t *p = s.utf16();
    const qsizetype n = s.size();
    if (n == 0) {
        if (lone) *lone = false;
        return QByteArray();
    }
    // Most texts are ASCII but for a few characters: written in one pass into room for an
    // eighth more bytes than units (a short text, a line say, into room for three bytes a
    // unit, which it cannot outgrow). A text that needs more, or holds many wide characters,
    // is encoded the counting way.
    QByteArray out(n < 1024 ? 3 * n + 32 : n + n / 8 + 32, Qt::Uninitialized);
    uchar *o = reinterpret_cast<uchar *>(out.data());
    const uchar *end = o + out.size();
    bool anyLone = false;
    qsizetype wide = 0;
    // The room goes before a text that outgrows it is encoded again.
    auto counted = [&] {
        out = QByteArray();
        return encodeCounted(s, lone);
    };
    for (qsizetype i = 0; i < n;) {
        if (end - o < 32) return counted();
#if defined(__x86_64__)
        if (g_wideScans && i + 32 <= n) {
            const qsizetype j = asciiRunWide(p, n, i, o, end);
            if (j > i) {
                i = j;
                continue;
            }
        }
#endif
#if defined(__SSE2__)
        if (i + 32 <= n) {
            const __m128i *v = reinterpret_cast<const __m128i *>(p + i);
            const __m128i a = _mm_loadu_si128(v), b = _mm_loadu_si128(v + 1), c = _mm_loadu_si128(v + 2),
                          d = _mm_loadu_si128(v + 3);
            const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(
                    _mm_and_si128(any, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128())) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(a, b));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 16), _mm_packus_epi16(c, d));
                o += 32;
                i += 32;
                continue;
            }
        }
        if (i + 16 <= n && ascii16(p + i)) {
            packAscii16(p + i, o);
            o += 16;
            i += 16;
            continue;
        }
#endif
        if (p[i] >= 0x80 && ++wide > 256 && wide > i / 8) return counted();
        i += encodeUnit(p, i, n, o, anyLone);
    }
    if (lone) *lone = anyLone;
    out.truncate(o - reinterpret_cast<uchar *>(out.data()));
    out.squeeze();
    return out;
}

namespace {
QByteArray encodeCounted(QStringView s, bool *lone)
{
    const char16_t *p = s.utf16();
    const qsizetype n = s.size();
    bool anyLone = false;
    // The length first, so the bytes are written once into a buffer of their size; runs of
    // ASCII sixteen units a step.
    qsizetype len = 0, unitByUnit = 0;
    bool tried = false;
    for (qsizetype i = 0; i < n;) {
#if defined(__SSE2__)
        if (i + 32 <= n && ascii16(p + i) && ascii16(p + i + 16)) {
            len += 32;
            i += 32;
            continue;
        }
        if (i + 16 <= n && ascii16(p + i)) {
            len += 16;
            i += 16;
            continue;
        }
#endif
        const char16_t u = p[i];
        if (++unitByUnit > 256 && !tried && unitByUnit > i / 8) {
            // Short runs of ASCII: Qt's encoder writes text of many wide characters faster than
            // this loop, into room for three bytes a unit that is then given back. It takes
            // only well-formed text, whose surrogates all stand in pairs.
            tried = true;
            if (pairedThroughout(p, n)) {
                if (lone) *lone = false;
                QByteArray qt = s.toUtf8();
                qt.squeeze();
                return qt;
            }
        }
        if (u < 0x80) len += 1;
        else if (u < 0x800) len += 2;
        else if (isHigh(u) && i + 1 < n && isLow(p[i + 1])) {
            len += 4;
            ++i;
        } else {
            anyLone |= u >= 0xD800 && u <= 0xDFFF;
            len += 3;
        }
        ++i;
    }
    if (lone) *lone = anyLone;
    if (len == 0) return QByteArray();
    QByteArray out(len, Qt::Uninitialized);
    uchar *o = reinterpret_cast<uchar *>(out.data());
    for (qsizetype i = 0; i < n;) {
#if defined(__SSE2__)
        if (i + 16 <= n && ascii16(p + i)) {
            packAscii16(p + i, o);
            o += 16;
            i += 16;
            continue;
        }
#endif
        const char16_t u = p[i];
        if (u < 0x80) {
            *o++ = uchar(u);
        } else if (u < 0x800) {
            *o++ = uchar(0xC0 | (u >> 6));
            *o++ = uchar(0x80 | (u & 0x3F));
        } else if (isHigh(u) && i + 1 < n && isLow(p[i + 1])) {
            const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(p[i + 1]) - 0xDC00);
            *o++ = uchar(0xF0 | (c >> 18));
            *o++ = uchar(0x80 | ((c >> 12) & 0x3F));
            *o++ = uchar(0x80 | ((c >> 6) & 0x3F));
            *o++ = uchar(0x80 | (c & 0x3F));
            ++i;
        } else {
            // Any other unit of the plane, a lone surrogate too (as the three bytes its code
            // would take, so the text decodes to the very units it was made of).
            *o++ = uchar(0xE0 | (u >> 12));
            *o++ = uchar(0x80 | ((u >> 6) & 0x3F));
            *o++ = uchar(0x80 | (u & 0x3F));
        }
        ++i;
    }
    return out;
}

} // namespace

QByteArray encodeText(QStringView s) { return encodeTextChecked(s, nullptr); }

namespace {
// QString::fromUtf8, which drops a byte order mark at the head: here it is a character of the
// text like any other.
QString fromUtf8Keeping(QByteArrayView bytes)
{
    const uchar *s = reinterpret_cast<const uchar *>(bytes.data());
    if (bytes.size() >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
        return QChar(0xFEFF) + fromUtf8Keeping(bytes.sliced(3));
    return QString::fromUtf8(bytes);
}
} // namespace

QString decodeText(QByteArrayView bytes)
{
    const uchar *s = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    // Most texts the tree's fields take are ASCII, which Latin-1 decodes as well and faster.
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)))) break;
#endif
    while (i < n && s[i] < 0x80) ++i;
    if (i == n) return QString::fromLatin1(bytes.data(), n);
    // A surrogate's bytes lead with ED and go on with A0..BF.
    const void *ed = std::memchr(s + i, 0xED, size_t(n - i));
    bool surrogates = false;
    for (const uchar *q = static_cast<const uchar *>(ed); q && !surrogates;) {
        const qsizetype at = q - s;
        if (at + 1 < n && s[at + 1] >= 0xA0 && s[at + 1] <= 0xBF) surrogates = true;
        q = at + 1 < n ? static_cast<const uchar *>(std::memchr(s + at + 1, 0xED, size_t(n - at - 1))) : nullptr;
    }
    if (!surrogates) return fromUtf8Keeping(bytes);
    QString out;
    out.reserve(n);
    qsizetype from = 0;
    for (qsizetype k = 0; k + 2 < n; ++k) {
        if (s[k] != 0xED || s[k + 1] < 0xA0 || s[k + 1] > 0xBF || !continuation(s[k + 2])) continue;
        out += fromUtf8Keeping(bytes.sliced(from, k - from));
        out += QChar(char16_t(((s[k] & 0x0F) << 12) | ((s[k + 1] & 0x3F) << 6) | (s[k + 2] & 0x3F)));
        k += 2;
        from = k + 1;
    }
    out += fromUtf8Keeping(bytes.sliced(from));
    return out;
}

QString mdTrim(Utf8View s)
{
    const qsizetype a = trimStart(s);
    return s.mid(a, trimEnd(s, -1, a) - a).toString();
}
QString mdTrimLeft(Utf8View s) { return s.mid(trimStart(s)).toString(); }
QString mdTrimRight(Utf8View s) { return s.left(trimEnd(s)).toString(); }

qsizetype indexOfPair(Utf8View s, char a, char b, qsizetype from)
{
    const char *p = s.data();
    const qsizetype n = s.size();
    qsizetype k = std::max<qsizetype>(0, from);
#if defined(__SSE2__)
    // Sixteen places a step (64 while none is found): where a stands and b after it, both
    // compared at once, so a text full of a costs no more than one without.
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    auto pairs = [&](qsizetype at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at + 1));
        return _mm_and_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(y, vb));
    };
    for (; k + 65 <= n; k += 64)
        if (_mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(pairs(k), pairs(k + 16)), _mm_or_si128(pairs(k + 32), pairs(k + 48)))))
            break;
    for (; k + 17 <= n; k += 16)
        if (const unsigned m = unsigned(_mm_movemask_epi8(pairs(k)))) return k + __builtin_ctz(m);
#endif
    for (; k + 1 < n; ++k)
        if (p[k] == a && p[k + 1] == b) return k;
    return -1;
}

bool containsPair(Utf8View s, char a, char b) { return indexOfPair(s, a, b, 0) >= 0; }

} // namespace vellum
