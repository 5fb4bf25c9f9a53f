#include "vellum/plusparse/scanner.h"

#include "vellum/plusparse/chars.h"
#include "vellum/plusparse/line_views.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

namespace vellum {

QString sharedSlice(const QString &owner, qsizetype pos, qsizetype len)
{
    if (len <= 0) return QString();
    if (pos == 0 && len == owner.size()) return owner;
    // The new string holds a reference on the owner's buffer and starts inside it.
    QString::DataPointer d = owner.data_ptr();
    d.ptr += pos;
    d.size = len;
    return QString(std::move(d));
}

QString textOf(const QString &owner, QStringView v)
{
    const QChar *b = owner.constData();
    if (v.data() >= b && v.data() + v.size() <= b + owner.size()) return sharedSlice(owner, v.data() - b, v.size());
    return v.toString();
}

Utf8View LineStore::keepIndented(Utf8View t)
{
    const qsizetype need = t.size() + 4;
    if (m_chunks.empty() || m_chunks.back().size - m_chunks.back().used < need) {
        // Room that doubles from 4 KB up to 64 KB a chunk, and a line longer than that in
        // room of its own.
        const qsizetype grown = m_chunks.empty() ? 4096 : std::min<qsizetype>(m_chunks.back().size * 2, 65536);
        Chunk c;
        c.size = std::max(grown, need);
        c.data.reset(new char[size_t(c.size)]);
        m_chunks.push_back(std::move(c));
    }
    Chunk &c = m_chunks.back();
    char *out = c.data.get() + c.used;
    std::memcpy(out, "    ", 4);
    if (!t.isEmpty()) std::memcpy(out + 4, t.data(), size_t(t.size()));
    c.used += need;
    if (m_recordSources) c.sources.emplace_back(out + 4, t.data());
    return Utf8View(out, need);
}

const char *LineStore::sourceIn(const char *p) const
{
    // Most copies asked about are the latest.
    for (auto c = m_chunks.rbegin(); c != m_chunks.rend(); ++c) {
        const char *b = c->data.get();
        if (p < b || p >= b + c->used) continue;
        const auto it = std::lower_bound(c->sources.begin(), c->sources.end(), p,
            [](const std::pair<const char *, const char *> &e, const char *q) { return e.first < q; });
        return it != c->sources.end() && it->first == p ? it->second : nullptr;
    }
    return nullptr;
}

namespace {
// Line ends are LF, CR LF and a CR alone. The text is not rewritten: lines are cut at them,
// and a text without a CR goes the plain way, a cut at every LF.
struct LineEnds {
    size_t lf = 0, cr = 0;
};

// The LFs and CRs in [p, e).
LineEnds countLineEnds(const char16_t *p, const char16_t *e)
{
    LineEnds n;
#if defined(__SSE2__)
    // Matches are -1 a lane; subtracting them counts them lane by lane, 32 characters a step
    // and at most 4096 steps before the lanes are added up.
    const __m128i lf = _mm_set1_epi16(u'\n'), cr = _mm_set1_epi16(u'\r');
    while (e - p >= 32) {
        __m128i acc = _mm_setzero_si128(), crs = _mm_setzero_si128();
        for (int steps = 0; steps < 4096 && e - p >= 32; ++steps, p += 32) {
            const __m128i *v = reinterpret_cast<const __m128i *>(p);
            const __m128i a = _mm_loadu_si128(v), b = _mm_loadu_si128(v + 1), c = _mm_loadu_si128(v + 2),
                          d = _mm_loadu_si128(v + 3);
            acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(a, lf));
            acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(b, lf));
            acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(c, lf));
            acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(d, lf));
            crs = _mm_or_si128(crs, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(a, cr), _mm_cmpeq_epi16(b, cr)),
                                        _mm_or_si128(_mm_cmpeq_epi16(c, cr), _mm_cmpeq_epi16(d, cr))));
        }
        alignas(16) quint16 lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes), acc);
        for (quint16 l : lanes) n.lf += l;
        if (_mm_movemask_epi8(crs)) n.cr = 1; // counted below
    }
#endif
    for (; p < e; ++p) {
        n.lf += *p == u'\n';
        n.cr |= *p == u'\r';
    }
    return n;
}

#if defined(__x86_64__)
// The count below 64 bytes a step in two halves of 32, from p on while 64 remain (p is left
// where it stopped): at most 127 steps, two matches a lane each, before the lanes are added.
__attribute__((target("avx2"))) void countLineEndsWide(const char *&p, const char *e, LineEnds &n)
{
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r'), zero = _mm256_setzero_si256();
    while (e - p >= 64) {
        __m256i acc = zero, crs = zero;
        for (int steps = 0; steps < 127 && e - p >= 64; ++steps, p += 64) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
            acc = _mm256_sub_epi8(acc, _mm256_cmpeq_epi8(a, lf));
            acc = _mm256_sub_epi8(acc, _mm256_cmpeq_epi8(b, lf));
            crs = _mm256_or_si256(crs, _mm256_or_si256(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(b, cr)));
        }
        const __m256i sum = _mm256_sad_epu8(acc, zero);
        n.lf += size_t(_mm256_extract_epi64(sum, 0) + _mm256_extract_epi64(sum, 1) + _mm256_extract_epi64(sum, 2) +
                       _mm256_extract_epi64(sum, 3));
        if (_mm256_movemask_epi8(crs)) n.cr = 1;
    }
}
#endif

