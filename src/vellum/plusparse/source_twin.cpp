#include "vellum/plusparse/source_twin.h"

#include "vellum/plusparse/line_views.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellum {

namespace {
thread_local const SourceTwin *t_twin = nullptr;
} // namespace

namespace {
constexpr qsizetype kBlock = 256;

// The UTF-16 units that the bytes [p, e) of encodeText's UTF-8 stand for: one for every byte
// but a continuation byte, two for the lead of four bytes.
qsizetype unitsIn(const uchar *p, const uchar *e)
{
    qsizetype units = 0;
#if defined(__SSE2__)
    const __m128i c0 = _mm_set1_epi8(char(0xC0)), x80 = _mm_set1_epi8(char(0x80)), f0 = _mm_set1_epi8(char(0xF0));
    for (; e - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned cont = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, c0), x80)));
        const unsigned four = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, f0), v)));
        units += 16 - __builtin_popcount(cont) + __builtin_popcount(four);
    }
#endif
    for (; p < e; ++p) units += ((*p & 0xC0) != 0x80) + (*p >= 0xF0);
    return units;
}
} // namespace

SourceTwin::SourceTwin(const QString &text, const QByteArray &bytes)
    : m_text(text), m_base(bytes.constData()), m_size(bytes.size())
{
    m_ascii = m_size == text.size();
    if (m_ascii) return;
    const uchar *s = reinterpret_cast<const uchar *>(m_base);
    m_units.reserve(size_t(m_size / kBlock) + 1);
    qsizetype units = 0;
    for (qsizetype at = 0; at <= m_size; at += kBlock) {
        m_units.push_back(units);
        units += unitsIn(s + at, s + std::min(m_size, at + kBlock));
    }
}

qsizetype SourceTwin::unitAt(qsizetype byte) const
{
    if (m_ascii) return byte;
    const qsizetype block = byte / kBlock;
    const uchar *s = reinterpret_cast<const uchar *>(m_base);
    return m_units[size_t(block)] + unitsIn(s + block * kBlock, s + byte);
}

QString SourceTwin::of(Utf8View v) const
{
    const qsizetype a = v.data() - m_base;
    if (v.isEmpty() || a < 0 || a + v.size() > m_size) return v.toString();
    const qsizetype from = unitAt(a);
    return sharedSlice(m_text, from, unitAt(a + v.size()) - from);
}

const SourceTwin *currentTwin() { return t_twin; }

TwinScope::TwinScope(const SourceTwin *twin) : m_before(t_twin) { t_twin = twin; }
TwinScope::~TwinScope() { t_twin = m_before; }

} // namespace vellum
