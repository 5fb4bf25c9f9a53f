#include "vellum_view/config.h"

#include <algorithm>
#include <cstring>

namespace vellum {

VellumConfig VellumConfig::copyWith(
    std::optional<VellumTextStyle> s, std::optional<MarkdownScope> sc, std::optional<bool> direct) const
{
    VellumConfig c = *this;
    if (s) c.style = *s;
    if (sc) c.scope = *sc;
    if (direct) c.blocksRenderDirectly = *direct;
    return c;
}

const VellumLook &VellumConfig::lookOr() const
{
    static const VellumLook fallback = VellumLook::defaults();
    return look ? *look : fallback;
}

QString wellFormed(const QString &text, qsizetype clean)
{
    const qsizetype n = text.size();
    qsizetype i = std::clamp<qsizetype>(clean, 0, n);
    // Surrogates are rare: blocks of 32 code units without any are passed over with a test
    // the compiler turns into a few vector instructions.
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    while (i + 32 <= n) {
        unsigned any = 0;
        for (int k = 0; k < 32; ++k) any |= unsigned(char16_t(p[i + k] - 0xD800) < 0x800);
        if (any) break;
        i += 32;
    }
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0xD800 || c > 0xDFFF) continue;
        if (c <= 0xDBFF && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        break;
    }
    if (i >= n) return text;
    QString out;
    out.reserve(n);
    out.append(QStringView(text).left(i));
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate()) {
            out.append(c);
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
            continue;
        }
        if (c.isHighSurrogate() && i + 1 == n) break; // a pair cut at the end of a chunk
        out.append(QChar(0xFFFD));
    }
    return out;
}

namespace {
bool isTrimmed(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
           c == 0xFEFF;
}
} // namespace

namespace {
QString normalized(const QString &input, qsizetype clean)
{
    QString text = input;
    if (QStringView(text).mid(clean).contains(QLatin1Char('\r'))) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    qsizetype a = 0, b = text.size();
    while (a < b && isTrimmed(text.at(a).unicode())) ++a;
    while (b > a && isTrimmed(text.at(b - 1).unicode())) --b;
    if (a > 0 || b < text.size()) {
        text = text.mid(a, b - a);
        clean = std::max<qsizetype>(0, clean - a);
    }
    return wellFormed(text, clean);
}

// The length of a prefix that holds no carriage return and no unpaired surrogate, and does
// not end inside a pair.
qsizetype cleanPrefix(const QString &text, qsizetype from)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = from;
    while (i < n) {
        const char16_t c = p[i];
        if (c == u'\r') break;
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                i += 2;
                continue;
            }
            break;
        }
        ++i;
    }
    return i;
}
} // namespace

std::pair<bool, QString> normalizeMarkdownSource(const QString &input) { return {false, normalized(input, 0)}; }

QString MarkdownSourceNormalizer::normalize(const QString &text)
{
    // The last text is held as the copy while it is clean (else as itself): holding the
    // caller's string would make its next append copy the whole text.
    qsizetype from = 0;
    const QStringView last = m_last.isNull() ? m_copy.view() : QStringView(m_last);
    if (!last.isEmpty() && text.size() >= last.size() &&
        (last.data() == text.constData() ||
            std::memcmp(last.data(), text.constData(), size_t(last.size()) * sizeof(QChar)) == 0))
        from = m_clean;
    // A pair cut at the end of the last text may be completed by this one.
    if (from > 0 && QChar::isHighSurrogate(text.at(from - 1).unicode())) --from;
    const bool extends = from > 0;
    m_clean = cleanPrefix(text, from);
    if (m_clean < text.size()) {
        m_last = text;
        m_copy.clear();
        return normalized(text, m_clean);
    }
    m_last = QString();
    // No carriage return and no unpaired surrogate: only the outer white space goes, and the
    // result is a slice of the growing copy.
    if (!extends || m_copy.size() > text.size()) m_copy.clear();
    m_copy.append(QStringView(text).mid(m_copy.size()));
    const QStringView v = m_copy.view();
    qsizetype a = 0, b = v.size();
    while (a < b && isTrimmed(v[a].unicode())) ++a;
    while (b > a && isTrimmed(v[b - 1].unicode())) --b;
    if (b <= a) return normalized(text, m_clean);
    return m_copy.slice(a, b - a);
}

} // namespace vellum