// The LFs and CRs in [p, e); of the CRs only whether there is one (then cr is 1).
LineEnds countLineEnds(const char *p, const char *e)
{
    LineEnds n;
#if defined(__x86_64__)
    if (g_wideScans) countLineEndsWide(p, e, n);
#endif
#if defined(__SSE2__)
    // Matches are -1 a lane; subtracting them counts them lane by lane, 64 bytes a step and
    // at most 63 steps before the lanes (at most 252 each) are added up.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    while (e - p >= 64) {
        __m128i acc = _mm_setzero_si128(), crs = _mm_setzero_si128();
        for (int steps = 0; steps < 63 && e - p >= 64; ++steps, p += 64) {
            const __m128i *v = reinterpret_cast<const __m128i *>(p);
            const __m128i a = _mm_loadu_si128(v), b = _mm_loadu_si128(v + 1), c = _mm_loadu_si128(v + 2),
                          d = _mm_loadu_si128(v + 3);
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(a, lf));
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(b, lf));
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(c, lf));
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(d, lf));
            crs = _mm_or_si128(crs, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, cr), _mm_cmpeq_epi8(b, cr)),
                                        _mm_or_si128(_mm_cmpeq_epi8(c, cr), _mm_cmpeq_epi8(d, cr))));
        }
        const __m128i sum = _mm_sad_epu8(acc, _mm_setzero_si128());
        n.lf += size_t(_mm_cvtsi128_si32(sum) + _mm_extract_epi16(sum, 4));
        if (_mm_movemask_epi8(crs)) n.cr = 1;
    }
#endif
    for (; p < e; ++p) {
        n.lf += *p == '\n';
        n.cr |= *p == '\r';
    }
    return n;
}

// The lines a text of LF and CR line ends holds: one more than its LFs and its CRs that no
// LF follows. Only the CRs are looked at, found by a search of the whole text.
size_t linesWithCarriageReturns(const char16_t *p, const char16_t *e, size_t lineFeeds)
{
    size_t lines = 1 + lineFeeds;
    for (QStringView rest(p, e - p);;) {
        const qsizetype k = rest.indexOf(u'\r');
        if (k < 0) break;
        if (!(k + 1 < rest.size() && rest[k + 1] == u'\n')) ++lines;
        rest = rest.sliced(k + 1);
    }
    return lines;
}

// The line that ends at h (a CR or an LF) and where the next one starts.
template <class C, class View, class Out>
[[gnu::always_inline]] inline const C *cutAt(const C *p, const C *h, const C *e, Out &out)
{
    out.push_back(View(p, h - p));
    return h + 1 + (*h == C('\r') && h + 1 < e && h[1] == C('\n'));
}

#if defined(__SSE2__)
// Where the bytes of a step equal a line end: LF, or LF and CR.
template <bool CR> inline __m128i endsIn16(__m128i v, __m128i lf, __m128i cr)
{
    if constexpr (CR) return _mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr));
    else return _mm_cmpeq_epi16(v, lf);
}
#endif

template <bool CR> void splitUtf16(const char16_t *b, const char16_t *e, Lines &out)
{
    const char16_t *p = b; // where the current line starts
    const char16_t *q = b;
#if defined(__SSE2__)
    // Sixteen characters a step, a line for every line end among them; the inside of a long
    // line 32 a step.
    const __m128i lf = _mm_set1_epi16(u'\n'), cr = _mm_set1_epi16(u'\r');
    for (; e - q >= 16; q += 16) {
        while (e - q >= 32) {
            const __m128i *v = reinterpret_cast<const __m128i *>(q);
            const __m128i any = _mm_or_si128(
                _mm_or_si128(endsIn16<CR>(_mm_loadu_si128(v), lf, cr), endsIn16<CR>(_mm_loadu_si128(v + 1), lf, cr)),
                _mm_or_si128(
                    endsIn16<CR>(_mm_loadu_si128(v + 2), lf, cr), endsIn16<CR>(_mm_loadu_si128(v + 3), lf, cr)));
            if (_mm_movemask_epi8(any)) break;
            q += 32;
        }
        if (e - q < 16) break;
        const __m128i lo = endsIn16<CR>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q)), lf, cr);
        const __m128i hi = endsIn16<CR>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 8)), lf, cr);
        for (unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(lo, hi))); mask; mask &= mask - 1) {
            const char16_t *h = q + __builtin_ctz(mask);
            if (h >= p) p = cutAt<char16_t, QStringView>(p, h, e, out); // else the LF of a CR LF
        }
    }
