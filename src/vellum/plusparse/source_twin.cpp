#include "vellum/plusparse/source_twin.h"

#include "vellum/plusparse/line_views.h"

#include <algorithm>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

namespace vellum {

namespace {
thread_local const SourceTwin *t_twin = nullptr;
} // namespace

namespace {
constexpr qsizetype kBlock = 256;

// The UTF-16 units that the bytes [p, e) of encodeText's UTF-8 stand for: one for every byte
// but a continuation byte, two for the lead of four bytes. At most 256 bytes.
qsizetype unitsIn(const uchar *p, const uchar *e)
{
    qsizetype units = e - p;
#if defined(__SSE2__)
    // Matches are -1 a lane: continuation bytes counted down, leads of four up, lane by lane
    // (sixteen steps at most, so no lane wraps), then added up.
    const __m128i c0 = _mm_set1_epi8(char(0xC0)), x80 = _mm_set1_epi8(char(0x80)), f0 = _mm_set1_epi8(char(0xF0));
    __m128i cont = _mm_setzero_si128(), four = _mm_setzero_si128();
    for (; e - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        cont = _mm_sub_epi8(cont, _mm_cmpeq_epi8(_mm_and_si128(v, c0), x80));
        four = _mm_sub_epi8(four, _mm_cmpeq_epi8(_mm_max_epu8(v, f0), v));
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i sc = _mm_sad_epu8(cont, zero), sf = _mm_sad_epu8(four, zero);
    units += _mm_cvtsi128_si32(sf) + _mm_extract_epi16(sf, 4) - _mm_cvtsi128_si32(sc) - _mm_extract_epi16(sc, 4);
#endif
    for (; p < e; ++p) units += -int((*p & 0xC0) == 0x80) + int(*p >= 0xF0);
    return units;
}

#if defined(__x86_64__)
// The same for a block of 256 bytes, 32 a load.
__attribute__((target("avx2"))) bool asciiBlockWide(const uchar *p)
{
    const __m256i *v = reinterpret_cast<const __m256i *>(p);
    __m256i any = _mm256_loadu_si256(v);
    for (int k = 1; k < int(kBlock / 32); ++k) any = _mm256_or_si256(any, _mm256_loadu_si256(v + k));
    return _mm256_movemask_epi8(any) == 0;
}
#endif

// Whether the bytes [p, e) are all ASCII.
bool asciiIn(const uchar *p, const uchar *e)
{
#if defined(__x86_64__)
    if (g_wideScans && e - p == kBlock) return asciiBlockWide(p);
#endif
#if defined(__SSE2__)
    for (; e - p >= 64; p += 64) {
        const __m128i *v = reinterpret_cast<const __m128i *>(p);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)))))
            return false;
    }
#endif
    for (; p < e; ++p)
        if (*p >= 0x80) return false;
    return true;
}
} // namespace

SourceTwin::SourceTwin(const QString &text, const QByteArray &bytes)
    : m_text(text), m_base(bytes.constData()), m_size(bytes.size())
{
    m_ascii = m_size == text.size();
    if (m_ascii || m_size > qsizetype(std::numeric_limits<quint32>::max())) return;
    const uchar *s = reinterpret_cast<const uchar *>(m_base);
    m_behind.reserve(size_t(m_size / kBlock) + 1);
    m_wide.reserve(size_t(m_size / kBlock) + 1);
    qsizetype units = 0;
    for (qsizetype at = 0; at <= m_size; at += kBlock) {
        const qsizetype end = std::min(m_size, at + kBlock);
        const bool wide = !asciiIn(s + at, s + end);
        m_behind.push_back(quint32(at - units));
        m_wide.push_back(wide);
        units += wide ? unitsIn(s + at, s + end) : end - at;
    }
}

qsizetype SourceTwin::unitAt(qsizetype byte) const
{
    if (m_ascii) return byte;
    const qsizetype block = byte / kBlock;
    const qsizetype from = block * kBlock - qsizetype(m_behind[size_t(block)]);
    if (!m_wide[size_t(block)]) return from + byte - block * kBlock;
    const uchar *s = reinterpret_cast<const uchar *>(m_base);
    return from + unitsIn(s + block * kBlock, s + byte);
}

QString SourceTwin::of(Utf8View v) const
{
    const qsizetype a = v.data() - m_base;
    if (v.isEmpty() || a < 0 || a + v.size() > m_size || (!m_ascii && m_behind.empty())) return v.toString();
    // A unit is counted from the head of its block of 256 bytes on (in a text of wide characters).
    if (!m_stale.empty() && (m_stale[size_t(a / kBlock)] || m_stale[size_t((a + v.size()) / kBlock)]))
        return v.toString();
    const qsizetype from = unitAt(a);
    return sharedSlice(m_text, from, unitAt(a + v.size()) - from);
}

void SourceTwin::rewrote(const char *a, const char *b) const
{
    // Where the bytes and the units line up one for one, no count is needed.
    if (m_ascii || m_behind.empty() || b <= a || a < m_base || b > m_base + m_size) return;
    if (m_stale.empty()) m_stale.assign(m_wide.size(), 0);
    const qsizetype first = (a - m_base) / kBlock, last = (b - 1 - m_base) / kBlock;
    std::memset(m_stale.data() + first, 1, size_t(last - first + 1));
}

const SourceTwin *currentTwin() { return t_twin; }

TwinScope::TwinScope(const SourceTwin *twin) : m_before(t_twin) { t_twin = twin; }
TwinScope::~TwinScope() { t_twin = m_before; }

} // namespace vellum
