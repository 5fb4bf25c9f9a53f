#pragma once
// A view of UTF-8 text with the interface the scanners use on UTF-16 views, so a scanner reads
// either. Everything the grammar looks at is ASCII, and an ASCII byte never occurs inside a
// longer sequence: a scanner that compares characters with ASCII ones reads the bytes as it
// reads UTF-16 units. Character classes beyond ASCII (spaces, punctuation) need the code point,
// which codePointAt and codePointBefore (chars.h) decode. Internal to vellum/plusparse.
#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QLatin1String>
#include <QString>
#include <cstring>
#include <iterator>

namespace vellum {

// The parser's form of a string: UTF-8, except that a lone surrogate (a QString may hold one)
// is written as the three bytes its code would take, so the text decodes to the very units it
// was made of. The bytes the parser reads are either such an encoding or checked UTF-8.
QByteArray encodeText(QStringView s);
// The same, telling whether the text held a surrogate without its pair (a high one at the end
// too, which a later text may complete).
QByteArray encodeTextChecked(QStringView s, bool *lone);
QString decodeText(QByteArrayView bytes);

// One byte of the text. It compares with characters as its value does: ASCII as itself, the
// bytes of longer sequences as values above 0x7F that equal no ASCII character. There is no
// conversion to QChar, so a class test meant for characters cannot take a byte by mistake.
struct Utf8Unit {
    unsigned char b;
    constexpr char16_t unicode() const noexcept { return b; }
    constexpr operator char16_t() const noexcept { return b; }
};

// The UTF-16 units a byte of the parser's text stands for: one for the first byte of a character,
// two for the first of four (a surrogate pair), none for the bytes that follow.
constexpr qsizetype utf16UnitsOf(unsigned char b) noexcept { return (b & 0xC0) == 0x80 ? 0 : 1 + (b >= 0xF0); }

class Utf8View {
public:
    using value_type = Utf8Unit;
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Utf8Unit;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Utf8Unit;
        constexpr const_iterator() = default;
        constexpr explicit const_iterator(const char *p) : m_p(p) { }
        constexpr Utf8Unit operator*() const { return Utf8Unit{static_cast<unsigned char>(*m_p)}; }
        constexpr const_iterator &operator++()
        {
            ++m_p;
            return *this;
        }
        constexpr const_iterator operator++(int)
        {
            const_iterator t = *this;
            ++m_p;
            return t;
        }
        constexpr bool operator==(const const_iterator &o) const { return m_p == o.m_p; }
        constexpr bool operator!=(const const_iterator &o) const { return m_p != o.m_p; }

    private:
        const char *m_p = nullptr;
    };

    constexpr Utf8View() noexcept = default;
    constexpr Utf8View(const char *p, qsizetype n) noexcept : m_p(p), m_n(n) { }
    Utf8View(const QByteArray &a) noexcept : m_p(a.constData()), m_n(a.size()) { }
    constexpr Utf8View(QByteArrayView v) noexcept : m_p(v.data()), m_n(v.size()) { }

    constexpr const char *data() const noexcept { return m_p; }
    const unsigned char *bytes() const noexcept { return reinterpret_cast<const unsigned char *>(m_p); }
    constexpr qsizetype size() const noexcept { return m_n; }
    constexpr qsizetype length() const noexcept { return m_n; }
    constexpr bool isEmpty() const noexcept { return m_n == 0; }
    constexpr bool empty() const noexcept { return m_n == 0; }
    constexpr bool isNull() const noexcept { return !m_p; }
    constexpr Utf8Unit operator[](qsizetype i) const noexcept { return Utf8Unit{static_cast<unsigned char>(m_p[i])}; }
    constexpr Utf8Unit at(qsizetype i) const noexcept { return (*this)[i]; }
    constexpr Utf8Unit front() const noexcept { return (*this)[0]; }
    constexpr Utf8Unit back() const noexcept { return (*this)[m_n - 1]; }
    constexpr const_iterator begin() const noexcept { return const_iterator(m_p); }
    constexpr const_iterator end() const noexcept { return const_iterator(m_p + m_n); }
    QByteArrayView bytesView() const noexcept { return QByteArrayView(m_p, m_n); }