#endif
    for (; q < e; ++q)
        if ((*q == u'\n' || (CR && *q == u'\r')) && q >= p) p = cutAt<char16_t, QStringView>(p, q, e, out);
    out.push_back(QStringView(p, e - p));
}

#if defined(__x86_64__)
// The byte loop of splitAtLineFeeds with two 32-byte compares a step, from q on while 64
// bytes remain: the lines cut at w on, with `start` (where the current line starts) and `at`
// left where the loop stopped.
template <bool CrLf, class Out, class Make>
__attribute__((target("avx2"))) Out *splitBytesAtLineFeedsWide(
    const char *&start, const char *&at, const char *e, Out *w, Make make)
{
    // Copies of the two places, which the stores of the lines could otherwise alias.
    const char *p = start, *q = at;
    const __m256i lf = _mm256_set1_epi8('\n');
    for (; e - q >= 64; q += 64) {
        quint64 m = quint64(unsigned(_mm256_movemask_epi8(
                        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(q)), lf)))) |
                    quint64(unsigned(_mm256_movemask_epi8(
                        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(q + 32)), lf))))
                        << 32;
        for (; m; m &= m - 1) {
            const char *h = q + __builtin_ctzll(m);
            *w++ = make(p, h - p - (CrLf && h > p && h[-1] == '\r'));
            p = h + 1;
        }
    }
    start = p;
    at = q;
    return w;
}
#endif

// A text whose every line ends in an LF, into room for its lines at w: the line ends of 64
// bytes (32 units) a step, as one mask. With `CrLf`, every CR of the text stands before an
// LF, and a line loses the CR at its end.
// A line of its start and size.
template <class C, class View> struct ViewOf {
    View operator()(const C *p, qsizetype n) const { return View(p, n); }
};

// `make` makes a line of its start and size (a view by default).
template <class C, class View, bool CrLf = false, class Make = ViewOf<C, View>>
void splitAtLineFeeds(const C *b, const C *e, View *w, Make make = Make())
{
    auto line = [&make](const C *from, const C *end) {
        return make(from, end - from - (CrLf && end > from && end[-1] == C('\r')));
    };
    const C *p = b; // where the current line starts
    const C *q = b;
#if defined(__x86_64__)
    if constexpr (sizeof(C) == 1)
        if (g_wideScans) w = splitBytesAtLineFeedsWide<CrLf>(p, q, e, w, make);
#endif
#if defined(__SSE2__)
    if constexpr (sizeof(C) == 1) {
        const __m128i lf = _mm_set1_epi8('\n');
        for (; e - q >= 64; q += 64) {
            const __m128i *v = reinterpret_cast<const __m128i *>(q);
            quint64 m = quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(v), lf)))) |
                        quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(v + 1), lf)))) << 16 |
                        quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(v + 2), lf)))) << 32 |
                        quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(v + 3), lf)))) << 48;
            for (; m; m &= m - 1) {
                const C *h = q + __builtin_ctzll(m);
                *w++ = line(p, h);
                p = h + 1;
            }
        }
    } else {
        const __m128i lf = _mm_set1_epi16(u'\n');
        for (; e - q >= 32; q += 32) {
            const __m128i *v = reinterpret_cast<const __m128i *>(q);
            auto half = [&](int k) {
                return unsigned(_mm_movemask_epi8(_mm_packs_epi16(
                    _mm_cmpeq_epi16(_mm_loadu_si128(v + k), lf), _mm_cmpeq_epi16(_mm_loadu_si128(v + k + 1), lf))));
            };
            for (quint32 m = half(0) | half(2) << 16; m; m &= m - 1) {
                const C *h = q + __builtin_ctz(m);
                *w++ = line(p, h);
                p = h + 1;
            }
        }
    }
#endif
    for (; q < e; ++q)
        if (*q == C('\n')) {
            *w++ = line(p, q);
            p = q + 1;
        }
    *w = line(p, e);
}

} // namespace

namespace {
#if defined(__SSE2__)
// The LFs and the CRs of the 64 bytes at q, a bit a byte.
inline void lineEndMasks(const char *q, quint64 &lf, quint64 &cr)
{
    const __m128i *v = reinterpret_cast<const __m128i *>(q);
    const __m128i l = _mm_set1_epi8('\n'), c = _mm_set1_epi8('\r');
    lf = cr = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(v + k);
        lf |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, l)))) << (16 * k);
        cr |= quint64(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, c)))) << (16 * k);
    }
}

// The line ends among the 64 bytes at q: every CR, and every LF that no CR comes just
// before (`cr` carries whether the byte before q is one, and is left saying it of q's last).
inline quint64 lineEndsIn64(const char *q, bool &cr)
{
    quint64 lf, crs;
    lineEndMasks(q, lf, crs);
    const quint64 ends = crs | (lf & ~((crs << 1) | quint64(cr)));
    cr = crs >> 63;
    return ends;
}
#endif

