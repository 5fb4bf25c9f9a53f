#pragma once
// Where something came from: a half-open range of UTF-16 offsets into the normalised
// formula source (or into whatever text a lexer was given).
#include <QHashFunctions>
#include <QString>

namespace tesk::latex {

struct SourceSpan {
    int start = 0;
    int end = 0;

    constexpr SourceSpan() = default;
    constexpr SourceSpan(int s, int e) : start(s), end(e) { }

    // The span from the smaller to the larger offset.
    static constexpr SourceSpan between(int a, int b) { return a <= b ? SourceSpan(a, b) : SourceSpan(b, a); }
    // The smallest span holding both.
    constexpr SourceSpan cover(SourceSpan o) const
    {
        return {start < o.start ? start : o.start, end > o.end ? end : o.end};
    }
    constexpr int length() const { return end - start; }
    constexpr bool operator==(const SourceSpan &o) const { return start == o.start && end == o.end; }
    constexpr bool operator!=(const SourceSpan &o) const { return !(*this == o); }
    // "[start, end)"
    QString toString() const { return QStringLiteral("[%1, %2)").arg(start).arg(end); }
};

inline size_t qHash(SourceSpan s, size_t seed = 0) { return qHashMulti(seed, s.start, s.end); }

} // namespace tesk::latex