    // Cut as QStringView cuts: out of range parts are clamped, a start past the end is null.
    constexpr Utf8View mid(qsizetype pos, qsizetype n = -1) const noexcept
    {
        if (pos > m_n) return Utf8View();
        if (pos < 0) {
            if (n < 0 || n + pos >= m_n) return *this;
            if (n + pos <= 0) return Utf8View();
            n += pos;
            pos = 0;
        } else if (size_t(n) > size_t(m_n - pos)) {
            n = m_n - pos;
        }
        return Utf8View(m_p + pos, n);
    }
    constexpr Utf8View left(qsizetype n) const noexcept
    {
        if (size_t(n) >= size_t(m_n)) n = m_n;
        return Utf8View(m_p, n);
    }
    constexpr Utf8View right(qsizetype n) const noexcept
    {
        if (size_t(n) >= size_t(m_n)) n = m_n;
        return Utf8View(m_p + m_n - n, n);
    }
    constexpr Utf8View first(qsizetype n) const noexcept { return Utf8View(m_p, n); }
    constexpr Utf8View last(qsizetype n) const noexcept { return Utf8View(m_p + m_n - n, n); }
    constexpr Utf8View sliced(qsizetype pos) const noexcept { return Utf8View(m_p + pos, m_n - pos); }
    constexpr Utf8View sliced(qsizetype pos, qsizetype n) const noexcept { return Utf8View(m_p + pos, n); }
    constexpr Utf8View chopped(qsizetype n) const noexcept { return Utf8View(m_p, m_n - n); }
    constexpr void chop(qsizetype n) noexcept { m_n -= n; }
    constexpr void truncate(qsizetype n) noexcept { m_n = n; }