// Whether every CR of [b, e) stands just before an LF (a CR LF text, or an LF one with a few CR
// LF lines); if so *crs counts them (kFewCrs + 1 for more) and `few` holds the places of the
// first kFewCrs. The first few found by a search for each, the rest 64 bytes a step.
constexpr int kFewCrs = 64;
bool crsBeforeLineFeeds(const char *b, const char *e, const char **few, int *crs)
{
    int n = 0;
    const char *q = b;
    for (; n < kFewCrs; ++n) {
        const void *hit = std::memchr(q, '\r', size_t(e - q));
        if (!hit) {
            *crs = n;
            return true;
        }
        const char *r = static_cast<const char *>(hit);
        if (r + 1 >= e || r[1] != '\n') return false;
        few[n] = r;
        q = r + 2;
    }
#if defined(__SSE2__)
    for (; e - q > 64; q += 64) {
        quint64 lf, cr;
        lineEndMasks(q, lf, cr);
        // The byte after each CR is an LF (after the last, the next step's first).
        if (cr & ~((lf >> 1) | (quint64(q[64] == '\n') << 63))) return false;
    }
#endif
    for (; q < e; ++q)
        if (*q == '\r' && (q + 1 >= e || q[1] != '\n')) return false;
    *crs = kFewCrs + 1;
    return true;
}

// A text whose lines end in LF, CR or CR LF, onto out: the line ends of 64 bytes a step, a
// CR LF as one.
void splitAtAnyLineEnds(const char *b, const char *e, Utf8Lines &out)
{
    const char *p = b; // where the current line starts
    const char *q = b;
    bool cr = false;
    auto cut = [&](const char *h) {
        out.emplace_back(p, h - p);
        p = h + 1 + (*h == '\r' && h + 1 < e && h[1] == '\n');
    };
#if defined(__SSE2__)
    for (; e - q >= 64; q += 64)
        for (quint64 m = lineEndsIn64(q, cr); m; m &= m - 1) cut(q + __builtin_ctzll(m));
#endif
    for (; q < e; ++q) {
        if (*q == '\r' || (*q == '\n' && !cr)) cut(q);
        cr = *q == '\r';
    }
    out.emplace_back(p, e - p);
}
} // namespace

void splitLines(QStringView text, Lines &out)
{
    const char16_t *b = text.utf16();
    const char16_t *e = b + text.size();
    // Counted first, so a long text's line list is allocated once, at its size.
    const LineEnds ends = countLineEnds(b, e);
    if (!ends.cr) {
        const size_t at = out.size();
        out.resize(at + 1 + ends.lf);
        splitAtLineFeeds<char16_t, QStringView>(b, e, out.data() + at);
    } else {
        out.reserve(out.size() + linesWithCarriageReturns(b, e, ends.lf));
        splitUtf16<true>(b, e, out);
    }
}

void splitLines(Utf8View text, Utf8Lines &out)
{
    const char *b = text.data();
    const char *e = b + text.size();
    const LineEnds ends = countLineEnds(b, e);
    // A text whose every CR stands before an LF (a CR LF text, or an LF one with a few CR LF
    // lines) is cut at its LFs, each line then losing the CR at its end: found from the CRs
    // when they are few, else line by line.
    constexpr int kFew = kFewCrs;
    const char *few[kFew];
    int crs = 0;
    const bool crlf = ends.cr && crsBeforeLineFeeds(b, e, few, &crs);
    if (!ends.cr || crlf) {
        const size_t at = out.size();
        out.resize(at + 1 + ends.lf);
        if (crs > kFew) {
            splitAtLineFeeds<char, Utf8View, true>(b, e, out.data() + at);
        } else {
            splitAtLineFeeds<char, Utf8View>(b, e, out.data() + at);
            // The line that holds a CR (the last that starts at or before it) ends with it.
            auto first = out.begin() + qsizetype(at);
            for (int k = 0; k < crs; ++k) {
                const char *cr = few[k];
                first =
                    std::upper_bound(first, out.end(), cr, [](const char *x, Utf8View l) { return x < l.data(); }) - 1;
                *first = first->left(first->size() - 1);
            }
        }
    } else {
        // CRs end lines of their own: room for a line an LF, more as they come.
        out.reserve(out.size() + 1 + ends.lf);
        splitAtAnyLineEnds(b, e, out);
    }
}

bool splitLines(Utf8View text, TextLines &out)
{
    const char *b = text.data();
    const char *e = b + text.size();
    if (!textLinesFit(text.size())) return false;
    const LineEnds ends = countLineEnds(b, e);
    auto place = [b](const char *p, qsizetype n) { return TextLine{std::uint32_t(p - b), std::uint32_t(n)}; };
    // As the views are cut (splitLines above): at the LFs, a line losing a CR before its LF
    // where every CR stands before one; a text with CRs of their own lines is left to views.
    const char *few[kFewCrs];
    int crs = 0;
    if (ends.cr && !crsBeforeLineFeeds(b, e, few, &crs)) return false;
    out = TextLines(1 + ends.lf);
    if (crs > kFewCrs) {
        splitAtLineFeeds<char, TextLine, true>(b, e, out.data(), place);
    } else {
        splitAtLineFeeds<char, TextLine>(b, e, out.data(), place);
        // The line that holds a CR (the last that starts at or before it) ends with it.
        TextLine *first = out.data(), *end = out.data() + out.size();
        for (int k = 0; k < crs; ++k) {
            const std::uint32_t cr = std::uint32_t(few[k] - b);
            first = std::upper_bound(first, end, cr, [](std::uint32_t x, const TextLine &l) { return x < l.at; }) - 1;
            --first->size;
        }
    }
    return true;
}

namespace {
// U+2E3B (a three-em dash, a rule on its own) at i: its length, else 0.
int emDashAt(QStringView s, qsizetype i) { return i < s.size() && s[i] == QChar(0x2E3B) ? 1 : 0; }
int emDashAt(Utf8View s, qsizetype i)
{
    return i + 2 < s.size() && s[i] == 0xE2 && s[i + 1] == 0xB8 && s[i + 2] == 0xBB ? 3 : 0;
}

QStringView spacesBefore(int over, QStringView rest, LineStore &store)
{
    QString s(over, QLatin1Char(' '));
    s += rest;
    return store.keep(std::move(s));
}
Utf8View spacesBefore(int over, Utf8View rest, LineStore &store)
{
    QByteArray s(over, ' ');
    s.append(rest.data(), rest.size());
    return store.keep(std::move(s));
}

template <class V> std::optional<FenceOpen> fenceOpenT(V s)
{
    if (s.size() < 3) return std::nullopt;
    const auto c = s[0];
    if (c != u'`' && c != u'~') return std::nullopt;
    qsizetype n = 0;
    while (n < s.size() && s[n] == c) ++n;
    if (n < 3) return std::nullopt;
    QString info = mdTrim(s.mid(n));
    if (c == u'`' && info.contains(QLatin1Char('`'))) return std::nullopt;
    return FenceOpen{QChar(c.unicode()), info, int(std::min<qsizetype>(n, 1 << 30))};
}

template <class V> bool isFenceCloseT(V line, const FenceOpen &f)
{
    const qsizetype a = trimStart(line), b = trimEnd(line, -1, a);
    if (b - a < f.length) return false;
    for (qsizetype i = a; i < b; ++i)
        if (line[i] != f.fenceChar.unicode()) return false;
    return true;
}

template <class V> V stripClosingHashesT(V text)
{
    qsizetype e = text.size();
    while (e > 0 && text[e - 1] == u'#') --e;
    if (e == text.size()) return text;
    if (e == 0) return V();
    if (text[e - 1] == u' ' || text[e - 1] == u'\t') return trimRightView(text.left(e));
    return text;
}
} // namespace

std::optional<FenceOpen> fenceOpen(QStringView s) { return fenceOpenT(s); }
std::optional<FenceOpen> fenceOpen(Utf8View s) { return fenceOpenT(s); }
bool isFenceClose(QStringView line, const FenceOpen &f) { return isFenceCloseT(line, f); }
bool isFenceClose(Utf8View line, const FenceOpen &f) { return isFenceCloseT(line, f); }
QStringView stripClosingHashesView(QStringView text) { return stripClosingHashesT(text); }
Utf8View stripClosingHashesView(Utf8View text) { return stripClosingHashesT(text); }

QString stripClosingHashes(const QString &text)
{
    const QStringView v = stripClosingHashesView(text);
    return v.size() == text.size() ? text : v.toString();
}

namespace {
template <class V> V headingT(V s, int *level)
{
    *level = 0;
    qsizetype n = 0;
    while (n < s.size() && s[n] == u'#') ++n;
    if (n < 1 || n > 6) return V();
    if (n == s.size()) {
        *level = int(n);
        return V();
    }
    if (s[n] != u' ' && s[n] != u'\t') return V();
    *level = int(n);
    return stripClosingHashesView(trimView(s.mid(n + 1)));
}
} // namespace

QStringView headingView(QStringView s, int *level) { return headingT(s, level); }
Utf8View headingView(Utf8View s, int *level) { return headingT(s, level); }

std::optional<HeadingLine> isHeading(QStringView s)
{
    int level = 0;
    const QStringView t = headingView(s, &level);
    if (!level) return std::nullopt;
    return HeadingLine{t.toString(), level};
}