    bool startsWith(Utf8View s) const noexcept
    {
        return s.m_n <= m_n && (s.m_n == 0 || std::memcmp(m_p, s.m_p, size_t(s.m_n)) == 0);
    }
    bool startsWith(QLatin1String s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const noexcept
    {
        return s.size() <= m_n && equalAt(0, s, cs);
    }
    constexpr bool startsWith(char16_t c) const noexcept { return m_n > 0 && (*this)[0] == c; }
    constexpr bool startsWith(QLatin1Char c) const noexcept { return startsWith(char16_t(c.unicode())); }
    bool endsWith(QLatin1String s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const noexcept
    {
        return s.size() <= m_n && equalAt(m_n - s.size(), s, cs);
    }
    constexpr bool endsWith(char16_t c) const noexcept { return m_n > 0 && (*this)[m_n - 1] == c; }
    constexpr bool endsWith(QLatin1Char c) const noexcept { return endsWith(char16_t(c.unicode())); }

    // ASCII characters only: a byte of a longer sequence is never found for one.
    qsizetype indexOf(char16_t c, qsizetype from = 0) const noexcept
    {
        if (from < 0) from = qMax<qsizetype>(0, from + m_n);
        if (from >= m_n || c >= 0x80) return -1;
        const void *hit = std::memchr(m_p + from, int(c), size_t(m_n - from));
        return hit ? static_cast<const char *>(hit) - m_p : -1;
    }
    qsizetype indexOf(QChar c, qsizetype from = 0) const noexcept { return indexOf(c.unicode(), from); }
    qsizetype indexOf(QLatin1Char c, qsizetype from = 0) const noexcept { return indexOf(char16_t(c.unicode()), from); }
    qsizetype indexOf(QLatin1String s, qsizetype from = 0, Qt::CaseSensitivity cs = Qt::CaseSensitive) const noexcept
    {
        if (from < 0) from = qMax<qsizetype>(0, from + m_n);
        const qsizetype n = s.size();
        if (n == 0) return from <= m_n ? from : -1;
        if (cs == Qt::CaseSensitive) {
            const char first = s.data()[0];
            for (qsizetype k = from; k + n <= m_n;) {
                const void *hit = std::memchr(m_p + k, first, size_t(m_n - n + 1 - k));
                if (!hit) return -1;
                k = static_cast<const char *>(hit) - m_p;
                if (std::memcmp(m_p + k, s.data(), size_t(n)) == 0) return k;
                ++k;
            }
            return -1;
        }
        for (qsizetype k = from; k + n <= m_n; ++k)
            if (equalAt(k, s, cs)) return k;
        return -1;
    }
    qsizetype lastIndexOf(char16_t c, qsizetype from = -1) const noexcept
    {
        if (from < 0) from += m_n;
        if (from >= m_n) from = m_n - 1;
        for (qsizetype k = from; k >= 0; --k)
            if ((*this)[k] == c) return k;
        return -1;
    }
    qsizetype lastIndexOf(QChar c, qsizetype from = -1) const noexcept { return lastIndexOf(c.unicode(), from); }
    qsizetype lastIndexOf(QLatin1String s, qsizetype from, Qt::CaseSensitivity cs = Qt::CaseSensitive) const noexcept
    {
        const qsizetype n = s.size();
        if (from < 0) from += m_n;
        if (from > m_n - n) from = m_n - n;
        for (qsizetype k = from; k >= 0; --k)
            if (equalAt(k, s, cs)) return k;
        return -1;
    }
    qsizetype lastIndexOf(QLatin1String s) const noexcept { return lastIndexOf(s, m_n - s.size()); }
    bool contains(char16_t c) const noexcept { return indexOf(c) >= 0; }
    bool contains(QChar c) const noexcept { return indexOf(c) >= 0; }
    bool contains(QLatin1Char c) const noexcept { return indexOf(c) >= 0; }
    bool contains(QLatin1String s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const noexcept
    {
        return indexOf(s, 0, cs) >= 0;
    }
    int compare(QLatin1String s, Qt::CaseSensitivity cs = Qt::CaseSensitive) const noexcept
    {
        const qsizetype n = qMin(m_n, s.size());
        for (qsizetype k = 0; k < n; ++k) {
            const int a = fold((*this)[k], cs), b = fold(char16_t(uchar(s.data()[k])), cs);
            if (a != b) return a < b ? -1 : 1;
        }
        return m_n == s.size() ? 0 : m_n < s.size() ? -1 : 1;
    }
    friend bool operator==(Utf8View a, QLatin1String b) noexcept { return a.m_n == b.size() && a.startsWith(b); }
    friend bool operator!=(Utf8View a, QLatin1String b) noexcept { return !(a == b); }
    friend bool operator==(Utf8View a, Utf8View b) noexcept
    {
        return a.m_n == b.m_n && (a.m_n == 0 || std::memcmp(a.m_p, b.m_p, size_t(a.m_n)) == 0);
    }

    QString toString() const { return decodeText(QByteArrayView(m_p, m_n)); }
    QByteArray toByteArray() const { return QByteArray(m_p, m_n); }
    // The digits of a list marker (at most nine, so no overflow).
    int toInt() const noexcept
    {
        int v = 0;
        for (qsizetype k = 0; k < m_n; ++k) v = v * 10 + ((*this)[k] - u'0');
        return v;
    }

private:
    static constexpr int fold(char16_t c, Qt::CaseSensitivity cs)
    {
        return cs == Qt::CaseInsensitive && c >= u'A' && c <= u'Z' ? c + 32 : c;
    }
    bool equalAt(qsizetype at, QLatin1String s, Qt::CaseSensitivity cs) const noexcept
    {
        if (cs == Qt::CaseSensitive) return s.size() == 0 || std::memcmp(m_p + at, s.data(), size_t(s.size())) == 0;
        for (qsizetype k = 0; k < s.size(); ++k)
            if (fold((*this)[at + k], cs) != fold(char16_t(uchar(s.data()[k])), cs)) return false;
        return true;
    }

    const char *m_p = nullptr;
    qsizetype m_n = 0;
};

} // namespace vellum