namespace {
template <class V> bool isHrT(V line)
{
    const qsizetype f = firstNonSpaceTab(line);
    if (f >= line.size()) return false;
    const auto first = line[f];
    if (first != u'*' && first != u'-' && first != u'_' && !emDashAt(line, f)) return false;
    if (first == u'*' || first == u'-' || first == u'_') {
        // An item ("* text"): past the spaces after the first character stands another
        // character that no trim can take off, and it is not the first again.
        qsizetype j = f + 1;
        while (j < line.size() && (line[j] == u' ' || line[j] == u'\t')) ++j;
        if (j < line.size() && line[j].unicode() > 0x20 && line[j].unicode() < 0x7F && line[j] != first) return false;
    }
    // spaces and tabs are trim characters too
    const qsizetype a = trimStart(line, f), b = trimEnd(line, -1, a);
    if (b > a && b - a == emDashAt(line, a)) return true;
    const auto m = line[a];
    if (m != u'-' && m != u'*' && m != u'_') return false;
    int count = 0;
    for (qsizetype i = a; i < b; ++i) {
        if (line[i] == m) ++count;
        else if (line[i] != u' ') return false;
    }
    return count >= 3;
}

template <class V> int setextT(V line)
{
    const qsizetype f = firstNonSpaceTab(line);
    if (f > 3 || f >= line.size()) return 0;
    const auto c = line[f];
    if (c != u'=' && c != u'-') return 0;
    const qsizetype b = trimEnd(line, -1, f);
    for (qsizetype i = f; i < b; ++i)
        if (line[i] != c) return 0;
    return c == u'=' ? 1 : 2;
}

template <class V> V stripIndentT(V line, int columns, LineStore &store)
{
    qsizetype i = 0;
    int used = 0;
    while (i < line.size() && used < columns) {
        if (line[i] == u' ') {
            ++used;
            ++i;
        } else if (line[i] == u'\t') {
            if (used + 4 > columns) {
                return spacesBefore(used + 4 - columns, line.mid(i + 1), store);
            }
            used += 4;
            ++i;
        } else break;
    }
    return line.mid(i);
}

template <class V> V unquotedT(V line, int *depth)
{
    int d = 0;
    const qsizetype i = quoteRun(line, &d);
    if (depth) *depth = d;
    return line.mid(i);
}
} // namespace

bool isHr(QStringView line) { return isHrT(line); }
bool isHrFull(Utf8View line) { return isHrT(line); }
int setextUnderlineLevel(QStringView line) { return setextT(line); }
int setextUnderlineLevel(Utf8View line) { return setextT(line); }
QStringView stripIndentView(QStringView line, int columns, LineStore &store)
{
    return stripIndentT(line, columns, store);
}
Utf8View stripIndentView(Utf8View line, int columns, LineStore &store) { return stripIndentT(line, columns, store); }
QStringView unquotedView(QStringView line, int *depth) { return unquotedT(line, depth); }
Utf8View unquotedView(Utf8View line, int *depth) { return unquotedT(line, depth); }

QString stripIndent(QStringView line, int columns)
{
    LineStore store;
    return stripIndentView(line, columns, store).toString();
}

QString unquoted(QStringView line, int *depth) { return unquotedView(line, depth).toString(); }

bool startsAfterIndent(QStringView line)
{
    const qsizetype f = firstNonSpaceTab(line);
    return f <= 3 && f < line.size() && line[f] == u'[';
}

namespace {
template <class V> bool listMarkerT(V line, ListMarker &m, qsizetype &restStart)
{
    restStart = -1;
    const qsizetype i = firstNonSpaceTab(line);
    if (i >= line.size()) return false;
    // Most lines are no item: their first character says so before their indent is counted.
    const auto c = line[i];
    const bool bullet = c == u'*' || c == u'+' || c == u'-';
    if (!bullet && !isAsciiDigit(c.unicode())) return false;
    const int cols = indentation(line);
    m.indent = cols;
    qsizetype after;
    if (bullet) {
        m.marker = QChar(c.unicode());
        after = i + 1;
    } else {
        qsizetype j = i;
        int number = 0;
        for (; j < line.size() && isAsciiDigit(line[j].unicode()) && j - i < 10; ++j)
            number = j - i < 9 ? number * 10 + int(line[j].unicode() - u'0') : number;
        const qsizetype digits = j - i;
        if (digits < 1 || digits > 9 || j >= line.size() || (line[j] != u'.' && line[j] != u')')) return false;
        m.ordered = true;
        m.start = number;
        m.marker = QChar(line[j].unicode());
        after = j + 1;
    }
    const int markerEnd = cols + int(after - i);
    if (after >= line.size()) {
        m.empty = true;
        m.contentColumn = markerEnd + 1;
        return true;
    }
    if (line[after] != u' ' && line[after] != u'\t') return false;
    qsizetype k = after;
    int spacing = 0;
    while (k < line.size() && (line[k] == u' ' || line[k] == u'\t')) {
        if (line[k] == u' ') spacing += 1;
        else {
            const int col = markerEnd + spacing;
            spacing += 4 - (col % 4);
        }
        ++k;
    }
    if (k >= line.size()) {
        m.empty = true;
        m.contentColumn = markerEnd + 1;
        return true;
    }
    if (spacing <= 4) {
        restStart = k;
        m.contentColumn = markerEnd + spacing;
    } else {
        restStart = after + 1;
        m.contentColumn = markerEnd + 1;
    }
    return true;
}
} // namespace

bool listMarkerView(QStringView line, ListMarker &m, qsizetype &restStart) { return listMarkerT(line, m, restStart); }
bool listMarkerView(Utf8View line, ListMarker &m, qsizetype &restStart) { return listMarkerT(line, m, restStart); }

std::optional<ListMarker> listMarkerAt(QStringView line)
{
    ListMarker m;
    qsizetype rs;
    if (!listMarkerView(line, m, rs)) return std::nullopt;
    if (rs >= 0) m.rest = line.mid(rs).toString();
    return m;
}

qsizetype listMarkerRestIndex(QStringView line, bool *empty)
{
    ListMarker m;
    qsizetype rs;
    if (!listMarkerView(line, m, rs)) return -1;
    if (empty) *empty = m.empty;
    return m.empty ? line.size() : rs;
}

std::optional<std::pair<bool, QString>> checkboxMarker(QStringView t)
{
    if (t.size() < 4 || t[0] != u'[' || t[2] != u']' || t[3] != u' ') return std::nullopt;
    if (t[1] == u'x' || t[1] == u'X') return std::make_pair(true, t.mid(4).toString());
    if (t[1] == u' ') return std::make_pair(false, t.mid(4).toString());
    return std::nullopt;
}

std::optional<std::pair<QString, bool>> radioMarker(QStringView t)
{
    if (t.size() < 4 || t[0] != u'(' || t[2] != u')' || t[3] != u' ') return std::nullopt;
    if (t[1] == u'x' || t[1] == u'X') return std::make_pair(t.mid(4).toString(), true);
    if (t[1] == u' ') return std::make_pair(t.mid(4).toString(), false);
    return std::nullopt;
}

bool mayStartBlock(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= 128) return c == 0x2E3B;
    return mayAffectFence(ch) || c == '#' || c == '(' || c == '<' || c == '=' || c == '[' || c == '\\' || c == '_' ||
           c == '|';
}

bool mayStartBlockAt(QStringView line, qsizetype i) { return mayStartBlock(line[i]); }
bool mayStartBlockAt(Utf8View line, qsizetype i)
{
    return line[i] < 0x80 ? mayStartBlock(QChar(line[i].unicode())) : emDashAt(line, i) > 0;
}

namespace {
template <class V> std::optional<CodeSpan> codeSpanT(V t, qsizetype i, qsizetype end)
{
    if (end < 0 || end > t.size()) end = t.size();
    if (i < 0 || i >= end || t[i] != u'`') return std::nullopt;
    qsizetype n = 0;
    while (i + n < end && t[i + n] == u'`') ++n;
    qsizetype j = i + n;
    while (j < end) {
        if (t[j] != u'`') {
            ++j;
            continue;
        }
        qsizetype k = j;
        while (k < end && t[k] == u'`') ++k;
        if (k - j == n) return CodeSpan{j, int(n)};
        j = k;
    }
    return std::nullopt;
}
} // namespace

std::optional<CodeSpan> codeSpanAt(QStringView t, qsizetype i, qsizetype end) { return codeSpanT(t, i, end); }
std::optional<CodeSpan> codeSpanAt(Utf8View t, qsizetype i, qsizetype end) { return codeSpanT(t, i, end); }

template <class V> BasicCodeSpanFinder<V>::BasicCodeSpanFinder(V text) : m_text(text) { }

template <class V> int BasicCodeSpanFinder<V>::runLength(qsizetype i) const
{
    qsizetype n = 0;
    while (i + n < m_text.size() && m_text[i + n] == u'`') ++n;
    return int(std::min<qsizetype>(n, 1 << 30));
}

template <class V> std::optional<CodeSpan> BasicCodeSpanFinder<V>::at(qsizetype i, qsizetype end)
{
    if (end < 0 || end > m_text.size()) end = m_text.size();
    if (i < 0 || i >= end || m_text[i] != u'`') return std::nullopt;
    if (!m_index) {
        // Most spans close at the next run, which then has their length: that run is the
        // first of the length after this one, which is what the index would give. Only a
        // paragraph whose next run is of another length indexes its runs.
        qsizetype runEnd = i;
        while (runEnd < m_text.size() && m_text[runEnd] == u'`') ++runEnd;
        if (runEnd <= end) {
            const qsizetype next = m_text.indexOf(QChar(u'`'), runEnd);
            if (next < 0) return std::nullopt;
            const int n = int(std::min<qsizetype>(runEnd - i, 1 << 30));
            if (runLength(next) == n) {
                if (next + n > end) return std::nullopt;
                return CodeSpan{next, n};
            }
        }
    }
    if (!m_index) {
        m_index = std::make_unique<Index>();
        qsizetype j = 0;
        while ((j = m_text.indexOf(QChar(u'`'), j)) >= 0) {
            const int n = runLength(j);
            if (n <= kShortRuns) m_index->shortRuns[size_t(n - 1)].starts.push_back(j);
            else m_index->longRuns[n].starts.push_back(j);
            j += n;
        }
    }
    // A run that starts inside another run is its tail; its length counts from i.
    qsizetype runEnd = i;
    while (runEnd < end && m_text[runEnd] == u'`') ++runEnd;
    const int n = int(runEnd - i);
    Runs *runs = runsOf(n);
    if (!runs) return std::nullopt;
    const auto &starts = runs->starts;
    // Queries come at growing indexes in practice; a cursor per length keeps them O(1)
    // amortised, and a binary search handles any query that goes back.
    size_t &cur = runs->cursor;
    if (cur > 0 && cur <= starts.size() && starts[cur - 1] >= runEnd)
        cur = size_t(std::lower_bound(starts.begin(), starts.end(), runEnd) - starts.begin());
    while (cur < starts.size() && starts[cur] < runEnd) ++cur;
    if (cur >= starts.size() || starts[cur] + n > end) return std::nullopt;
    return CodeSpan{starts[cur], n};
}

template <class V> typename BasicCodeSpanFinder<V>::Runs *BasicCodeSpanFinder<V>::runsOf(int n)
{
    if (n <= kShortRuns) {
        Runs &r = m_index->shortRuns[size_t(n - 1)];
        return r.starts.empty() ? nullptr : &r;
    }
    const auto it = m_index->longRuns.find(n);
    return it == m_index->longRuns.end() ? nullptr : &it->second;
}

template class BasicCodeSpanFinder<QStringView>;
template class BasicCodeSpanFinder<Utf8View>;

QString codeSpanContent(QStringView raw)
{
    QString s = raw.toString();
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (s.size() >= 2 && s.startsWith(QLatin1Char(' ')) && s.endsWith(QLatin1Char(' ')) && !s.trimmed().isEmpty())
        s = s.mid(1, s.size() - 2);
    return s;
}

namespace {
// A character beyond ASCII gives a formula body content, and so does any byte of one.
template <class V> bool isMathBodyT(V body)
{
    for (const auto ch : body) {
        const char16_t c = ch.unicode();
        if (c == '\t' || c == '\n' || c == ' ' || isAsciiPunctuation(c)) continue;
        return true;
    }
    return false;
}
} // namespace

bool isMathBody(QStringView body) { return isMathBodyT(body); }
bool isMathBody(Utf8View body) { return isMathBodyT(body); }

QString codeSpanContent(Utf8View raw) { return codeSpanContent(QStringView(raw.toString())); }

namespace {
bool wordPart(QChar ch)
{
    const char16_t c = ch.unicode();
    return isAsciiAlnum(c) || c == '\\' || c == '^' || c == '_' || c == '{' || c == '}';
}
} // namespace

bool leadsPrice(QStringView t, qsizetype d)
{
    qsizetype i = d + 1;
    if (i >= t.size() || !isAsciiDigit(t[i].unicode())) return false;
    while (i < t.size()) {
        const QChar c = t[i];
        if (isAsciiDigit(c.unicode())) ++i;
        else if ((c == u',' || c == u'.') && i + 1 < t.size() && isAsciiDigit(t[i + 1].unicode())) ++i;
        else break;
    }
    if (i + 1 < t.size() && t[i] == u'b' && t[i + 1] == u'n') i += 2;
    else if (i < t.size() && (t[i] == u'B' || t[i] == u'K' || t[i] == u'M' || t[i] == u'k' || t[i] == u'm')) ++i;
    return i >= t.size() || !wordPart(t[i]);
}

bool followsPrice(QStringView t, qsizetype d)
{
    qsizetype i = d - 1;
    if (i < 0 || !isAsciiDigit(t[i].unicode())) return false;
    while (i >= 0) {
        const QChar c = t[i];
        if (isAsciiDigit(c.unicode())) --i;
        else if ((c == u',' || c == u'.') && i > 0 && isAsciiDigit(t[i - 1].unicode())) --i;
        else break;
    }
    if (i >= 0 && wordPart(t[i])) return false;
    return d + 1 >= t.size() || !wordPart(t[d + 1]);
}

qsizetype DollarMathCloser::find(qsizetype p)
{
    if (p == m_rejected) return -1;
    if ((p > 0 && m_text[p - 1] == u'$') || (p + 1 < m_text.size() && m_text[p + 1] == u'$')) return -1;
    bool allWs = true;
    qsizetype c = -1;
    for (qsizetype i = p + 1; i < m_text.size(); ++i) {
        const QChar ch = m_text[i];
        if (ch == u'\n') return -1;
        if (ch == u'$' && m_text[i - 1] != u'\\') {
            c = i;
            break;
        }
        if (!isUnicodeWhitespace(ch.unicode())) allWs = false;
    }
    if (c < 0 || allWs || (c + 1 < m_text.size() && m_text[c + 1] == u'$')) return -1;
    if ((leadsPrice(m_text, p) && leadsPrice(m_text, c)) || (followsPrice(m_text, p) && followsPrice(m_text, c))) {
        m_rejected = c;
        return -1;
    }
    return c;
}

} // namespace vellum
